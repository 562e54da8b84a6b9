#include "signlib/signlibrary.h"
#include "support/jpegfiles.h"
#include "support/tempdir.h"

#include <QProcess>
#include <QThread>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace {

std::string ReadFile(const std::string &path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
}

void MakeGroup(const std::string &dir)
{
    std::filesystem::create_directories(dir);
    testsupport::WriteJpeg(dir + "/101.jpg", 80, 60, [](int, int) { return 0xffcc2222; });
    testsupport::WriteText(dir + "/text.txt", "101\tGefahrstelle\r\n");
}

// Starts the program in folder, lets it come up, asks it to end as a desktop session does.
int RunAndTerminate(const std::string &folder)
{
    // Its tile store goes to a cache folder of this run's own.
    const testsupport::TempDir cacheHome;
    QProcess program;
    program.setWorkingDirectory(QString::fromStdString(folder));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(cacheHome.Path()));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(LOTSMAR_EXECUTABLE), {});
    EXPECT_TRUE(program.waitForStarted());
    // Long enough for the window's first paint, also in a sanitizer build.
    QThread::sleep(4);
    ::kill(pid_t(program.processId()), SIGTERM);
    EXPECT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    return program.exitCode();
}

} // namespace

TEST(Program, RunsInItsLibraryAndStoresItsSettingsOnEnding)
{
    testsupport::TempDir folder;
    MakeGroup(folder.FilePath(signlib::DangerSignsFolder));
    MakeGroup(folder.FilePath(signlib::NewSignsFolder));
    EXPECT_EQ(RunAndTerminate(folder.Path()), 0);
    EXPECT_EQ(ReadFile(folder.FilePath("Lotsmar.ini")),
              "[Einstellung]\nAuswahl=0\nGroesse=769x713\n");
}

TEST(Program, EndsWithZeroWhenAGroupFolderIsMissing)
{
    testsupport::TempDir folder;
    MakeGroup(folder.FilePath(signlib::DangerSignsFolder));
    EXPECT_EQ(RunAndTerminate(folder.Path()), 0);
    EXPECT_FALSE(std::filesystem::exists(folder.FilePath("Lotsmar.ini")));
}
