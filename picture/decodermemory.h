#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace picture {

// The memory that the tile decoders of the process may hold at once, shared by all their
// threads, so that the worst case does not grow with the number of cores. A decoder reserves
// what a picture can need before decoding it and gives it back when done. A picture that does
// not fit in what is left waits, in turn, until it does: refusing it instead would make its
// tile depend on what the other threads happen to decode at that moment, and every wait ends
// with another decode. A picture that exceeds the whole budget is refused at once.
class DecoderMemory
{
public:
    static constexpr std::int64_t DefaultBudget = std::int64_t(512) << 20;

    explicit DecoderMemory(std::int64_t budget = DefaultBudget);

    // The budget the tile decoders of the process share.
    static DecoderMemory &shared();

    std::int64_t budget() const { return m_budget; }
    // The most held at once, and the largest single reservation, so far.
    std::int64_t peak() const;
    std::int64_t largest() const;

    // Bytes held from a budget while it lives.
    class Reservation
    {
    public:
        explicit Reservation(DecoderMemory &memory) : m_memory(memory) {}
        ~Reservation() { release(); }

        Reservation(const Reservation &) = delete;
        Reservation &operator=(const Reservation &) = delete;

        // Waits until bytes are free and holds them, in place of what was held; false, at
        // once, when bytes exceed the whole budget.
        bool take(std::int64_t bytes);
        void release();

    private:
        DecoderMemory &m_memory;
        std::int64_t m_bytes = 0;
    };

private:
    bool acquire(std::int64_t bytes);
    void giveBack(std::int64_t bytes);

    const std::int64_t m_budget;
    mutable std::mutex m_mutex;
    std::condition_variable m_freed;
    std::int64_t m_inUse = 0;
    std::int64_t m_peak = 0;
    std::int64_t m_largest = 0;
    // Reservations are granted in the order they were asked for, so a large one is not
    // starved by small ones.
    std::uint64_t m_nextTicket = 0;
    std::uint64_t m_serving = 0;
};

} // namespace picture
