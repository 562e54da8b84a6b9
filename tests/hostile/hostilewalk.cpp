/*
 * Builds a two-group sign library on disk and drives the main form through one scripted pass,
 * checking each stage against an Expected record. The stages are start-up, the gallery's tile
 * count and tile look, showing and leaving sign 101, then clicking the subject tile. Message box
 * texts, the quiz or gallery view and the saved settings are compared along the way. Helpers make
 * seeded random bytes, a small JPEG, sort a tile by its pixel colours and fill placeholders in
 * expected texts. The constructor writes the library that Walk then reads.
 */
#include "hostilewalk.h"

#include "gallery/galleryview.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"
#include "signlib/text.h"
#include "windowsupport/gallerytiles.h"
#include "windowsupport/messageboxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

using mainwindow::TMainForm;

// Readable failure messages for the values the walk compares.
void PrintTo(const QSize &size, std::ostream *out)
{
    *out << size.width() << " x " << size.height();
}

// Quotes the text so that empty or whitespace-only strings stay visible in failure output.
void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace hostile {

// Example: code 42 gives "JPEG-Fehler #42.".
std::string jpegError(int code)
{
    return "JPEG-Fehler #" + std::to_string(code) + ".";
}

// The same seed always yields the same bytes. Bytes found in without are dropped and do not count
// toward size, so drawing goes on until size kept bytes are collected.
std::string Garbage(std::size_t size, unsigned seed, const std::string &without)
{
    std::mt19937 random(seed);
    std::string bytes;
    while (bytes.size() < size) {
        // Only the low eight bits of each draw are used.
        const char byte = char(random() & 0xFF);
        if (without.find(byte) == std::string::npos)
            bytes += byte;
    }
    return bytes;
}

void WriteSignPicture(const std::string &path, const testsupport::JpegOptions &options)
{
    // Makes a 48 x 40 picture whose pixel (x, y) is (x*5, y*6, 200). For example, (2, 3) gives
    // (10, 18, 200), which is never pure red or white.
    testsupport::writeJpeg(
        path, 48, 40, [](int x, int y) { return qRgb(x * 5, y * 6, 200); }, options);
}

namespace {

const char *TileName(Tile tile)
{
    return tile == Tile::Picture ? "picture" : tile == Tile::Fehler ? "FEHLER" : "blank";
}

// Inside the frame: red letters on white are the "FEHLER" tile, any other colour a picture.
Tile Classify(const QImage &tile)
{
    int red = 0;
    int other = 0;
    // Both loops skip the one-pixel frame at each edge.
    for (int y = 1; y < tile.height() - 1; ++y) {
        for (int x = 1; x < tile.width() - 1; ++x) {
            // Forcing full alpha lets the comparisons ignore transparency.
            const QRgb pixel = tile.pixel(x, y) | 0xFF000000u;
            if (pixel == qRgb(255, 0, 0))
                ++red;
            else if (pixel != qRgb(255, 255, 255))
                ++other;
        }
    }
    // Any pixel that is neither red nor white makes the tile a picture. Red alone makes it FEHLER,
    // and all white makes it blank.
    return other > 0 ? Tile::Picture : red > 0 ? Tile::Fehler : Tile::Blank;
}

// text with each placeholder replaced by its value.
std::string Expand(std::string text, const std::vector<std::pair<std::string, std::string>> &values)
{
    for (const auto &[placeholder, value] : values) {
        // The search resumes after the inserted value, so a value holding its own placeholder is
        // not expanded again. For example, "<path>/x" with path "a" becomes "a/x".
        for (auto at = text.find(placeholder); at != std::string::npos;
             at = text.find(placeholder, at + value.size()))
            text.replace(at, placeholder.size(), value);
    }
    return text;
}

int CatalogueRows(const LibraryFixture &library)
{
    // Reading in binary keeps the CRLF endings for splitCatalogueLines. With the constructor's
    // catalogue, the count is 2.
    std::ifstream in(library.groupDir(0) + "/text.txt", std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    int rows = 0;
    for (const std::string &line : signlib::splitCatalogueLines(text))
        rows += signlib::isBlank(line) ? 0 : 1;
    return rows;
}

} // namespace

HostileWalk::HostileWalk()
{
    // Group 0 gets two catalogue rows and group 1 gets one.
    m_library.addPicture(0, "101.jpg");
    WriteSignPicture(Subject());
    m_library.writeCatalogue(0, "101\tGefahrstelle\r\n102\tKreuzung\r\n");
    m_library.addPicture(1, "201.jpg");
    m_library.writeCatalogue(1, "201\tNeu\r\n");
}

void HostileWalk::Walk(const Expected &expected, const std::string &path,
                       const std::function<void()> &whileShown, const std::string &settingsBefore)
{
    const std::vector<std::pair<std::string, std::string>> values = {
        {"<path>", path}, {"<folder>", m_library.groupDir(0)}, {"<before>", settingsBefore}};
    // A negative expected row count means the count is taken from the catalogue on disk.
    const int rows = expected.rows >= 0 ? expected.rows : CatalogueRows(m_library);
    const std::string settingsAfter = Expand(expected.settingsAfter, values);

    using Texts = std::vector<std::string>;
    MessageBoxes boxes;
    auto form = std::make_unique<TMainForm>();
    // A start message means start-up should fail. Only that box is checked, then the form is
    // destroyed and the settings compared, and the walk ends there.
    if (!expected.startMessage.empty()) {
        EXPECT_TRUE(form->startupFailed());
        EXPECT_EQ(boxes.take(), Texts{Expand(expected.startMessage, values)});
        form.reset();
        EXPECT_EQ(m_library.readSettings(), settingsAfter);
        return;
    }
    form->show();
    // If the first paint never arrives, the assertion stops the walk, because later checks need a
    // laid-out gallery.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->firstPaintDone(); }));
    EXPECT_EQ(QSize(form->outerWidth(), form->outerHeight()), expected.outerSize);
    EXPECT_EQ(form->thumbnails().count(), expected.tiles);

    const std::string subject = m_library.picturePath(0, expected.subject);
    int tile = tileOf(*form, subject);
    ASSERT_GE(tile, 0) << "no tile for " << subject;
    EXPECT_STREQ(TileName(Classify(form->thumbnails().picture(tile))), TileName(expected.tile));

    // A sign shown before, so that a failed opening can be seen not to show it again.
    clickTile(*form, tileOf(*form, m_library.picturePath(0, "101.jpg")));
    // Showing and leaving sign 101 first lets a failed opening be told apart from a stale quiz
    // view.
    QTest::mouseClick(form->ZurueckBtn, Qt::LeftButton);
    // Back in the gallery, the quiz holds neither picture nor list.
    EXPECT_TRUE(form->Image1->picture().isNull());
    EXPECT_EQ(form->ListBox1->count(), 0);
    EXPECT_TRUE(form->answerLines().empty());
    tile = tileOf(*form, subject);
    ASSERT_GE(tile, 0);
    EXPECT_EQ(boxes.take(), Texts{});
    // The hook runs after the gallery is built but before the subject is clicked, so it can change
    // files the click will read.
    if (whileShown)
        whileShown();

    // The tile is scrolled into view before it is clicked.
    scrollToTile(*form, tile);
    clickTile(*form, tile);
    EXPECT_EQ(boxes.take(),
              expected.message.empty() ? Texts{} : Texts{Expand(expected.message, values)});
    switch (expected.quiz) {
    case Quiz::Opens:
        EXPECT_TRUE(form->ScrollBox1->isHidden());
        EXPECT_EQ(
            form->Label1->text(),
            QStringLiteral("Was bedeutet dieses Schild (Zeichen %1) ?").arg(expected.signNumber));
        EXPECT_EQ(form->ListBox1->count(), rows);
        EXPECT_EQ(form->Image1->picture().size(), expected.picture);
        QTest::mouseClick(form->ZeigDieAntwortBtn, Qt::LeftButton);
        EXPECT_EQ(!form->RichtigImage->isHidden(), expected.revealRight);
        QTest::mouseClick(form->ZurueckBtn, Qt::LeftButton);
        EXPECT_FALSE(form->ScrollBox1->isHidden());
        EXPECT_EQ(form->thumbnails().count(), expected.tiles);
        EXPECT_TRUE(form->Image1->picture().isNull());
        EXPECT_EQ(form->ListBox1->count(), 0);
        break;
    case Quiz::ErrorBox:
        // The gallery stays: no quiz view that still holds the sign shown before.
        EXPECT_FALSE(form->ScrollBox1->isHidden());
        EXPECT_TRUE(form->Panel1->isHidden());
        EXPECT_TRUE(form->ZurueckBtn->isHidden());
        EXPECT_EQ(form->thumbnails().count(), expected.tiles);
        break;
    case Quiz::EndsProgram:
        EXPECT_FALSE(form->isVisible());
        break;
    }
    // The form is destroyed before the settings are read, and no box may appear while it closes.
    form.reset();
    EXPECT_EQ(boxes.take(), Texts{});
    EXPECT_EQ(m_library.readSettings(), settingsAfter);
}

} // namespace hostile
