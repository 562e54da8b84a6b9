// What a user does with a library that holds a hostile or faulty file, met end to end by the
// real window: the gallery shows its tiles ("FEHLER" where a picture cannot be loaded), the quiz
// opens or the error box shows over the gallery, the window goes on working and the settings
// file loses nothing.
#pragma once

#include "support/jpegfiles.h"
#include "windowsupport/libraryfixture.h"

#include <QSize>
#include <QString>

#include <cstddef>
#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace hostile {

enum class Tile { Picture, Fehler, Blank };
enum class Quiz { Opens, ErrorBox, EndsProgram };

// What a first run stores in a settings file it found empty or missing.
inline constexpr char StoredByAFirstRun[] = "[Einstellung]\nAuswahl=0\nGroesse=769x713\n";

// What the walk must meet. In its texts "<path>" stands for the file the row is about,
// "<folder>" for the folder of the first group and "<before>" for what the settings file held
// before the window started.
struct Expected
{
    // The information box that ends the start, when the library is taken for missing.
    std::string startMessage = {};
    int tiles = 2;
    std::string subject = "102.jpg";
    Tile tile = Tile::Picture;
    Quiz quiz = Quiz::Opens;
    // The box that opening the subject's quiz shows, if any.
    std::string message = {};
    QString signNumber = QStringLiteral("102");
    // Rows of the answer list; -1 counts the catalogue's non-blank lines.
    int rows = 2;
    QSize picture = QSize(48, 40);
    bool revealRight = true;
    QSize outerSize = QSize(769, 713);
    // The settings file after the window is closed.
    std::string settingsAfter = StoredByAFirstRun;
};

// "JPEG-Fehler #code.", as the error box shows libjpeg's errors.
std::string jpegError(int code);

// The error box of a file that cannot be opened.
inline constexpr char CannotOpen[] = "Datei <path> kann nicht geöffnet werden.";

// size random bytes from seed, none of them one of without.
std::string Garbage(std::size_t size, unsigned seed, const std::string &without);

// Writes the picture of sign 102 in the way options say.
void WriteSignPicture(const std::string &path, const testsupport::JpegOptions &options = {});

// A library whose first group holds signs 101 and 102 (the subject, a 48 x 40 picture) and
// whose second group holds one sign; a test changes it, then walks through it.
class HostileWalk : public testing::Test
{
protected:
    HostileWalk();

    std::string Subject() const { return m_library.picturePath(0, "102.jpg"); }
    std::string Catalogue() const { return m_library.groupDir(0) + "/text.txt"; }

    // Starts the window, shows sign 101 and returns to the gallery, does whileShown, opens the
    // subject's quiz, reveals the answer and returns, then closes the window; checks each step
    // against expected. path is the row's file; settingsBefore what the settings file held.
    void Walk(const Expected &expected, const std::string &path,
              const std::function<void()> &whileShown = nullptr,
              const std::string &settingsBefore = {});

    LibraryFixture m_library;
};

} // namespace hostile
