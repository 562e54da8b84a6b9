#include "picture/flatblocks.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

// For the inverse DCT's per-block entry point (struct jpeg_inverse_dct).
#include <jpegint.h>

namespace picture::internal {

static_assert(std::is_same_v<IdctMethod, inverse_DCT_method_ptr>);

namespace {

std::uint64_t word(const JCOEF *block, int index)
{
    std::uint64_t word = 0;
    std::memcpy(&word, block + 4 * index, sizeof word);
    return word;
}

bool hasNoAcTerms(const JCOEF *block)
{
    // The entropy decoder has just stored the DC term on its own; reading it back inside a
    // wider word would stall, so the terms next to it are read one by one. The rest is read in
    // independent words, so that the loads do not wait for each other.
    const std::uint64_t first = std::uint16_t(block[1]) | std::uint16_t(block[2]) |
                                std::uint16_t(block[3]) | word(block, 1) | word(block, 2) |
                                word(block, 3);
    const std::uint64_t second = word(block, 4) | word(block, 5) | word(block, 6) | word(block, 7);
    const std::uint64_t third = word(block, 8) | word(block, 9) | word(block, 10) | word(block, 11);
    const std::uint64_t fourth =
        word(block, 12) | word(block, 13) | word(block, 14) | word(block, 15);
    return (first | second | third | fourth) == 0;
}

// Kept out of line: it runs once per DC value, the block filling for every block.
[[gnu::noinline]] std::uint32_t flatValue(j_decompress_ptr info, jpeg_component_info *component,
                                          int dc, IdctMethod libjpegIdct)
{
    alignas(32) JCOEF block[DCTSIZE2] = {};
    block[0] = JCOEF(dc);
    alignas(32) JSAMPLE pixels[DCTSIZE][DCTSIZE] = {};
    JSAMPROW rows[DCTSIZE];
    for (int row = 0; row < DCTSIZE; ++row)
        rows[row] = pixels[row];
    libjpegIdct(info, component, block, rows, 0);
    const JSAMPLE first = pixels[0][0];
    for (int row = 0; row < DCTSIZE; ++row) {
        for (int column = 0; column < DCTSIZE; ++column) {
            if (pixels[row][column] != first)
                return FlatBlocks::UseLibjpeg;
        }
    }
    return first;
}

void flatBlockIdct(j_decompress_ptr info, jpeg_component_info *component, JCOEFPTR block,
                   JSAMPARRAY output, JDIMENSION column)
{
    auto *flat = static_cast<FlatBlocks *>(info->client_data);
    const int index = component->component_index;
    // A block of which the sampling reads nothing is not computed.
    if (const BlockNeeds *needs = flat->needs[std::size_t(index)]) {
        const auto ringRow = std::size_t(output[0] - needs->ring) / needs->stride;
        if (!needs->rows[(std::size_t(needs->ringBase) + ringRow) / DCTSIZE] ||
            !needs->columns[column / DCTSIZE])
            return;
    }
    const int dc = block[0];
    if (dc >= -FlatBlocks::DcValues / 2 && dc < FlatBlocks::DcValues / 2 && hasNoAcTerms(block)) {
        std::uint32_t &known =
            flat->values[std::size_t(index * FlatBlocks::DcValues + dc + FlatBlocks::DcValues / 2)];
        if (known >> 9 != flat->generation)
            known = flat->generation << 9 |
                    flatValue(info, component, dc, flat->libjpegIdct[std::size_t(index)]);
        if ((known & FlatBlocks::UseLibjpeg) == 0) {
            const std::uint64_t fill = 0x0101010101010101ull * (known & 0xFF);
            for (int row = 0; row < DCTSIZE; ++row)
                std::memcpy(output[row] + column, &fill, sizeof fill);
            return;
        }
    }
    flat->libjpegIdct[std::size_t(index)](info, component, block, output, column);
}

} // namespace

void installFlatBlocks(j_decompress_ptr info, FlatBlocks *flat)
{
    if (info->dct_method != JDCT_ISLOW || info->data_precision != 8)
        return;
    if (++flat->generation >= 1u << 23) {
        flat->generation = 1;
        std::fill(flat->values.begin(), flat->values.end(), 0);
    }
    info->client_data = flat;
    for (int c = 0; c < info->num_components; ++c) {
        flat->libjpegIdct[std::size_t(c)] = info->idct->inverse_DCT[c];
        info->idct->inverse_DCT[c] = flatBlockIdct;
    }
}

} // namespace picture::internal
