/*
 * Shared helpers for the tile cache and tile store tests. They draw two picture patterns, build
 * reference tiles by decoding a file afresh, and read and set a file's modified time to the
 * nanosecond. They also provide a set of `Change` functions. Each one alters the subject written
 * by `WriteSubjectAndNeighbour` in its own way, so a test can pair the same pair of files with
 * every kind of change.
 */
#include "tilefixtures.h"

#include "picture/picturesampler.h"
#include "support/jpegfiles.h"

#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>

namespace tilefixtures {

QRgb Stripes(int x, int y)
{
    // Red steps by 9 per column, green by 4 per row, and blue alternates like a checkerboard. For
    // example, (1,0) gives qRgb(9, 0, 220).
    return qRgb(x * 9 % 256, y * 4 % 256, (x + y) % 2 == 0 ? 30 : 220);
}

QRgb Rings(int x, int y)
{
    // Red follows x² + y² modulo 256, so (10,10) gives 200. This makes Rings differ from Stripes
    // on the same size.
    return qRgb((x * x + y * y) % 256, 90, y * 2 % 256);
}

QImage FreshTile(const std::string &path, qreal ratio)
{
    // A new sampler for each call, so no state from earlier decodes reaches the reference tile.
    picture::PictureSampler sampler;
    const gallery::TileLook look{Tile, FrameColor, ratio};
    return gallery::shownTile(gallery::pictureTile(path, look, sampler), look);
}

testing::AssertionResult SameTiles(const std::vector<QImage> &actual,
                                   const std::vector<std::string> &files, qreal ratio)
{
    // Checked first, so that `actual[i]` below stays in range.
    if (actual.size() != files.size())
        return testing::AssertionFailure() << actual.size() << " tiles for " << files.size();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const QImage fresh = FreshTile(files[i], ratio);
        // The pixel ratio is compared on its own beside image equality, so a tile with the right
        // pixels but the wrong ratio still fails.
        if (actual[i] != fresh || actual[i].devicePixelRatio() != fresh.devicePixelRatio())
            return testing::AssertionFailure() << "tile " << i << " of " << files[i];
    }
    return testing::AssertionSuccess();
}

void SetModified(const std::string &path, const timespec &modified)
{
    // The first entry is the access time, which `UTIME_OMIT` leaves untouched; the second sets the
    // modified time.
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    // In a void helper, a failing `ASSERT` returns from this function only.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec Modified(const std::string &path)
{
    struct stat status = {};
    ::stat(path.c_str(), &status);
    return status.st_mtim;
}

std::vector<std::string> WriteSubjectAndNeighbour(const testsupport::TempDir &dir)
{
    const std::vector<std::string> files = {dir.filePath("101.jpg"), dir.filePath("102.jpg")};
    // The subject is landscape and the neighbour portrait with another pattern, so their tiles
    // differ.
    testsupport::writeJpeg(files[0], 300, 200, Stripes);
    testsupport::writeJpeg(files[1], 200, 300, Rings);
    return files;
}

// The baseline: nothing between the two builds.
void Unchanged(const testsupport::TempDir &, const std::string &) {}

void NewPicture(const testsupport::TempDir &, const std::string &subject)
{
    // Same size as before but other pixels.
    testsupport::writeJpeg(subject, 300, 200, Rings);
}

void TouchedOnly(const testsupport::TempDir &, const std::string &subject)
{
    timespec modified = Modified(subject);
    // Moves the time by one nanosecond and leaves the bytes alone. At 999999999 it wraps to 0
    // without carrying into the seconds, which still gives a different time.
    modified.tv_nsec = (modified.tv_nsec + 1) % 1'000'000'000;
    SetModified(subject, modified);
}

void SameSizeAndModifiedTimeNewBytes(const testsupport::TempDir &, const std::string &subject)
{
    const timespec modified = Modified(subject);
    std::vector<unsigned char> bytes = testsupport::readBytes(subject);
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 40; ++i)
        bytes[i] = bytes[i] == 0x55 ? 0x56 : 0x55;
    testsupport::writeBytes(subject, bytes);
    // Restored after the write, so size and modified time match the original.
    SetModified(subject, modified);
}

void ReplacedBySameBytesAndTimes(const testsupport::TempDir &dir, const std::string &subject)
{
    const std::string copy = dir.filePath("copy.tmp");
    std::filesystem::copy_file(subject, copy);
    // The copy takes on the subject's modified time before replacing it.
    SetModified(copy, Modified(subject));
    // The rename puts a different file, with the same bytes, in the subject's place.
    std::filesystem::rename(copy, subject);
}

void ReplacedByText(const testsupport::TempDir &, const std::string &subject)
{
    testsupport::writeText(subject, "101\tGefahrstelle\n");
}

void Removed(const testsupport::TempDir &, const std::string &subject)
{
    std::filesystem::remove(subject);
}

} // namespace tilefixtures
