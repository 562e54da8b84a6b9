// The tile decoders' shared memory budget: a picture that does not fit waits for its share, one
// larger than the whole budget is refused, and the decoders together never hold more.
#include "picture/decodermemory.h"
#include "picture/picturesampler.h"
#include "signlib/platformerror.h"
#include "support/jpegfiles.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include <jerror.h>

namespace {

using testsupport::TempDir;

// The picture sampled into a tile-sized image, or the error it gives.
QImage Sample(picture::PictureSampler &sampler, const std::string &file)
{
    QImage target(124, 124, QImage::Format_RGB32);
    target.fill(Qt::white);
    sampler.sampleInto(
        file,
        [](QSize size) {
            return QRect(0, 0, 124, std::max(1, 124 * size.height() / size.width()));
        },
        target);
    return target;
}

TEST(DecoderMemory, WaitsForItsShareAndRefusesMoreThanTheWholeBudget)
{
    picture::DecoderMemory memory(1000);
    picture::DecoderMemory::Reservation first(memory);
    ASSERT_TRUE(first.take(600));
    picture::DecoderMemory::Reservation tooLarge(memory);
    EXPECT_FALSE(tooLarge.take(1001));

    std::atomic<bool> granted{false};
    std::thread second([&memory, &granted] {
        picture::DecoderMemory::Reservation reservation(memory);
        granted = reservation.take(600);
    });
    // However long it is given, the second cannot have its share before the first gives it back.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(granted);
    first.release();
    second.join();

    EXPECT_TRUE(granted);
    EXPECT_EQ(memory.peak(), 600);
}

// Progressive pictures, whose coefficients libjpeg holds whole, decoded on three threads with a
// budget that holds one of them at a time: each gets its exact tile, by turns; a picture larger
// than the budget gets an error, which makes its tile the failure tile.
TEST(DecoderMemory, TileDecodersTogetherKeepWithinTheBudget)
{
    const TempDir dir;
    std::vector<std::string> files;
    testsupport::JpegOptions progressive;
    progressive.progressive = true;
    for (int i = 0; i < 6; ++i) {
        files.push_back(dir.filePath(std::to_string(i) + ".jpg"));
        testsupport::writeJpeg(files.back(), 800 + 16 * i, 600, testsupport::pattern, progressive);
    }
    const std::string large = dir.filePath("large.jpg");
    testsupport::writeJpeg(large, 1600, 1200, testsupport::pattern, progressive);

    picture::DecoderMemory plenty;
    picture::PictureSampler reference(plenty);
    std::vector<QImage> expected;
    for (const std::string &file : files)
        expected.push_back(Sample(reference, file));
    const std::int64_t need = plenty.largest();
    picture::DecoderMemory memory(need * 3 / 2);

    std::vector<std::vector<QImage>> results(3);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&memory, &files, &result = results[t]] {
            picture::PictureSampler sampler(memory);
            for (const std::string &file : files)
                result.push_back(Sample(sampler, file));
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    for (const std::vector<QImage> &result : results)
        EXPECT_EQ(result, expected);
    EXPECT_GE(memory.peak(), need * 2 / 3);
    EXPECT_LE(memory.peak(), memory.budget());
    picture::PictureSampler sampler(memory);
    try {
        Sample(sampler, large);
        ADD_FAILURE() << "a picture larger than the budget was decoded";
    } catch (const signlib::PlatformError &error) {
        EXPECT_EQ(std::string(error.what()), "JPEG-Fehler #" + std::to_string(JERR_OUT_OF_MEMORY));
    }
    // Tiles of ordinary size still come, the refused picture held nothing back.
    EXPECT_EQ(Sample(sampler, files[0]), expected[0]);
}

} // namespace
