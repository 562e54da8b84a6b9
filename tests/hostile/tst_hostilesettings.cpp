// Hostile and faulty settings files beside the library, met end to end by the window.
#include "hostilewalk.h"

#include "support/jpegfiles.h"

#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace hostile {
namespace {

// Where the settings file stands.
enum class SettingsFile { Written, ReadOnly, InReadOnlyFolder, BehindAFile, Folder };

struct SettingsCase
{
    const char *name;
    SettingsFile file;
    // What a written file holds, followed by so many empty lines.
    std::string text = {};
    std::size_t emptyLines = 0;
    Expected expected = {};
};

void PrintTo(const SettingsCase &row, std::ostream *out)
{
    *out << row.name;
}

class HostileSettings : public HostileWalk, public testing::WithParamInterface<SettingsCase>
{};

TEST_P(HostileSettings, WindowKeepsWorkingAndLosesNothing)
{
    const SettingsCase &row = GetParam();
    const std::string base = m_library.base();
    const std::string settings = base + "Lotsmar.ini";
    const std::string before = row.file == SettingsFile::Written ||
                                       row.file == SettingsFile::ReadOnly ||
                                       row.file == SettingsFile::InReadOnlyFolder
                                   ? row.text + std::string(row.emptyLines, '\n')
                                   : std::string();
    if (!before.empty())
        m_library.writeSettings(before);
    // The folder is made writable again before it is removed.
    struct Undo
    {
        std::string folder;
        ~Undo()
        {
            if (!folder.empty())
                fs::permissions(folder, fs::perms::owner_all);
        }
    } undo;
    switch (row.file) {
    case SettingsFile::Written:
        break;
    case SettingsFile::ReadOnly:
        fs::permissions(settings,
                        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        break;
    case SettingsFile::InReadOnlyFolder: {
        fs::permissions(base, fs::perms::owner_read | fs::perms::owner_exec);
        undo.folder = base;
        const std::string probe = base + "probe";
        if (std::FILE *file = std::fopen(probe.c_str(), "w")) {
            std::fclose(file);
            fs::remove(probe);
            GTEST_SKIP() << "folder permissions do not bind this user (root); the profile tests "
                            "write there as another user";
        }
        break;
    }
    case SettingsFile::BehindAFile:
        testsupport::writeText(base + "datei", "kein Ordner");
        fs::create_symlink("datei/Lotsmar.ini", settings);
        break;
    case SettingsFile::Folder:
        fs::create_directory(settings);
        break;
    }
    Walk(row.expected, settings, nullptr, before);
}

const std::string TenKilobytes = std::string(10'000, 'w');

INSTANTIATE_TEST_SUITE_P(
    Settings, HostileSettings,
    testing::Values(
        SettingsCase{"SettingsOfGarbage", SettingsFile::Written, Garbage(4096, 3, "\r\n") + "\n", 0,
                     Expected{.settingsAfter = std::string("<before>") + StoredByAFirstRun}},
        SettingsCase{"SettingsWith10kBValues", SettingsFile::Written,
                     "[Einstellung]\nGroesse=" + std::string(10'000, '7') + "\nAuswahl=" +
                         std::string(10'000, '1') + "\n[Andere]\nWert=" + TenKilobytes + "\n",
                     0,
                     Expected{.settingsAfter = "[Einstellung]\nGroesse=769x713\nAuswahl=0\n[Andere]"
                                               "\nWert=" +
                                               TenKilobytes + "\n"}},
        // Not read, which would take gigabytes; not written, so that it stays as it is.
        SettingsCase{"SettingsOf100MBEmptyLines", SettingsFile::Written,
                     "[Einstellung]\nGroesse=800x650\n", 100'000'000,
                     Expected{.settingsAfter = "<before>"}},
        SettingsCase{"SettingsWithoutSection", SettingsFile::Written,
                     "Groesse=800x650\nAuswahl=1\n", 0,
                     Expected{.settingsAfter = std::string("<before>") + StoredByAFirstRun}},
        SettingsCase{"SettingsReadOnly", SettingsFile::ReadOnly, "[Einstellung]\nGroesse=800x650\n",
                     0, Expected{.outerSize = QSize(800, 650), .settingsAfter = "<before>"}},
        // No file can be made beside it: it is written in place.
        SettingsCase{"SettingsInReadOnlyFolder", SettingsFile::InReadOnlyFolder,
                     "[Einstellung]\nGroesse=800x650\n", 0,
                     Expected{.outerSize = QSize(800, 650),
                              .settingsAfter = "[Einstellung]\nGroesse=800x650\nAuswahl=0\n"}},
        // No one, the superuser included, can write a file whose folder is a file.
        SettingsCase{
            "SettingsBehindAFile", SettingsFile::BehindAFile, {}, 0, Expected{.settingsAfter = ""}},
        SettingsCase{
            "SettingsIsAFolder", SettingsFile::Folder, {}, 0, Expected{.settingsAfter = ""}}),
    [](const testing::TestParamInfo<SettingsCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace hostile
