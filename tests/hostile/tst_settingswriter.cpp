// A settings writer killed at random moments: the file always holds the old or a new whole
// value and every other line, and the temporary files that killed writers leave are removed
// once they are stale.
#include "platform/profile.h"
#include "support/files.h"
#include "support/tempdir.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Large enough that a kill often lands in the middle of writing it.
std::string Value(int index)
{
    return std::to_string(index) + ":" + std::string(64 * 1024, char('a' + index % 26));
}

std::string Content(int index)
{
    return "; Kommentar\r\n[Andere]\r\nBehalten=ja\r\n[Einstellung]\r\nWert=" + Value(index) +
           "\r\nAuswahl=1\r\n";
}

// The number the value starts with, -1 when the file holds no value.
int IndexIn(const std::string &content)
{
    const std::size_t value = content.find("Wert=");
    if (value == std::string::npos)
        return -1;
    return std::atoi(content.c_str() + value + 5);
}

std::vector<std::string> Temporaries(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) {
        if (entry.path().filename() != "Lotsmar.ini")
            names.push_back(entry.path().string());
    }
    return names;
}

void MakeOld(const std::string &path)
{
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(path, hourAgo);
}

} // namespace

TEST(SettingsWriter, KilledWriterLeavesTheOldOrANewWholeValue)
{
    const testsupport::TempDir dir;
    const std::string file = dir.filePath("Lotsmar.ini");
    testsupport::writeText(file, Content(0));

    std::mt19937 random(20240611);
    int last = 0;
    std::size_t temporaries = 0;
    int roundsThatLeftATemporary = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            for (int index = last + 1;; ++index)
                platform::WritePrivateProfileString("Einstellung", "Wert", Value(index), file);
        }
        // Killed while it writes: after its first value has landed, at a random moment.
        for (int waited = 0; IndexIn(testsupport::readText(file)) == last && waited < 10'000;
             ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20'000));
        ::kill(writer, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string content = testsupport::readText(file);
        const int index = IndexIn(content);
        EXPECT_GT(index, last);
        EXPECT_TRUE(content == Content(index)) << "not one whole value";
        EXPECT_EQ(platform::GetPrivateProfileString("Andere", "Behalten", file), "ja");
        EXPECT_EQ(platform::GetPrivateProfileString("Einstellung", "Auswahl", file), "1");
        last = index;

        // Only the write that was cut off can leave its temporary file.
        const std::size_t now = Temporaries(dir.path()).size();
        EXPECT_LE(now, temporaries + 1);
        roundsThatLeftATemporary += now > temporaries ? 1 : 0;
        temporaries = now;
    }
    RecordProperty("RoundsThatLeftATemporary", roundsThatLeftATemporary);

    // Leftovers of killed writers go once stale; a young one may be a write in progress, and
    // files of other names are not the writer's.
    for (const std::string &leftover : Temporaries(dir.path()))
        MakeOld(leftover);
    const std::string young = dir.filePath(".Lotsmar.ini.Ab12Cd");
    const std::string otherName = dir.filePath(".Lotsmar.ini.bak");
    const std::string otherFile = dir.filePath(".Andere.ini.Ab12Cd");
    for (const std::string &path : {young, otherName, otherFile})
        testsupport::writeText(path, "x");
    MakeOld(otherName);
    MakeOld(otherFile);

    ASSERT_TRUE(platform::WritePrivateProfileString("Einstellung", "Wert", Value(1), file));
    std::vector<std::string> left = Temporaries(dir.path());
    std::sort(left.begin(), left.end());
    std::vector<std::string> kept = {otherFile, otherName, young};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(testsupport::readText(file), Content(1));
}
