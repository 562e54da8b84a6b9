// Faults found by the hostile-input table and by fuzzing, each kept as the case that found it.
#include "windowsupport/libraryfixture.h"
#include "windowsupport/messageboxes.h"

#include "gallery/thumbnail.h"
#include "platform/picture.h"
#include "platform/profile.h"
#include "support/jpegfiles.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTest>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// The superuser may write any file, so the check of the rights let a read-only settings file be
// replaced; a file without any write bit is now left alone by everyone.
TEST(Regression, ReadOnlySettingsFileStaysAsItIsForEveryUser)
{
    const testsupport::TempDir dir;
    const std::string file = dir.FilePath("Lotsmar.ini");
    const std::string before = "[Einstellung]\nAuswahl=1\n";
    testsupport::WriteText(file, before);
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read;
    fs::permissions(file, readOnly);

    EXPECT_FALSE(platform::WritePrivateProfileString("Einstellung", "Auswahl", "0", file));
    EXPECT_EQ(testsupport::ReadBytes(file),
              std::vector<unsigned char>(before.begin(), before.end()));
    EXPECT_EQ(fs::status(file).permissions(), readOnly);
}

// Found by fuzzing: a new key after a last line that ended in a carriage return alone was
// glued onto that line, changing its value, and could not be read back.
TEST(Regression, NewKeyAfterALastLineEndingInACarriageReturn)
{
    const testsupport::TempDir dir;
    const std::string file = dir.FilePath("Lotsmar.ini");
    testsupport::WriteText(file, "[Einstellung]\r\nAuswahl=1\r");

    ASSERT_TRUE(platform::WritePrivateProfileString("Einstellung", "Groesse", "769x713", file));
    EXPECT_EQ(platform::GetPrivateProfileString("Einstellung", "Groesse", file), "769x713");
    EXPECT_EQ(platform::GetPrivateProfileString("Einstellung", "Auswahl", file), "1");
}

// The same for a new section: the carriage return that ends the file is completed, not doubled.
TEST(Regression, NewSectionAfterALastLineEndingInACarriageReturn)
{
    const testsupport::TempDir dir;
    const std::string file = dir.FilePath("Lotsmar.ini");
    testsupport::WriteText(file, "[Andere]\r\nWert=1\r");

    ASSERT_TRUE(platform::WritePrivateProfileString("Einstellung", "Auswahl", "0", file));
    EXPECT_EQ(platform::GetPrivateProfileString("Einstellung", "Auswahl", file), "0");
    EXPECT_EQ(platform::GetPrivateProfileString("Andere", "Wert", file), "1");
}

// Found by fuzzing: a sampler that kept libjpeg's decoder from file to file drew a file without
// tables with those of the file before it, so its tile depended on the gallery's order, while the
// quiz rejects it.
TEST(Regression, TileOfAFileWithoutTablesDoesNotBorrowThePreviousFiles)
{
    const testsupport::TempDir dir;
    const std::string good = dir.FilePath("101.jpg");
    const std::string withoutTables = dir.FilePath("102.jpg");
    testsupport::WriteJpeg(good, 48, 40, [](int x, int y) { return qRgb(x * 5, y * 6, 200); });
    testsupport::WriteWithoutQuantTables(good, withoutTables);
    const QRgb frame = qRgb(160, 160, 160);

    platform::PictureSampler fresh;
    QImage alone;
    gallery::DrawThumbnail(withoutTables, gallery::TileSize, alone, frame, fresh);
    ASSERT_TRUE(alone == gallery::FailureTile(gallery::TileSize, frame));

    platform::PictureSampler reused;
    QImage first;
    QImage second;
    gallery::DrawThumbnail(good, gallery::TileSize, first, frame, reused);
    gallery::DrawThumbnail(withoutTables, gallery::TileSize, second, frame, reused);
    EXPECT_TRUE(second == alone) << "the tile depends on the file drawn before";
}

namespace {

// An object whose handler fails the way a handler fails when the memory runs out.
class FailingHandler : public QObject
{
public:
    explicit FailingHandler(std::function<void()> fail) : m_fail(std::move(fail)) {}
    int handled = 0;

protected:
    void customEvent(QEvent *) override
    {
        ++handled;
        m_fail();
    }

private:
    std::function<void()> m_fail;
};

} // namespace

// Only the program's own error type was caught: an allocation that failed in a handler went
// past the application's handler and ended the program, settings and all. Now every failure of
// a handler is shown in the error box and the event loop goes on.
TEST(Regression, AnyFailureInAHandlerShowsTheErrorBoxAndTheLoopGoesOn)
{
    const struct
    {
        const char *name;
        std::function<void()> fail;
        std::string message;
    } cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, "Zu wenig Arbeitsspeicher."},
        {"too long", [] { throw std::length_error("vector::reserve"); },
         "Zu wenig Arbeitsspeicher."},
        {"other", [] { throw std::invalid_argument("Falscher Wert"); }, "Falscher Wert."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FailingHandler handler(c.fail);
        std::string message;
        AnswerNextMessageBox(Qt::Key_Return, &message);
        QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !message.empty(); }, 5000));
        EXPECT_EQ(message, c.message);
        QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
        AnswerNextMessageBox(Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return handler.handled == 2; }, 5000));
    }
}
