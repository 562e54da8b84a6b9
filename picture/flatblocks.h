#pragma once

// The row sampler's cache of flat blocks in libjpeg's inverse DCT. The only file that reaches
// into libjpeg's private interface (jpegint.h) is flatblocks.cpp.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <jpeglib.h>

namespace picture::internal {

// libjpeg's inverse DCT of one block (inverse_DCT_method_ptr).
using IdctMethod = void (*)(j_decompress_ptr, jpeg_component_info *, JCOEFPTR, JSAMPARRAY,
                            JDIMENSION);

// Which blocks of a component the sampling reads anything of, where the components are read
// raw: a picture several times the tile's size leaves whole block rows and columns unread.
struct BlockNeeds
{
    const JSAMPLE *ring = nullptr;
    std::size_t stride = 0;
    // The plane row in ring row 0 while the current iMCU row is read.
    int ringBase = 0;
    // Per block row and per block column of the plane: read or not.
    std::vector<unsigned char> rows;
    std::vector<unsigned char> columns;
    // Some block is not read at all; else there is nothing to skip.
    bool skips = false;
};

// Blocks without AC terms, most of a sign, come out of the integer IDCT as one value repeated.
// libjpeg computes it for each block anew; here libjpeg's own IDCT computes it once per
// component and DC value, and the block is filled with it. Where the components are read raw,
// a block of which the sampling reads nothing is not computed at all. Every other block goes to
// libjpeg's own IDCT, so the pixels read stay exactly libjpeg's.
struct FlatBlocks
{
    static constexpr int DcValues = 4096;
    static constexpr std::uint32_t UseLibjpeg = 0x100;

    std::array<IdctMethod, MAX_COMPONENTS> libjpegIdct{};
    // Set while components are read raw.
    std::array<const BlockNeeds *, MAX_COMPONENTS> needs{};
    // Per component and DC value: generation << 9 | UseLibjpeg or the value.
    std::vector<std::uint32_t> values =
        std::vector<std::uint32_t>(std::size_t(MAX_COMPONENTS) * DcValues);
    std::uint32_t generation = 0;
};

// Puts the cache in front of each component's IDCT; after jpeg_start_decompress, which chooses
// them. Only libjpeg's default integer IDCT on 8-bit samples is cached.
void installFlatBlocks(j_decompress_ptr info, FlatBlocks *flat);

} // namespace picture::internal
