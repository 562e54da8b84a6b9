#include "picture/decodermemory.h"

#include <algorithm>

namespace picture {

DecoderMemory::DecoderMemory(std::int64_t budget) : m_budget(budget) {}

DecoderMemory &DecoderMemory::shared()
{
    static DecoderMemory shared;
    return shared;
}

std::int64_t DecoderMemory::peak() const
{
    const std::lock_guard lock(m_mutex);
    return m_peak;
}

std::int64_t DecoderMemory::largest() const
{
    const std::lock_guard lock(m_mutex);
    return m_largest;
}

bool DecoderMemory::acquire(std::int64_t bytes)
{
    if (bytes > m_budget)
        return false;
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = m_nextTicket++;
    m_freed.wait(lock, [&] { return ticket == m_serving && m_inUse + bytes <= m_budget; });
    ++m_serving;
    m_inUse += bytes;
    m_peak = std::max(m_peak, m_inUse);
    m_largest = std::max(m_largest, bytes);
    lock.unlock();
    // The next in turn may fit as well.
    m_freed.notify_all();
    return true;
}

void DecoderMemory::giveBack(std::int64_t bytes)
{
    {
        const std::lock_guard lock(m_mutex);
        m_inUse -= bytes;
    }
    m_freed.notify_all();
}

bool DecoderMemory::Reservation::take(std::int64_t bytes)
{
    release();
    if (!m_memory.acquire(bytes))
        return false;
    m_bytes = bytes;
    return true;
}

void DecoderMemory::Reservation::release()
{
    if (m_bytes == 0)
        return;
    m_memory.giveBack(m_bytes);
    m_bytes = 0;
}

} // namespace picture
