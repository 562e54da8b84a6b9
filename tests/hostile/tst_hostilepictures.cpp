// Hostile and faulty pictures and picture folders in the library, met end to end by the window.
#include "hostilewalk.h"

#include "support/jpegfiles.h"

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <jpeglib.h>

#include <jerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace hostile {
namespace {

// What becomes of the subject's picture, or of the first group's folder, before the start.
enum class PictureFile {
    Kept,
    Empty,
    TextNamedJpg,
    HeaderCutShort,
    HeaderWithoutData,
    HalfTheScans,
    Progressive,
    ArithmeticCoded,
    Cmyk,
    TwelveBit,
    Claims65535Square,
    ArithmeticCodedClaims65535Square,
    Claims14000Square,
    TwoThousandScans,
    Sparse100GiB,
    UndefinedQuantTable,
    LinkToNothing,
    NamedPipe,
    LinkToEndlessDevice,
    NameNotUtf8,
    FiveThousandPictures,
    GroupFolderIsALink,
    GroupFolderLinksToNothing,
};

// What becomes of the subject's picture while the gallery is shown.
enum class Change { None, Deleted, ReplacedByText, ReplacedByAnotherPicture };

struct PictureCase
{
    const char *name;
    PictureFile file;
    Change change = Change::None;
    Expected expected = {};
};

void PrintTo(const PictureCase &row, std::ostream *out)
{
    *out << row.name;
}

// The frame header's first byte is the sample precision.
void PatchPrecision(const std::string &path, unsigned char precision)
{
    std::vector<unsigned char> bytes = testsupport::readBytes(path);
    for (std::size_t i = 2; i + 4 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] >= 0xC0 && bytes[i + 1] <= 0xC2) {
            bytes[i + 4] = precision;
            testsupport::writeBytes(path, bytes);
            return;
        }
    }
    throw std::runtime_error("no frame header in " + path);
}

class HostilePicture : public HostileWalk, public testing::WithParamInterface<PictureCase>
{
protected:
    void Make(PictureFile file);
    void ChangeSubject(Change change);
};

void HostilePicture::Make(PictureFile file)
{
    const std::string subject = Subject();
    const std::string source = m_library.base() + "quelle.jpg";
    switch (file) {
    case PictureFile::Kept:
        break;
    case PictureFile::Empty:
        testsupport::writeText(subject, "");
        break;
    case PictureFile::TextNamedJpg:
        testsupport::writeText(subject, "102\tKreuzung\n");
        break;
    case PictureFile::HeaderCutShort: {
        std::vector<unsigned char> bytes = testsupport::readBytes(subject);
        bytes.resize(20); // the start marker and the JFIF segment
        testsupport::writeBytes(subject, bytes);
        break;
    }
    case PictureFile::HeaderWithoutData:
        WriteSignPicture(source);
        testsupport::writeTruncatedCopy(source, subject, testsupport::Truncation::HeaderOnly);
        break;
    case PictureFile::HalfTheScans:
        WriteSignPicture(source, {.progressive = true});
        testsupport::writeTruncatedCopy(source, subject, testsupport::Truncation::HalfData);
        break;
    case PictureFile::Progressive:
        WriteSignPicture(subject, {.progressive = true});
        break;
    case PictureFile::ArithmeticCoded:
        WriteSignPicture(subject, {.arithmetic = true});
        break;
    case PictureFile::Cmyk:
        WriteSignPicture(subject, {.cmyk = true});
        break;
    case PictureFile::TwelveBit:
        PatchPrecision(subject, 12);
        break;
    case PictureFile::Claims65535Square:
        WriteSignPicture(source);
        testsupport::writeWithClaimedSize(source, subject, 65535, 65535);
        break;
    case PictureFile::ArithmeticCodedClaims65535Square:
        WriteSignPicture(source, {.arithmetic = true});
        testsupport::writeWithClaimedSize(source, subject, 65399, 64942);
        break;
    case PictureFile::Claims14000Square:
        WriteSignPicture(source);
        testsupport::writeWithClaimedSize(source, subject, 14000, 14000);
        break;
    case PictureFile::TwoThousandScans:
        WriteSignPicture(source, {.progressive = true});
        testsupport::writeWithRepeatedLastScan(source, subject, 2000);
        break;
    case PictureFile::Sparse100GiB:
        ASSERT_EQ(::truncate(subject.c_str(), 100LL << 30), 0);
        break;
    case PictureFile::UndefinedQuantTable:
        WriteSignPicture(source);
        testsupport::writeWithUndefinedQuantTable(source, subject);
        break;
    case PictureFile::LinkToNothing:
        fs::remove(subject);
        fs::create_symlink("fehlt.jpg", subject);
        break;
    case PictureFile::NamedPipe:
        fs::remove(subject);
        ASSERT_EQ(::mkfifo(subject.c_str(), 0644), 0);
        break;
    case PictureFile::LinkToEndlessDevice:
        fs::remove(subject);
        fs::create_symlink("/dev/zero", subject);
        break;
    case PictureFile::NameNotUtf8:
        m_library.addPicture(0, "\xe4.jpg", 48, 40);
        m_library.writeCatalogue(0, "101\tGefahrstelle\r\n\xe4\tUmlaut\r\n");
        break;
    case PictureFile::FiveThousandPictures: {
        const std::string first = m_library.picturePath(0, "1000.jpg");
        testsupport::writeJpeg(first, 8, 8, [](int, int) { return qRgb(9, 99, 199); },
                               {.quality = 20, .sampling = testsupport::Sampling::Grey});
        for (int i = 1; i < 5000; ++i)
            fs::copy_file(first, m_library.picturePath(0, std::to_string(1000 + i) + ".jpg"));
        break;
    }
    case PictureFile::GroupFolderIsALink: {
        const std::string elsewhere = m_library.base() + "anderswo";
        fs::rename(m_library.groupDir(0), elsewhere);
        fs::create_directory_symlink(elsewhere, m_library.groupDir(0));
        break;
    }
    case PictureFile::GroupFolderLinksToNothing:
        fs::remove_all(m_library.groupDir(0));
        fs::create_directory_symlink(m_library.base() + "fehlt", m_library.groupDir(0));
        break;
    }
}

void HostilePicture::ChangeSubject(Change change)
{
    switch (change) {
    case Change::None:
        break;
    case Change::Deleted:
        fs::remove(Subject());
        break;
    case Change::ReplacedByText:
        testsupport::writeText(Subject(), "kein Bild");
        break;
    case Change::ReplacedByAnotherPicture:
        m_library.addPicture(0, "102.jpg", 30, 20);
        break;
    }
}

TEST_P(HostilePicture, WindowKeepsWorkingAndLosesNothing)
{
    const PictureCase &row = GetParam();
    Make(row.file);
    Walk(row.expected, Subject(), [this, &row] { ChangeSubject(row.change); });
}

const std::string TooLarge = "Datei <path> ist zu groß: ein Bild darf höchstens 256 MB groß sein.";

// A picture that cannot be loaded: the "FEHLER" tile, and the error box over the gallery.
Expected Refused(const std::string &message)
{
    return {.tile = Tile::Fehler, .quiz = Quiz::ErrorBox, .message = message};
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, HostilePicture,
    testing::Values(
        PictureCase{"EmptyPicture",
                    PictureFile::Empty,
                    Change::None,
                    {.tile = Tile::Fehler, .picture = QSize(0, 0)}},
        PictureCase{"TextNamedJpg", PictureFile::TextNamedJpg, Change::None,
                    Refused(jpegError(JERR_NO_SOI))},
        PictureCase{"HeaderCutShort", PictureFile::HeaderCutShort, Change::None,
                    Refused(jpegError(JERR_NO_IMAGE))},
        // Missing data are a warning to libjpeg: the picture shows as far as it goes.
        PictureCase{"HeaderWithoutData", PictureFile::HeaderWithoutData},
        // The cut falls into the table of a later scan.
        PictureCase{"HalfTheScans", PictureFile::HalfTheScans, Change::None,
                    Refused(jpegError(JERR_BAD_HUFF_TABLE))},
        PictureCase{"Progressive", PictureFile::Progressive},
        PictureCase{"ArithmeticCoded", PictureFile::ArithmeticCoded},
        PictureCase{"Cmyk", PictureFile::Cmyk},
        PictureCase{"TwelveBit", PictureFile::TwelveBit, Change::None,
                    Refused(jpegError(JERR_BAD_PRECISION))},
        PictureCase{"Claims65535Square", PictureFile::Claims65535Square, Change::None,
                    Refused(jpegError(JERR_IMAGE_TOO_BIG))},
        // Arithmetic-coded rows cannot be skipped without decoding them: unrefused, this file of
        // a few hundred bytes would cost some 18 s for every gallery build.
        PictureCase{"ArithmeticCodedClaims65535Square",
                    PictureFile::ArithmeticCodedClaims65535Square, Change::None,
                    Refused(jpegError(JERR_IMAGE_TOO_BIG))},
        // 1 KB that decodes to 600 MB: the quiz shows it scaled down into a sign's room, and lets
        // it go when the gallery returns.
        PictureCase{"Claims14000Square",
                    PictureFile::Claims14000Square,
                    Change::None,
                    {.picture = QSize(124, 124)}},
        // Each of 2000 scans would be decoded over the whole picture.
        PictureCase{"TwoThousandScans", PictureFile::TwoThousandScans, Change::None,
                    Refused(jpegError(JERR_BAD_PROGRESSION))},
        // The picture ends where it ends; reading the file whole for the quiz would not.
        PictureCase{"SparsePictureOf100GiB",
                    PictureFile::Sparse100GiB,
                    Change::None,
                    {.quiz = Quiz::ErrorBox, .message = TooLarge}},
        PictureCase{"UndecodableData", PictureFile::UndefinedQuantTable, Change::None,
                    Refused(jpegError(JERR_NO_QUANT_TABLE))},
        PictureCase{"DeletedWhileShown",
                    PictureFile::Kept,
                    Change::Deleted,
                    {.quiz = Quiz::ErrorBox, .message = CannotOpen}},
        PictureCase{"ReplacedByTextWhileShown",
                    PictureFile::Kept,
                    Change::ReplacedByText,
                    {.quiz = Quiz::ErrorBox, .message = jpegError(JERR_NO_SOI)}},
        PictureCase{"ReplacedByAnotherPictureWhileShown",
                    PictureFile::Kept,
                    Change::ReplacedByAnotherPicture,
                    {.picture = QSize(30, 20)}},
        PictureCase{"LinkToNothing", PictureFile::LinkToNothing, Change::None, Refused(CannotOpen)},
        PictureCase{"NamedPipe", PictureFile::NamedPipe, Change::None, Refused(CannotOpen)},
        PictureCase{"LinkToEndlessDevice", PictureFile::LinkToEndlessDevice, Change::None,
                    Refused(CannotOpen)},
        PictureCase{"NameNotUtf8",
                    PictureFile::NameNotUtf8,
                    Change::None,
                    {.tiles = 3, .subject = "\xe4.jpg", .signNumber = QString(QChar(0xFFFD))}},
        PictureCase{"FiveThousandPictures",
                    PictureFile::FiveThousandPictures,
                    Change::None,
                    {.tiles = 5002}},
        PictureCase{"GroupFolderIsALink", PictureFile::GroupFolderIsALink},
        PictureCase{"GroupFolderLinksToNothing",
                    PictureFile::GroupFolderLinksToNothing,
                    Change::None,
                    {.startMessage = "Verzeichnis: <folder>/\nist nicht vorhanden!\n\t\tDas "
                                     "Programm wird beendet.",
                     .settingsAfter = ""}}),
    [](const testing::TestParamInfo<PictureCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace hostile
