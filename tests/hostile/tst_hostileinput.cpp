// Hostile and faulty files in the library folder, each met end to end by the real window: the
// gallery shows its tiles ("FEHLER" where a picture cannot be loaded), the quiz opens or the
// error box shows over the gallery, the window goes on working and the settings file loses
// nothing.
#include "windowsupport/gallerytiles.h"
#include "windowsupport/libraryfixture.h"
#include "windowsupport/messageboxes.h"

#include "gallery/thumbnailcontrol.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"
#include "signlib/signlibrary.h"
#include "signlib/text.h"
#include "support/jpegfiles.h"
#include "support/utf16.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

#include <jpeglib.h>

#include <jerror.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// Readable failure messages for the values the table compares.
void PrintTo(const QSize &size, std::ostream *out)
{
    *out << size.width() << " x " << size.height();
}

// Without these overloads gtest would print a mismatched QSize or QString as raw bytes; QString
// goes through toStdString, so a sign number such as the replacement character shows as text.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The settings the window writes when it starts with an empty or missing settings file. It is the
// default for a row's settings afterwards, and rows that keep unreadable lines expect it appended
// after what the file held before.
const std::string StoredByAFirstRun = "[Einstellung]\nAuswahl=0\nGroesse=769x713\n";

// How Classify sees a gallery tile, and what clicking the subject's tile must lead to: the quiz
// view, an error box over the gallery, or the window closing.
enum class Tile { Picture, Fehler, Blank };
enum class Quiz { Opens, ErrorBox, EndsProgram };

// Gives EXPECT_STREQ words to compare, so a failing row prints "FEHLER" against "picture" rather
// than two enum values.
const char *TileName(Tile tile)
{
    return tile == Tile::Picture ? "picture" : tile == Tile::Fehler ? "FEHLER" : "blank";
}

// Inside the frame: red letters on white are the "FEHLER" tile, any other colour a picture.
Tile Classify(const QImage &tile)
{
    // Counts pure red pixels and pixels of any colour other than red or white; white pixels count
    // for nothing.
    int red = 0;
    int other = 0;
    // Both loops start at 1 and stop one short of the edge, so the tile's one-pixel frame is never
    // looked at.
    for (int y = 1; y < tile.height() - 1; ++y) {
        for (int x = 1; x < tile.width() - 1; ++x) {
            // Setting the alpha byte to 255 makes the comparison ignore transparency, because qRgb
            // always yields an opaque value.
            const QRgb pixel = tile.pixel(x, y) | 0xFF000000u;
            if (pixel == qRgb(255, 0, 0))
                ++red;
            else if (pixel != qRgb(255, 255, 255))
                ++other;
        }
    }
    // A single pixel of another colour makes the tile a picture, however much red it holds; red
    // with white only is "FEHLER", and all white is blank. Example: a tile with 500 red pixels and
    // one blue pixel is a Picture.
    return other > 0 ? Tile::Picture : red > 0 ? Tile::Fehler : Tile::Blank;
}

std::string JpegError(int code)
{
    // The code is a libjpeg JERR_ constant from jerror.h, so each row names the error it expects
    // rather than a bare number.
    return "JPEG-Fehler #" + std::to_string(code) + ".";
}

std::string CannotOpen(const std::string &path)
{
    // The path is inserted exactly as given, so a row must pass the same string the program shows,
    // such as Subject().
    return "Datei " + path + " kann nicht geöffnet werden.";
}

void WriteSignPicture(const std::string &path, const testsupport::JpegOptions &options = {})
{
    // Red rises 5 per column to 235 at x = 47, green rises 6 per row to 234 at y = 39, and blue
    // stays at 200. No pixel is therefore pure red or white, and Classify sees an intact subject
    // as a Picture. The options pass through unchanged, for progressive, arithmetic or CMYK files.
    testsupport::WriteJpeg(
        path, 48, 40, [](int x, int y) { return qRgb(x * 5, y * 6, 200); }, options);
}

// The frame header's first byte is the sample precision.
void PatchPrecision(const std::string &path, unsigned char precision)
{
    // The whole file is patched in memory and written back only once a frame header has been
    // found.
    std::vector<unsigned char> bytes = testsupport::ReadBytes(path);
    // The search starts at 2, past the start-of-image marker. The bound i + 4 < size keeps the
    // precision byte at i + 4 inside the file.
    for (std::size_t i = 2; i + 4 < bytes.size(); ++i) {
        // The SOF0 to SOF2 markers (0xFFC0 to 0xFFC2) open the baseline, extended and progressive
        // frame headers. Two length bytes follow each marker, so the precision byte sits four
        // bytes after the marker's 0xFF.
        if (bytes[i] == 0xFF && bytes[i + 1] >= 0xC0 && bytes[i + 1] <= 0xC2) {
            // Only the first frame header found is changed; the loop returns right after writing.
            bytes[i + 4] = precision;
            testsupport::WriteBytes(path, bytes);
            return;
        }
    }
    // Throwing inside a row's prepare fails that row, so a row never runs against an unpatched
    // picture.
    throw std::runtime_error("no frame header in " + path);
}

// Returns exactly size bytes. Bytes found in without are drawn again rather than left out, so
// without must leave at least one byte value free or the loop never ends.
std::string Garbage(std::size_t size, unsigned seed, const std::string &without)
{
    // A fixed seed gives the same bytes on every run, so a failing row can be repeated; rows use
    // different seeds for different garbage.
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) {
        // Keeps the low 8 bits of each 32-bit draw, so every byte value from 0 to 255 can occur.
        const char byte = char(random() & 0xFF);
        if (without.find(byte) == std::string::npos)
            bytes += byte;
    }
    return bytes;
}

// What a row's preparation leaves for the checks: counts and contents known only once the
// files are made, and what must be undone before the folder can be removed.
struct Prepared
{
    // Holds the fixture by reference. The test declares setup after library, so setup is destroyed
    // first and the reference never dangles.
    explicit Prepared(LibraryFixture &fixture) : library(fixture) {}

    LibraryFixture &library;
    // A non-empty reason skips the row after prepare has run and the undo guard is in place.
    std::string skipReason;
    int rows = -1;
    // Set only through Settings, so settingsAfter functions can build their expectation from what
    // was written.
    std::string settingsBefore;
    // Run by the test's guard on every way out, so a row that locks a folder can unlock it before
    // the fixture removes the library.
    std::function<void()> undo;

    std::string Subject() const { return library.PicturePath(0, "102.jpg"); }
    // Writes the settings file and records its text in one step, so the recorded text always
    // matches the file.
    void Settings(const std::string &text)
    {
        settingsBefore = text;
        library.WriteSettings(text);
    }
};

// The subject's lines and those of many more signs, some 26 bytes each.
std::string CatalogueOfSigns(int more)
{
    // The two lines that the signs in the default library need come first, so every catalogue made
    // here still answers the subject.
    std::string text = "101\tGefahrstelle\r\n102\tKreuzung\r\n";
    // Each extra line is about 24 to 28 bytes. Example: i = 0 gives "10000\tZeichen Nummer 0\r\n",
    // 24 bytes. With 30,000 extra lines the list has 30,002 rows; with 100,000 the file grows to
    // about 2.6 MB.
    for (int i = 0; i < more; ++i)
        text += std::to_string(10'000 + i) + "\tZeichen Nummer " + std::to_string(i) + "\r\n";
    return text;
}

std::string CatalogueTooLarge(const Prepared &s)
{
    // Its signature matches the message member, so catalogue rows pass it directly as their
    // expected box text.
    return "Datei " + s.library.GroupDir(0) +
           "/text.txt ist zu groß: ein Antwortkatalog darf höchstens 1 MB groß sein.";
}

// One row of the table. The defaults describe an untouched library: two tiles, 102.jpg shown as a
// picture, a quiz of two rows with a 48 x 40 picture, the right answer revealed, a 769 x 713
// window and first-run settings. The expectations are functions of Prepared, because paths and
// earlier contents are known only after the library is made.
struct HostileCase
{
    const char *name;
    // Runs after the default library is built and before the window is created; a row that changes
    // nothing passes an empty function.
    std::function<void(Prepared &)> prepare;
    // The information box that ends the start, when the library is taken for missing.
    std::function<std::string(const Prepared &)> startMessage = nullptr;
    // Counts the tiles of the gallery as first shown: the first group's 101.jpg and 102.jpg, plus
    // whatever a row adds there.
    int tiles = 2;
    // The file name, inside the first group, whose tile is classified and then clicked.
    std::string subject = "102.jpg";
    Tile tile = Tile::Picture;
    // Done while the gallery is shown, before the subject's quiz is opened.
    std::function<void(Prepared &)> whileShown = nullptr;
    // Chooses which block of checks runs after the click.
    Quiz quiz = Quiz::Opens;
    // Null means that clicking the subject's tile must show no box at all.
    std::function<std::string(const Prepared &)> message = nullptr;
    // The number the question label must name for the subject.
    QString signNumber = QStringLiteral("102");
    // Rows of the answer list; -1 counts the catalogue's non-blank lines.
    int rows = 2;
    // QSize(0, 0) is the size of an image that loaded nothing.
    QSize picture = QSize(48, 40);
    // Whether RichtigImage is visible after "show the answer" is clicked.
    bool revealRight = true;
    // The window's outer size taken from the settings, or 769 x 713 when they give none.
    QSize outerSize = QSize(769, 713);
    // The settings file after the window is closed; by default what a first run stores.
    std::function<std::string(const Prepared &)> settingsAfter = nullptr;
};

void PrintTo(const HostileCase &row, std::ostream *out)
{
    *out << row.name;
}

// Each row runs in a fresh fixture with its own library, so no row sees another row's files.
class HostileInput : public testing::TestWithParam<HostileCase>
{
protected:
    // Counts rows with the program's own line splitting and blank test, so a garbage catalogue's
    // expected row count follows the same rules the list uses. Used only when a row gives rows =
    // -1.
    static int CatalogueRows(const LibraryFixture &library)
    {
        // Binary mode keeps "\r\n" and every other byte exactly as they are in the file.
        std::ifstream in(library.GroupDir(0) + "/text.txt", std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        int rows = 0;
        for (const std::string &line : signlib::SplitCatalogueLines(text))
            rows += signlib::IsBlank(line) ? 0 : 1;
        return rows;
    }
};

} // namespace

// Walks one row through the whole window: start, gallery, showing 101 and returning, the row's
// change, opening the subject, revealing the answer, returning, and closing, checking the settings
// file at the end.
TEST_P(HostileInput, WindowKeepsWorkingAndLosesNothing)
{
    const HostileCase &row = GetParam();

    // Builds the default library: group 0 holds 101 and the gradient subject 102 with a two-line
    // catalogue, and group 1 holds one sign with its own catalogue.
    LibraryFixture library;
    library.AddPicture(0, "101.jpg");
    // The subject gets the known gradient, so both its classification and its 48 x 40 size can be
    // checked.
    WriteSignPicture(library.PicturePath(0, "102.jpg"));
    library.WriteCatalogue(0, "101\tGefahrstelle\r\n102\tKreuzung\r\n");
    library.AddPicture(1, "201.jpg");
    library.WriteCatalogue(1, "201\tNeu\r\n");
    // Created after the library is complete, so prepare may replace, remove or relink any of its
    // files.
    Prepared setup(library);
    row.prepare(setup);
    // Declared right after prepare, so its destructor runs on every later exit, whether a skip,
    // the early return or a failed ASSERT, and before the library is removed.
    struct Undo
    {
        Prepared &setup;
        ~Undo()
        {
            if (setup.undo)
                setup.undo();
        }
    } undo{setup};
    // The skip comes after the guard, so a folder whose permissions prepare changed is restored
    // even for a skipped row.
    if (!setup.skipReason.empty())
        GTEST_SKIP() << setup.skipReason;
    // Resolved before the window starts, from the catalogue as prepare left it. Only the garbage
    // catalogue row asks for a count, and it changes nothing while the gallery is shown.
    const int rows = row.rows >= 0 ? row.rows : CatalogueRows(library);
    // Worked out now, while settingsBefore still holds what prepare wrote and before the window
    // can change the file.
    const std::string settingsAfter =
        row.settingsAfter ? row.settingsAfter(setup) : StoredByAFirstRun;

    using Texts = std::vector<std::string>;
    // Created before the form, so boxes shown while the form is being constructed are caught as
    // well, such as the one that ends the start.
    MessageBoxes boxes;
    // The library and the settings are read while the form is constructed; a failed start is
    // already known when this line returns.
    auto form = std::make_unique<TMainForm>();
    // A failed start shows one box and no window. The settings are checked after the form is
    // destroyed; for example, the dangling group folder expects an empty file, meaning nothing was
    // written.
    if (row.startMessage) {
        EXPECT_TRUE(form->startupFailed());
        EXPECT_EQ(boxes.take(), Texts{row.startMessage(setup)});
        // Destroying the form is what may write the settings file, so it must come before the file
        // is read.
        form.reset();
        EXPECT_EQ(library.ReadSettings(), settingsAfter);
        return;
    }
    form->show();
    // Sizes and tiles are checked only after the first paint, so they are compared as the user
    // first sees them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->firstPaintDone(); }));
    // The size comes from Groesse in the settings; the read-only rows store 800x650 and expect
    // that size.
    EXPECT_EQ(QSize(form->outerWidth(), form->outerHeight()), row.outerSize);
    // Counts the tiles before any click, so a file that cannot be loaded must still have its tile.
    EXPECT_EQ(int(form->thumbnails().size()), row.tiles);

    const std::string subject = library.PicturePath(0, row.subject);
    // Finds the tile by the file's path; a null result means the gallery left the file out.
    gallery::ThumbnailControl *tile = tileOf(*form, subject);
    ASSERT_NE(tile, nullptr) << "no tile for " << subject;
    // The tile shows the thumbnail made when the gallery was built, so a row that changes the file
    // while it is shown still expects a Picture here.
    EXPECT_STREQ(TileName(Classify(tile->picture())), TileName(row.tile));

    // A sign shown before, so that a failed opening can be seen not to show it again.
    QTest::mouseClick(tileOf(*form, library.PicturePath(0, "101.jpg")), Qt::LeftButton);
    // Returning from sign 101 must empty the quiz; the checks below make sure that nothing of 101
    // is left to show by mistake after a failed opening.
    QTest::mouseClick(form->ZurueckBtn, Qt::LeftButton);
    // Back in the gallery, the quiz holds neither picture nor list.
    EXPECT_TRUE(form->Image1->picture().isNull());
    // Both the visible list and the form's stored answer lines must be empty, not only one of
    // them.
    EXPECT_EQ(form->ListBox1->count(), 0);
    EXPECT_TRUE(form->answerLines().empty());
    // Looked up afresh after the return, so the click below goes to the tile as the gallery now
    // holds it.
    tile = tileOf(*form, subject);
    ASSERT_NE(tile, nullptr);
    // No row expects a box during the start or the visit to 101.
    EXPECT_EQ(boxes.take(), Texts{});
    // Runs after the gallery was built from the old files, so only opening the subject meets the
    // change.
    if (row.whileShown)
        row.whileShown(setup);

    // The click loads the subject's picture and catalogue from disk at this moment, which is why
    // changes made while the gallery is shown are met here.
    QTest::mouseClick(tile, Qt::LeftButton);
    // Exactly one box with the row's text, or none at all; a second box would fail the comparison.
    EXPECT_EQ(boxes.take(), row.message ? Texts{row.message(setup)} : Texts{});
    switch (row.quiz) {
    case Quiz::Opens:
        // A hidden ScrollBox1 means the gallery has given way to the quiz view.
        EXPECT_TRUE(form->ScrollBox1->isHidden());
        EXPECT_EQ(form->Label1->text(),
                  QStringLiteral("Was bedeutet dieses Schild (Zeichen %1) ?").arg(row.signNumber));
        // Compared with rows resolved earlier, either the row's value or the count from
        // CatalogueRows.
        EXPECT_EQ(form->ListBox1->count(), rows);
        // Example: Claims14000Square expects QSize(14000, 14000), decoded in full for the quiz.
        EXPECT_EQ(form->Image1->picture().size(), row.picture);
        QTest::mouseClick(form->ZeigDieAntwortBtn, Qt::LeftButton);
        // Compares visibility with revealRight, so a row whose catalogue key is broken expects no
        // RichtigImage.
        EXPECT_EQ(!form->RichtigImage->isHidden(), row.revealRight);
        // Returning must show the gallery with the same tiles and drop the picture and the list,
        // which releases a large decoded picture.
        QTest::mouseClick(form->ZurueckBtn, Qt::LeftButton);
        EXPECT_FALSE(form->ScrollBox1->isHidden());
        EXPECT_EQ(int(form->thumbnails().size()), row.tiles);
        EXPECT_TRUE(form->Image1->picture().isNull());
        EXPECT_EQ(form->ListBox1->count(), 0);
        break;
    // After an error box the gallery must stay visible, and Panel1 and ZurueckBtn must stay
    // hidden, so no quiz view still holding sign 101 appears.
    case Quiz::ErrorBox:
        // The gallery stays: no quiz view that still holds the sign shown before.
        EXPECT_FALSE(form->ScrollBox1->isHidden());
        EXPECT_TRUE(form->Panel1->isHidden());
        EXPECT_TRUE(form->ZurueckBtn->isHidden());
        EXPECT_EQ(int(form->thumbnails().size()), row.tiles);
        break;
    case Quiz::EndsProgram:
        // Only the window's visibility is checked; the message was compared above.
        EXPECT_FALSE(form->isVisible());
        break;
    }
    // Destroying the form must show no further box, and the settings are compared only after it is
    // gone.
    form.reset();
    EXPECT_EQ(boxes.take(), Texts{});
    EXPECT_EQ(library.ReadSettings(), settingsAfter);
}

// The test names come from the rows' name fields, so each row can be run alone by its name.
INSTANTIATE_TEST_SUITE_P(
    Files, HostileInput,
    testing::Values(
        // --- Pictures --------------------------------------------------------------------------
        HostileCase{.name = "EmptyPicture",
                    .prepare = [](Prepared &s) { testsupport::WriteText(s.Subject(), ""); },
                    .tile = Tile::Fehler,
                    .picture = QSize(0, 0)},
        HostileCase{
            .name = "TextNamedJpg",
            .prepare = [](Prepared &s) { testsupport::WriteText(s.Subject(), "102\tKreuzung\n"); },
            .tile = Tile::Fehler,
            .quiz = Quiz::ErrorBox,
            .message =
                [](const Prepared &) {
                    // A text file named .jpg has no start-of-image marker; its tile shows "FEHLER"
                    // and opening it fails with the same code.
                    return JpegError(JERR_NO_SOI);
                }},
        HostileCase{.name = "HeaderCutShort",
                    .prepare =
                        [](Prepared &s) {
                            // Reads the intact gradient picture first, so the cut keeps its real
                            // first bytes.
                            std::vector<unsigned char> bytes = testsupport::ReadBytes(s.Subject());
                            bytes.resize(20); // the start marker and the JFIF segment
                            testsupport::WriteBytes(s.Subject(), bytes);
                        },
                    .tile = Tile::Fehler,
                    .quiz = Quiz::ErrorBox,
                    .message =
                        [](const Prepared &) {
                            // With only the marker and the JFIF segment left there is no frame at
                            // all, and libjpeg stops with JERR_NO_IMAGE.
                            return JpegError(JERR_NO_IMAGE);
                        }},
        // Missing data are a warning to libjpeg: the picture shows as far as it goes.
        HostileCase{.name = "HeaderWithoutData",
                    .prepare =
                        [](Prepared &s) {
                            // Written at the library's base rather than in a group folder, so the
                            // whole picture adds no tile.
                            const std::string whole = s.library.Base() + "ganz.jpg";
                            WriteSignPicture(whole);
                            // The copy keeps the headers and drops the image data; the defaults
                            // expect a picture tile and a 48 x 40 quiz picture.
                            testsupport::WriteTruncatedCopy(whole, s.Subject(),
                                                            testsupport::Truncation::HeaderOnly);
                        }},
        HostileCase{.name = "HalfTheScans",
                    .prepare =
                        [](Prepared &s) {
                            const std::string whole = s.library.Base() + "ganz.jpg";
                            // A progressive file splits the data into several scans, so half the
                            // file ends inside a later scan.
                            WriteSignPicture(whole, {.progressive = true});
                            testsupport::WriteTruncatedCopy(whole, s.Subject(),
                                                            testsupport::Truncation::HalfData);
                        },
                    // The cut falls into the table of a later scan.
                    .tile = Tile::Fehler,
                    .quiz = Quiz::ErrorBox,
                    .message =
                        [](const Prepared &) {
                            // The error comes from the Huffman table that the cut leaves
                            // incomplete.
                            return JpegError(JERR_BAD_HUFF_TABLE);
                        }},
        HostileCase{.name = "Progressive",
                    .prepare =
                        [](Prepared &s) {
                            // Intact progressive, arithmetic and CMYK files all keep every
                            // default: picture tile, quiz opens, 48 x 40.
                            WriteSignPicture(s.Subject(), {.progressive = true});
                        }},
        HostileCase{.name = "ArithmeticCoded",
                    .prepare =
                        [](Prepared &s) {
                            WriteSignPicture(s.Subject(), {.arithmetic = true});
                        }},
        HostileCase{.name = "Cmyk",
                    .prepare =
                        [](Prepared &s) {
                            WriteSignPicture(s.Subject(), {.cmyk = true});
                        }},
        HostileCase{.name = "TwelveBit",
                    .prepare =
                        [](Prepared &s) {
                            // Only the precision byte changes from 8 to 12; the data stay 8-bit
                            // data.
                            WriteSignPicture(s.Subject());
                            PatchPrecision(s.Subject(), 12);
                        },
                    .tile = Tile::Fehler,
                    .quiz = Quiz::ErrorBox,
                    .message =
                        [](const Prepared &) {
                            // The program refuses the 12-bit precision with JERR_BAD_PRECISION,
                            // both for the tile and for the quiz.
                            return JpegError(JERR_BAD_PRECISION);
                        }},
        HostileCase{.name = "Claims65535Square",
                    .prepare =
                        [](Prepared &s) {
                            const std::string small = s.library.Base() + "klein.jpg";
                            WriteSignPicture(small);
                            // Only the claimed size in the header changes; the data still belong
                            // to the small picture.
                            testsupport::WriteWithClaimedSize(small, s.Subject(), 65535, 65535);
                        },
                    .tile = Tile::Fehler,
                    .quiz = Quiz::ErrorBox,
                    .message =
                        [](const Prepared &) {
                            // libjpeg refuses 65535 x 65535 before any data are decoded.
                            return JpegError(JERR_IMAGE_TOO_BIG);
                        }},
        // Arithmetic-coded rows cannot be skipped without decoding them: unrefused, this file of
        // a few hundred bytes would cost some 18 s for every gallery build.
        HostileCase{.name = "ArithmeticCodedClaims65535Square",
                    .prepare =
                        [](Prepared &s) {
                            const std::string small = s.library.Base() + "klein.jpg";
                            WriteSignPicture(small, {.arithmetic = true});
                            // Same refusal as the row above, for an arithmetic-coded file with the
                            // claimed size given here.
                            testsupport::WriteWithClaimedSize(small, s.Subject(), 65399, 64942);
                        },
                    .tile = Tile::Fehler,
                    .quiz = Quiz::ErrorBox,
                    .message =
                        [](const Prepared &) {
                            return JpegError(JERR_IMAGE_TOO_BIG);
                        }},
        // 1 KB that decodes to 600 MB: the quiz shows it, and lets it go when the gallery returns.
        HostileCase{.name = "Claims14000Square",
                    .prepare =
                        [](Prepared &s) {
                            const std::string small = s.library.Base() + "klein.jpg";
                            WriteSignPicture(small);
                            // 14000 x 14000 is 196,000,000 pixels; at three bytes each that is
                            // some 588 MB once decoded, yet the row expects the quiz to open with
                            // it.
                            testsupport::WriteWithClaimedSize(small, s.Subject(), 14000, 14000);
                        },
                    .picture = QSize(14000, 14000)},
        // Each of 2000 scans would be decoded over the whole picture.
        HostileCase{.name = "TwoThousandScans",
                    .prepare =
                        [](Prepared &s) {
                            const std::string whole = s.library.Base() + "ganz.jpg";
                            WriteSignPicture(whole, {.progressive = true});
                            // The copy repeats the last scan until the file has 2000 scans; the
                            // program refuses it with JERR_BAD_PROGRESSION.
                            testsupport::WriteWithRepeatedLastScan(whole, s.Subject(), 2000);
                        },
                    .tile = Tile::Fehler,
                    .quiz = Quiz::ErrorBox,
                    .message =
                        [](const Prepared &) {
                            return JpegError(JERR_BAD_PROGRESSION);
                        }},
        // The picture ends where it ends; reading the file whole for the quiz would not.
        HostileCase{
            .name = "SparsePictureOf100GiB",
            .prepare =
                [](Prepared &s) { ASSERT_EQ(::truncate(s.Subject().c_str(), 100LL << 30), 0); },
            .quiz = Quiz::ErrorBox,
            .message =
                [](const Prepared &s) {
                    // 100LL << 30 is 107,374,182,400 bytes, well beyond the 256 MB limit. The tile
                    // stays a picture because the JPEG data before the appended zeros are intact.
                    return "Datei " + s.Subject() +
                           " ist zu groß: ein Bild darf höchstens 256 MB groß sein.";
                }},
        HostileCase{.name = "UndecodableData",
                    .prepare =
                        [](Prepared &s) {
                            const std::string good = s.library.Base() + "gut.jpg";
                            WriteSignPicture(good);
                            // The copy refers to a quantisation table it never defines, so
                            // decoding stops with JERR_NO_QUANT_TABLE.
                            testsupport::WriteWithUndefinedQuantTable(good, s.Subject());
                        },
                    .tile = Tile::Fehler,
                    .quiz = Quiz::ErrorBox,
                    .message =
                        [](const Prepared &) {
                            return JpegError(JERR_NO_QUANT_TABLE);
                        }},
        HostileCase{.name = "DeletedWhileShown",
                    .prepare = [](Prepared &) {},
                    .whileShown = [](Prepared &s) { fs::remove(s.Subject()); },
                    .quiz = Quiz::ErrorBox,
                    .message =
                        [](const Prepared &s) {
                            // The tile made before the deletion stays a picture; only opening
                            // meets the missing file.
                            return CannotOpen(s.Subject());
                        }},
        HostileCase{
            .name = "ReplacedByTextWhileShown",
            .prepare = [](Prepared &) {},
            .whileShown = [](Prepared &s) { testsupport::WriteText(s.Subject(), "kein Bild"); },
            .quiz = Quiz::ErrorBox,
            .message =
                [](const Prepared &) {
                    // Replaced while shown, so the tile stays a picture while opening finds no
                    // start-of-image marker.
                    return JpegError(JERR_NO_SOI);
                }},
        HostileCase{.name = "ReplacedByAnotherPictureWhileShown",
                    .prepare = [](Prepared &) {},
                    .whileShown = [](Prepared &s) { s.library.AddPicture(0, "102.jpg", 30, 20); },
                    .picture = QSize(30, 20)},
        HostileCase{.name = "LinkToNothing",
                    .prepare =
                        [](Prepared &s) {
                            // The relative target resolves inside the group folder, where no
                            // fehlt.jpg exists.
                            fs::remove(s.Subject());
                            fs::create_symlink("fehlt.jpg", s.Subject());
                        },
                    .tile = Tile::Fehler,
                    .quiz = Quiz::ErrorBox,
                    .message =
                        [](const Prepared &s) {
                            return CannotOpen(s.Subject());
                        }},
        HostileCase{.name = "NamedPipe",
                    .prepare =
                        [](Prepared &s) {
                            // A FIFO in place of the picture must be met with the cannot-open box,
                            // both for the tile and for the quiz.
                            fs::remove(s.Subject());
                            ::mkfifo(s.Subject().c_str(), 0644);
                        },
                    .tile = Tile::Fehler,
                    .quiz = Quiz::ErrorBox,
                    .message =
                        [](const Prepared &s) {
                            return CannotOpen(s.Subject());
                        }},
        HostileCase{.name = "LinkToEndlessDevice",
                    .prepare =
                        [](Prepared &s) {
                            fs::remove(s.Subject());
                            // A link to an endless device must give the cannot-open box rather
                            // than being read.
                            fs::create_symlink("/dev/zero", s.Subject());
                        },
                    .tile = Tile::Fehler,
                    .quiz = Quiz::ErrorBox,
                    .message =
                        [](const Prepared &s) {
                            return CannotOpen(s.Subject());
                        }},
        HostileCase{.name = "NameNotUtf8",
                    .prepare =
                        [](Prepared &s) {
                            // The name byte is not valid UTF-8; the label must show the
                            // replacement character U+FFFD for it, as signNumber expects.
                            s.library.AddPicture(0, "\xe4.jpg", 48, 40);
                            // The catalogue key uses the same raw byte, so the sign keeps its line
                            // and the list keeps the default two rows.
                            s.library.WriteCatalogue(0, "101\tGefahrstelle\r\n\xe4\tUmlaut\r\n");
                        },
                    .tiles = 3,
                    .subject = "\xe4.jpg",
                    .signNumber = QString(QChar(0xFFFD))},
        HostileCase{.name = "FiveThousandPictures",
                    .prepare =
                        [](Prepared &s) {
                            // One tiny grey 8 x 8 picture is encoded once and copied 4999 times,
                            // giving 1000.jpg to 5999.jpg; with 101 and 102 that makes 5002 tiles.
                            const std::string first = s.library.PicturePath(0, "1000.jpg");
                            testsupport::WriteJpeg(
                                first, 8, 8, [](int, int) { return qRgb(9, 99, 199); },
                                {.quality = 20, .sampling = testsupport::Sampling::Grey});
                            for (int i = 1; i < 5000; ++i)
                                fs::copy_file(first, s.library.PicturePath(
                                                         0, std::to_string(1000 + i) + ".jpg"));
                        },
                    .tiles = 5002},
        HostileCase{.name = "GroupFolderIsALink",
                    .prepare =
                        [](Prepared &s) {
                            // The group folder is moved away and a link to it takes its place;
                            // every default must still hold through the link.
                            const std::string elsewhere = s.library.Base() + "anderswo";
                            fs::rename(s.library.GroupDir(0), elsewhere);
                            fs::create_directory_symlink(elsewhere, s.library.GroupDir(0));
                        }},
        HostileCase{.name = "GroupFolderLinksToNothing",
                    .prepare =
                        [](Prepared &s) {
                            // The link points at a folder that does not exist, so the start treats
                            // the library as missing.
                            fs::remove_all(s.library.GroupDir(0));
                            fs::create_directory_symlink(s.library.Base() + "fehlt",
                                                         s.library.GroupDir(0));
                        },
                    .startMessage =
                        [](const Prepared &s) {
                            // The trailing "/" is part of the text the box shows for the group
                            // folder.
                            return "Verzeichnis: " + s.library.GroupDir(0) +
                                   "/\nist nicht vorhanden!\n\t\tDas Programm wird beendet.";
                        },
                    .settingsAfter =
                        [](const Prepared &) {
                            // An empty file means the failed start wrote no settings at all.
                            return std::string();
                        }},
        // --- Catalogues ------------------------------------------------------------------------
        HostileCase{
            .name = "CatalogueOf30000Lines",
            .prepare = [](Prepared &s) { s.library.WriteCatalogue(0, CatalogueOfSigns(30'000)); },
            .rows = 30'002},
        // Some 2.6 MB: beyond what a catalogue may hold.
        HostileCase{.name = "CatalogueOf100000Lines",
                    .prepare = [](Prepared &) {},
                    .whileShown =
                        [](Prepared &s) { s.library.WriteCatalogue(0, CatalogueOfSigns(100'000)); },
                    .quiz = Quiz::ErrorBox,
                    .message = CatalogueTooLarge},
        // A sparse file: nothing in it, and nothing of it is read.
        HostileCase{.name = "CatalogueSparse4GiB",
                    .prepare = [](Prepared &) {},
                    .whileShown =
                        [](Prepared &s) {
                            const std::string catalogue = s.library.GroupDir(0) + "/text.txt";
                            // 4LL << 30 is 4,294,967,296 bytes, made sparse by truncate, so the
                            // size alone must trigger the 1 MB refusal.
                            ASSERT_EQ(::truncate(catalogue.c_str(), 4LL << 30), 0);
                        },
                    .quiz = Quiz::ErrorBox,
                    .message = CatalogueTooLarge},
        HostileCase{.name = "CatalogueOfBinaryGarbage",
                    .prepare =
                        [](Prepared &s) {
                            // The first block leaves out NUL bytes and the second may hold them;
                            // the "102" line sits between them, and the expected rows are counted
                            // from the file.
                            s.library.WriteCatalogue(0, Garbage(64 * 1024, 1, std::string(1, 0)) +
                                                            "\r\n102\tKreuzung\r\n" +
                                                            Garbage(64 * 1024, 2, ""));
                        },
                    .rows = -1},
        // The one line is cut to 4096 bytes, and its key with it: no line is right.
        HostileCase{.name = "CatalogueOneLineOf1000000Bytes",
                    .prepare =
                        [](Prepared &s) {
                            // 4 + 999,995 bytes make 999,999, just under the 1 MB limit, so the
                            // file is read and shows one row.
                            s.library.WriteCatalogue(0, "102\t" + std::string(999'995, 'x'));
                        },
                    .rows = 1,
                    .revealRight = false},
        HostileCase{.name = "CatalogueOneLineOf10MB",
                    .prepare = [](Prepared &) {},
                    .whileShown =
                        [](Prepared &s) {
                            // 10,000,004 bytes are over the limit, so opening shows the too-large
                            // box instead of the quiz.
                            s.library.WriteCatalogue(0, "102\t" + std::string(10'000'000, 'x'));
                        },
                    .quiz = Quiz::ErrorBox,
                    .message = CatalogueTooLarge},
        // The mark would stay in the first line's key, which no picture's name then matches.
        HostileCase{.name = "CatalogueWithUtf8Mark",
                    .prepare =
                        [](Prepared &s) {
                            // The UTF-8 byte order mark comes first; the defaults expect the mark
                            // not to spoil the first line's key.
                            s.library.WriteCatalogue(0, "\xEF\xBB\xBF"
                                                        "102\tKreuzung\r\n101\tGefahrstelle\r\n");
                        }},
        HostileCase{.name = "CatalogueInUtf16",
                    .prepare =
                        [](Prepared &s) {
                            // A UTF-16 catalogue with its mark must give the same two rows and the
                            // right answer as the UTF-8 one.
                            s.library.WriteCatalogue(
                                0, testsupport::Utf16WithMark(
                                       u"102\tKreuzung\r\n101\tGef\u00E4hrliche Stelle\r\n"));
                        }},
        HostileCase{.name = "CatalogueBecomesANamedPipe",
                    .prepare = [](Prepared &) {},
                    .whileShown =
                        [](Prepared &s) {
                            // Replaced while shown, so the start reads the real catalogue and only
                            // opening meets the FIFO.
                            const std::string catalogue = s.library.GroupDir(0) + "/text.txt";
                            fs::remove(catalogue);
                            ::mkfifo(catalogue.c_str(), 0644);
                        },
                    .quiz = Quiz::ErrorBox,
                    .message =
                        [](const Prepared &s) {
                            return CannotOpen(s.library.GroupDir(0) + "/text.txt");
                        }},
        HostileCase{.name = "CatalogueBecomesAFolder",
                    .prepare = [](Prepared &) {},
                    .whileShown =
                        [](Prepared &s) {
                            const std::string catalogue = s.library.GroupDir(0) + "/text.txt";
                            fs::remove(catalogue);
                            // A folder in the catalogue's place leads to the missing-file box, and
                            // the window closes.
                            fs::create_directory(catalogue);
                        },
                    .quiz = Quiz::EndsProgram,
                    .message =
                        [](const Prepared &s) {
                            // Unlike the start-up box, this text begins with "Datei:" and names
                            // the catalogue itself.
                            return "Datei: " + s.library.GroupDir(0) +
                                   "/text.txt\nist nicht vorhanden!\n\t\tDas Programm wird "
                                   "beendet.";
                        }},
        // --- Settings file ---------------------------------------------------------------------
        HostileCase{.name = "SettingsOfGarbage",
                    .prepare = [](Prepared &s) { s.Settings(Garbage(4096, 3, "\r\n") + "\n"); },
                    .settingsAfter =
                        [](const Prepared &s) {
                            // The garbage has no "\r" or "\n", so it forms one 4096-byte line;
                            // that line is kept and the first-run section is appended after it.
                            return s.settingsBefore + StoredByAFirstRun;
                        }},
        HostileCase{.name = "SettingsWith10kBValues",
                    .prepare =
                        [](Prepared &s) {
                            // Values of 10,000 digits are replaced by the defaults in their own
                            // order, while the other section's 10,000-byte value is kept
                            // unchanged.
                            s.Settings("[Einstellung]\nGroesse=" + std::string(10'000, '7') +
                                       "\nAuswahl=" + std::string(10'000, '1') +
                                       "\n[Andere]\nWert=" + std::string(10'000, 'w') + "\n");
                        },
                    .settingsAfter =
                        [](const Prepared &) {
                            return "[Einstellung]\nGroesse=769x713\nAuswahl=0\n[Andere]\nWert=" +
                                   std::string(10'000, 'w') + "\n";
                        }},
        // Not read, which would take gigabytes; not written, so that it stays as it is.
        HostileCase{.name = "SettingsOf100MBEmptyLines",
                    .prepare =
                        [](Prepared &s) {
                            // About 100 MB of empty lines. The window keeps the default 769 x 713
                            // despite Groesse=800x650, because the file is neither read nor
                            // written.
                            s.Settings("[Einstellung]\nGroesse=800x650\n" +
                                       std::string(100'000'000, '\n'));
                        },
                    .settingsAfter =
                        [](const Prepared &s) {
                            return s.settingsBefore;
                        }},
        HostileCase{.name = "SettingsWithoutSection",
                    .prepare = [](Prepared &s) { s.Settings("Groesse=800x650\nAuswahl=1\n"); },
                    .settingsAfter =
                        [](const Prepared &s) {
                            // Lines outside any section are kept, and the section is appended
                            // after them.
                            return s.settingsBefore + StoredByAFirstRun;
                        }},
        HostileCase{.name = "SettingsReadOnly",
                    .prepare =
                        [](Prepared &s) {
                            s.Settings("[Einstellung]\nGroesse=800x650\n");
                            // The read-only file is still read, so the window takes 800 x 650 from
                            // it, and the file stays unchanged.
                            fs::permissions(s.library.Base() + "Lotsmar.ini",
                                            fs::perms::owner_read | fs::perms::group_read |
                                                fs::perms::others_read);
                        },
                    .outerSize = QSize(800, 650),
                    .settingsAfter =
                        [](const Prepared &s) {
                            return s.settingsBefore;
                        }},
        HostileCase{.name = "SettingsInReadOnlyFolder",
                    .prepare =
                        [](Prepared &s) {
                            s.Settings("[Einstellung]\nGroesse=800x650\n");
                            const std::string base = s.library.Base();
                            // Owner read and execute only: the folder can be listed and its file
                            // opened, but nothing can be created in it.
                            fs::permissions(base, fs::perms::owner_read | fs::perms::owner_exec);
                            s.undo = [base] {
                                // Gives the owner read, write and execute again, so the fixture
                                // can remove the folder.
                                fs::permissions(base, fs::perms::owner_all);
                            };
                            const std::string probe = base + "probe";
                            // If a probe file can still be created, the user is not bound by
                            // folder permissions, and the row is skipped.
                            if (std::FILE *file = std::fopen(probe.c_str(), "w")) {
                                std::fclose(file);
                                fs::remove(probe);
                                s.skipReason = "folder permissions do not bind this user (root); "
                                               "the profile tests write there as another user";
                            }
                        },
                    .outerSize = QSize(800, 650),
                    // No file can be made beside it: it is written in place.
                    .settingsAfter =
                        [](const Prepared &) {
                            // Auswahl=0 is added to the existing file in place, since no new file
                            // can be created beside it.
                            return std::string("[Einstellung]\nGroesse=800x650\nAuswahl=0\n");
                        }},
        // No one, the superuser included, can write a file whose folder is a file.
        HostileCase{.name = "SettingsBehindAFile",
                    .prepare =
                        [](Prepared &s) {
                            testsupport::WriteText(s.library.Base() + "datei", "kein Ordner");
                            // The link's path runs through a regular file, so no one can open or
                            // create the settings file there.
                            fs::create_symlink("datei/Lotsmar.ini",
                                               s.library.Base() + "Lotsmar.ini");
                        },
                    .settingsAfter =
                        [](const Prepared &) {
                            // The link's target never comes into being, so the settings read back
                            // empty.
                            return std::string();
                        }},
        HostileCase{
            .name = "SettingsIsAFolder",
            .prepare = [](Prepared &s) { fs::create_directory(s.library.Base() + "Lotsmar.ini"); },
            .settingsAfter =
                [](const Prepared &) {
                    // A folder named Lotsmar.ini stays a folder, and the settings read back as
                    // empty text.
                    return std::string();
                }}),
    [](const testing::TestParamInfo<HostileCase> &info) { return std::string(info.param.name); });
