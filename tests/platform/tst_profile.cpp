/*
 * Exercises GetPrivateProfileString and WritePrivateProfileString on real files, in a fresh folder
 * for each case. Table-driven read, write, round-trip and rejected cases pin down how a value is
 * found and how a write changes one key's line or adds a key or a section. Failure cases make the
 * write impossible and check that the file, its permissions and the folder stay as they were. The
 * ProfileFile tests cover mode bits, the umask, ownership, writing in place and symbolic links.
 * Some need the superuser and use runAs to act as another user in a forked child; they skip
 * otherwise.
 */
#include "platform/profile.h"
#include "support/files.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The only entry a successful or failed write may leave in the folder, so comparing entries() with
// it catches leftover temporary files.
const std::string FileName = "Lotsmar.ini";

// A folder of its own for each case, removed with all it holds afterwards; file() is the
// settings file in it.
class TemporaryFolder : public testsupport::TempDir
{
public:
    std::string file() const { return filePath(FileName); }

    // Names in the folder, hidden ones included, sorted.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        // directory_iterator does not descend into subfolders and lists dot files too, so a hidden
        // temporary file left behind still shows up.
        for (const fs::directory_entry &entry : fs::directory_iterator(path()))
            names.push_back(entry.path().filename().string());
        // The iterator's order is unspecified; sorting makes comparisons with the expected vectors
        // stable.
        std::sort(names.begin(), names.end());
        return names;
    }
};

using testsupport::readText;
using testsupport::writeText;

// Ids of ordinary users that own nothing on the machine.
constexpr uid_t Someone = 65534;
// A second id, so that a file owned by Someone can be written by a different ordinary user.
constexpr uid_t SomeoneElse = 65533;

struct Owner
{
    uid_t user;
    gid_t group;
    // The defaulted comparison lets EXPECT_EQ compare owners, and PrintTo below prints a mismatch
    // as user:group.
    bool operator==(const Owner &) const = default;
};

void PrintTo(const Owner &owner, std::ostream *out)
{
    *out << owner.user << ':' << owner.group;
}

Owner ownerOf(const std::string &path)
{
    struct stat status
    {};
    // lstat reports a symbolic link's own owner rather than its target's. On failure the result is
    // -1:-1, which matches no expected owner, so a missing file fails the check.
    if (::lstat(path.c_str(), &status) != 0)
        return {uid_t(-1), gid_t(-1)};
    return {status.st_uid, status.st_gid};
}

// Runs task in a child process as the ordinary user uid (group gid, no other groups) and gives
// the task's exit code, or -1 when the child could not become that user. Only the superuser can
// run a task as someone else.
int runAs(uid_t uid, gid_t gid, const std::function<int()> &task)
{
    // The identity change happens only in the child, so the test process keeps its own ids for the
    // cases that follow.
    const pid_t child = ::fork();
    if (child == 0) {
        // Groups and the group id are dropped before the user id, because once the process is an
        // ordinary user it may no longer change them. Exit code 255 marks a failed switch, and
        // _exit leaves the child without running the parent's exit handlers.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(255);
        ::_exit(task());
    }
    int status = 0;
    // Gives -1 when fork or waitpid failed, when the child died from a signal, or when it exited
    // with 255; a task returning 255 therefore also reads as -1. Otherwise the task's own code
    // comes back, so a task returning 1 gives 1.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) == 255)
        return -1;
    return WEXITSTATUS(status);
}

// Writes one key as uid: 0 when the writer reported success, 1 when it reported failure.
int writeAs(uid_t uid, const std::string &file, const std::string &value)
{
    // The group id is the same number as the user id.
    return runAs(uid, uid, [&] {
        return platform::WritePrivateProfileString("Einstellung", "Auswahl", value, file) ? 0 : 1;
    });
}

fs::perms permissionsOf(const std::string &path)
{
    // fs::status follows symbolic links, so for a link this gives the target's bits. The mask
    // drops perms::unknown.
    return fs::status(path).permissions() & fs::perms::mask;
}

// 300 bytes in which every cut position shows.
std::string longValue()
{
    std::string value;
    // Cycles through 'a'..'z', so the character at position 253 (the last one kept by a 254-byte
    // cut) is 'a' + 253 % 26 = 't', and a cut one byte longer or shorter ends in a different
    // letter.
    for (int i = 0; i < 300; ++i)
        value += static_cast<char>('a' + i % 26);
    return value;
}

// One read case: the file's content, which section and key to ask for, and the exact string
// expected.
struct ReadCase
{
    const char *name;
    std::optional<std::string> content; // no file at all when empty
    std::string section;
    std::string key;
    std::string expected;
};

void PrintTo(const ReadCase &readCase, std::ostream *out)
{
    *out << readCase.name;
}

class ProfileRead : public testing::TestWithParam<ReadCase>
{};

TEST_P(ProfileRead, returnsTheValueAnIniUserExpects)
{
    const ReadCase &readCase = GetParam();
    TemporaryFolder folder;
    // A file is made only when content is given, which separates MissingFile (no file) from
    // EmptyFile (a file of zero bytes).
    if (readCase.content)
        writeText(folder.file(), *readCase.content);

    // Every not-found case expects "", so a missing file, section or key reads the same as an
    // empty value.
    EXPECT_EQ(platform::GetPrivateProfileString(readCase.section, readCase.key, folder.file()),
              readCase.expected);
}

// By these rows, section and key names match ignoring the case of ASCII letters only. A key before
// any section belongs to none. Blanks around names and values are trimmed, then one matching pair
// of single or double quotes is removed, keeping the blanks inside. Values are cut to 254 bytes.
// The first duplicate key wins, and a second section of the same name is never searched.
const std::vector<ReadCase> readCases = {
    {"MissingFile", std::nullopt, "Einstellung", "Auswahl", ""},
    {"EmptyFile", "", "Einstellung", "Auswahl", ""},
    {"MissingSection", "[Andere]\nAuswahl=1\n", "Einstellung", "Auswahl", ""},
    {"MissingKey", "[Einstellung]\nGroesse=769x713\n", "Einstellung", "Auswahl", ""},
    {"KeyOfTheNextSection", "[Einstellung]\nGroesse=1x1\n[Andere]\nAuswahl=1\n", "Einstellung",
     "Auswahl", ""},
    {"KeyBeforeAnySection", "Auswahl=1\n[Einstellung]\nGroesse=1x1\n", "Einstellung", "Auswahl",
     ""},
    {"EmptyValue", "[Einstellung]\nAuswahl=\n", "Einstellung", "Auswahl", ""},
    {"PlainValue", "[Einstellung]\nAuswahl=0\nGroesse=769x713\n", "Einstellung", "Groesse",
     "769x713"},
    {"SectionAndKeyIgnoreCase", "[einSTELLung]\nAUSWAHL=1\n", "Einstellung", "Auswahl", "1"},
    {"OnlyAsciiLettersFoldCase", "[Einstellung]\nGR\xC3\x96SSE=1\n", "Einstellung", "gr\xC3\xB6sse",
     ""},
    {"BlanksAroundNamesAndEquals", "  [ Einstellung ]\t\n \tAuswahl \t=  1 \t\n", "Einstellung",
     "Auswahl", "1"},
    {"BlanksInsideValueKept", "[Einstellung]\nGroesse = 769 x 713\n", "Einstellung", "Groesse",
     "769 x 713"},
    {"FirstEqualsSeparates", "[Einstellung]\nGroesse=a=b\n", "Einstellung", "Groesse", "a=b"},
    {"CommentLines", "; Auswahl=5\n[Einstellung]\n# Auswahl=3\n  ;Auswahl=4\nAuswahl=2\n",
     "Einstellung", "Auswahl", "2"},
    {"CommentedSectionIsNoSection", ";[Einstellung]\nAuswahl=1\n", "Einstellung", "Auswahl", ""},
    {"SemicolonInsideValueKept", "[Einstellung]\nAuswahl=1 ; zuletzt\n", "Einstellung", "Auswahl",
     "1 ; zuletzt"},
    {"DoubleQuotesRemoved", "[Einstellung]\nGroesse=\" 769x713 \"\n", "Einstellung", "Groesse",
     " 769x713 "},
    {"SingleQuotesRemoved", "[Einstellung]\nGroesse = '769x713'\n", "Einstellung", "Groesse",
     "769x713"},
    {"OnlyOnePairOfQuotesRemoved", "[Einstellung]\nGroesse=\"\"x\"\"\n", "Einstellung", "Groesse",
     "\"x\""},
    {"MismatchedQuotesKept", "[Einstellung]\nGroesse=\"769x713'\n", "Einstellung", "Groesse",
     "\"769x713'"},
    {"LoneQuoteKept", "[Einstellung]\nGroesse=\"\n", "Einstellung", "Groesse", "\""},
    {"LongValueCut", "[Einstellung]\nGroesse=" + longValue() + "\n", "Einstellung", "Groesse",
     longValue().substr(0, 254)},
    {"CrLfLineEnds", "[Einstellung]\r\nAuswahl=1\r\nGroesse=769x713\r\n", "Einstellung", "Groesse",
     "769x713"},
    {"Utf8ByteOrderMark", "\xEF\xBB\xBF[Einstellung]\nAuswahl=1\n", "Einstellung", "Auswahl", "1"},
    {"NoLineBreakAtEnd", "[Einstellung]\nAuswahl=1", "Einstellung", "Auswahl", "1"},
    {"DuplicateKeyFirstWins", "[Einstellung]\nAuswahl=1\nAUSWAHL=2\n", "Einstellung", "Auswahl",
     "1"},
    {"DuplicateSectionFirstCounts", "[Einstellung]\nAuswahl=1\n[Einstellung]\nAuswahl=2\n",
     "Einstellung", "Auswahl", "1"},
    {"SecondSectionOfSameNameIgnored", "[Einstellung]\nAuswahl=1\n[Einstellung]\nGroesse=1x1\n",
     "Einstellung", "Groesse", ""},
};

// The row's name field becomes the test's name; the names contain only letters, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead, testing::ValuesIn(readCases),
                         [](const auto &info) { return std::string(info.param.name); });

// One key's location and the value it should read.
struct Setting
{
    std::string section;
    std::string key;
    std::string value;
};

// One write case: the file before (or none), the key and value written, and the exact bytes the
// file must hold afterwards.
struct WriteCase
{
    const char *name;
    std::optional<std::string> before; // no file at all when empty
    std::string section;
    std::string key;
    std::string value;
    // Compared byte for byte, so line endings, blanks and the spelling of untouched names all
    // count.
    std::string after;
    // A key of the file before that still reads its value after the write.
    std::optional<Setting> kept = std::nullopt;
};

void PrintTo(const WriteCase &writeCase, std::ostream *out)
{
    *out << writeCase.name;
}

class ProfileWrite : public testing::TestWithParam<WriteCase>
{};

TEST_P(ProfileWrite, changesOnlyTheKey)
{
    const WriteCase &writeCase = GetParam();
    TemporaryFolder folder;
    if (writeCase.before)
        writeText(folder.file(), *writeCase.before);

    // ASSERT stops the case here, since the checks after it mean nothing if the write failed.
    ASSERT_TRUE(platform::WritePrivateProfileString(writeCase.section, writeCase.key,
                                                    writeCase.value, folder.file()));
    EXPECT_EQ(readText(folder.file()), writeCase.after);
    // Only the settings file may remain, so a temporary or backup file left by the write fails the
    // case.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{FileName});
    // Reading back ties writer and reader together. For example, ValueWithOuterBlanksQuoted writes
    // " 1x1 " as "\" 1x1 \"", and the read removes the quotes to give " 1x1 " again.
    EXPECT_EQ(platform::GetPrivateProfileString(writeCase.section, writeCase.key, folder.file()),
              writeCase.value);
    if (writeCase.kept) {
        EXPECT_EQ(platform::GetPrivateProfileString(writeCase.kept->section, writeCase.kept->key,
                                                    folder.file()),
                  writeCase.kept->value);
    }
}

// These rows expect a replacement to change only the value after '=' of the first matching key
// line, keeping the spelling and blanks before it. A new key goes after the last key line of the
// first matching section, ahead of the blank and comment lines before the next section. A new
// section goes at the end, after a line break is added to a last line that lacked one. New lines
// use the file's CR LF endings where it has them, and a value with outer blanks is written in
// double quotes.
const std::vector<WriteCase> writeCases = {
    {"NewFile", std::nullopt, "Einstellung", "Auswahl", "0", "[Einstellung]\nAuswahl=0\n"},
    {"EmptyFile", "", "Einstellung", "Auswahl", "0", "[Einstellung]\nAuswahl=0\n"},
    {"SecondKeyAfterFirst", "[Einstellung]\nAuswahl=0\n", "Einstellung", "Groesse", "769x713",
     "[Einstellung]\nAuswahl=0\nGroesse=769x713\n"},
    {"ReplaceKeepsEverythingElse",
     "; Lotsmar\n\n[Fenster]\nLinks=3\n\n[Einstellung]\n; Gruppe\nAuswahl = 1\n"
     "Groesse=769x713\n\n[Zuletzt]\nX=1\n",
     "Einstellung", "Auswahl", "0",
     "; Lotsmar\n\n[Fenster]\nLinks=3\n\n[Einstellung]\n; Gruppe\nAuswahl = 0\n"
     "Groesse=769x713\n\n[Zuletzt]\nX=1\n"},
    {"ReplaceQuotedValue", "[Einstellung]\nGroesse=\"1x1\"\nAuswahl=1\n", "Einstellung", "Groesse",
     "769x713", "[Einstellung]\nGroesse=769x713\nAuswahl=1\n"},
    {"ReplaceLastLineWithoutBreak", "[Einstellung]\nAuswahl=1", "Einstellung", "Auswahl", "0",
     "[Einstellung]\nAuswahl=0"},
    {"NewKeyBeforeNextSection", "[Einstellung]\nAuswahl=0\n\n; Fenster\n[Andere]\nX=1\n",
     "Einstellung", "Groesse", "769x713",
     "[Einstellung]\nAuswahl=0\nGroesse=769x713\n\n; Fenster\n[Andere]\nX=1\n"},
    {"NewKeyInSectionWithoutKeys", "[Einstellung]\n\n[Andere]\nX=1\n", "Einstellung", "Auswahl",
     "0", "[Einstellung]\nAuswahl=0\n\n[Andere]\nX=1\n"},
    {"NewKeyAfterLastLineWithoutBreak", "[Einstellung]\nAuswahl=0", "Einstellung", "Groesse",
     "769x713", "[Einstellung]\nAuswahl=0\nGroesse=769x713\n"},
    {"NewKeyGoesToFirstOfDuplicateSections", "[Einstellung]\nA=1\n[Einstellung]\nB=2\n",
     "Einstellung", "Auswahl", "0", "[Einstellung]\nA=1\nAuswahl=0\n[Einstellung]\nB=2\n"},
    {"NewSectionAtEnd", "[Andere]\nX=1\n\n", "Einstellung", "Auswahl", "0",
     "[Andere]\nX=1\n\n[Einstellung]\nAuswahl=0\n"},
    {"NewSectionAfterMissingBreak", "[Andere]\nX=1", "Einstellung", "Auswahl", "0",
     "[Andere]\nX=1\n[Einstellung]\nAuswahl=0\n"},
    {"CrLfReplace", "[Einstellung]\r\nAuswahl=1\r\nGroesse=1x1\r\n", "Einstellung", "Auswahl", "0",
     "[Einstellung]\r\nAuswahl=0\r\nGroesse=1x1\r\n"},
    {"CrLfNewKey", "[Einstellung]\r\nAuswahl=1\r\n\r\n[Andere]\r\n", "Einstellung", "Groesse",
     "769x713", "[Einstellung]\r\nAuswahl=1\r\nGroesse=769x713\r\n\r\n[Andere]\r\n"},
    {"CrLfNewSection", "[Andere]\r\nX=1", "Einstellung", "Auswahl", "0",
     "[Andere]\r\nX=1\r\n[Einstellung]\r\nAuswahl=0\r\n"},
    // Catches a new key glued onto a last line that ends in a carriage return alone, which
    // changes that line's value and cannot be read back.
    {"NewKeyAfterALastLineEndingInACarriageReturn", "[Einstellung]\r\nAuswahl=1\r", "Einstellung",
     "Groesse", "769x713", "[Einstellung]\r\nAuswahl=1\r\nGroesse=769x713\r\n",
     Setting{"Einstellung", "Auswahl", "1"}},
    // Catches the carriage return that ends the file doubled, or left without its line feed,
    // before a new section.
    {"NewSectionAfterALastLineEndingInACarriageReturn", "[Andere]\r\nWert=1\r", "Einstellung",
     "Auswahl", "0", "[Andere]\r\nWert=1\r\n[Einstellung]\r\nAuswahl=0\r\n",
     Setting{"Andere", "Wert", "1"}},
    {"MatchIgnoringCaseKeepsSpelling", "[einstellung]\nAUSWAHL=1\n", "Einstellung", "Auswahl", "0",
     "[einstellung]\nAUSWAHL=0\n"},
    {"DuplicateKeyOnlyFirstReplaced", "[Einstellung]\nAuswahl=1\nAuswahl=2\n", "Einstellung",
     "Auswahl", "0", "[Einstellung]\nAuswahl=0\nAuswahl=2\n"},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[Einstellung]\nAuswahl=1\n", "Einstellung", "Auswahl", "0",
     "\xEF\xBB\xBF[Einstellung]\nAuswahl=0\n"},
    {"ValueWithOuterBlanksQuoted", "[Einstellung]\n", "Einstellung", "Groesse", " 1x1 ",
     "[Einstellung]\nGroesse=\" 1x1 \"\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWrite, testing::ValuesIn(writeCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Each value is written, read back, then overwritten with value + "!", so values that look like
// comments, sections, quotes or separators are tested both as new lines and as lines being
// replaced.
class ProfileRoundTrip : public testing::TestWithParam<std::string>
{};

TEST_P(ProfileRoundTrip, readsBackWhatWasWritten)
{
    const std::string &value = GetParam();
    TemporaryFolder folder;
    // [Andere] also holds a Groesse key, so the write must add the key to [Einstellung] and leave
    // the other section's key alone.
    writeText(folder.file(), "[Einstellung]\nAuswahl=1\n\n[Andere]\nGroesse=5x5\n");

    ASSERT_TRUE(
        platform::WritePrivateProfileString("Einstellung", "Groesse", value, folder.file()));
    EXPECT_EQ(platform::GetPrivateProfileString("Einstellung", "Groesse", folder.file()), value);
    EXPECT_EQ(platform::GetPrivateProfileString("Einstellung", "Auswahl", folder.file()), "1");
    EXPECT_EQ(platform::GetPrivateProfileString("Andere", "Groesse", folder.file()), "5x5");

    // This time the key exists, so the existing line is replaced; e.g. "  aussen  " becomes "
    // aussen  !", which still has outer blanks that must survive the read.
    ASSERT_TRUE(
        platform::WritePrivateProfileString("Einstellung", "Groesse", value + "!", folder.file()));
    EXPECT_EQ(platform::GetPrivateProfileString("Einstellung", "Groesse", folder.file()),
              value + "!");
}

// Covers an empty value, a lone '=', leading ';' and '#', a bracketed value, outer blanks, both
// kinds of quotes, a single quote character, and a byte outside ASCII.
INSTANTIATE_TEST_SUITE_P(Values, ProfileRoundTrip,
                         testing::Values("769x713", "-1", "", "mit Leerzeichen", "a=b", "=", "a;b",
                                         "; vorne", "# vorne", "[x]", "  aussen  ", "\"zitiert\"",
                                         "'x'", "\"", "\xC4nderung"));

// A section, key and value that the writer must refuse.
struct RejectedCase
{
    const char *name;
    std::string section;
    std::string key;
    std::string value;
};

void PrintTo(const RejectedCase &rejectedCase, std::ostream *out)
{
    *out << rejectedCase.name;
}

class ProfileRejectedWrite : public testing::TestWithParam<RejectedCase>
{};

// Such names or values could not be read back, or would break the file's lines.
TEST_P(ProfileRejectedWrite, failsAndLeavesTheFile)
{
    const RejectedCase &rejectedCase = GetParam();
    TemporaryFolder folder;
    const std::string before = "[Einstellung]\nAuswahl=1\n";
    writeText(folder.file(), before);

    EXPECT_FALSE(platform::WritePrivateProfileString(rejectedCase.section, rejectedCase.key,
                                                     rejectedCase.value, folder.file()));
    // The file must keep its exact bytes and the folder must gain no entry, so a rejected write
    // may not even start a replacement.
    EXPECT_EQ(readText(folder.file()), before);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{FileName});
}

// Rejected are an empty section or key, a line break or carriage return in a key or value, '=' or
// a leading ';' in a key, blanks around a key, and ']' in a section name: on reading back, each
// would parse as a different line or name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRejectedWrite,
    testing::Values(RejectedCase{"EmptySection", "", "Auswahl", "0"},
                    RejectedCase{"EmptyKey", "Einstellung", "", "0"},
                    RejectedCase{"LineBreakInValue", "Einstellung", "Auswahl", "0\n[X]"},
                    RejectedCase{"CarriageReturnInValue", "Einstellung", "Auswahl", "0\r"},
                    RejectedCase{"LineBreakInKey", "Einstellung", "Aus\nwahl", "0"},
                    RejectedCase{"EqualsInKey", "Einstellung", "Aus=wahl", "0"},
                    RejectedCase{"CommentKey", "Einstellung", ";Auswahl", "0"},
                    RejectedCase{"BlankAroundKey", "Einstellung", " Auswahl", "0"},
                    RejectedCase{"BracketInSection", "Ein]stellung", "Auswahl", "0"}),
    [](const auto &info) { return std::string(info.param.name); });

// How the write is made to fail.
enum class Obstacle {
    // The file's write bits are removed.
    ReadOnlyFile,
    // The process's file-size limit cuts the new content short.
    FileSizeLimit,
    // The file's folder does not exist.
    MissingFolder,
    // A folder stands where the file would be.
    FolderInPlaceOfTheFile,
    // A file name far longer than a filesystem allows.
    OverlongPath,
    // The file is around 100 MB, well beyond a settings file.
    HugeFile,
};

// One failure case: the obstacle, the key and value the write tries, and what the key reads.
struct FailureCase
{
    const char *name;
    Obstacle obstacle;
    std::string key;
    std::string value;
    // What the key reads before and after the failed write.
    std::string reads;
};

void PrintTo(const FailureCase &failureCase, std::ostream *out)
{
    *out << failureCase.name;
}

// Calls write with the size of any file written capped at limit bytes, and gives its result.
bool withFileSizeLimit(rlim_t limit, const std::function<bool()> &write)
{
    // The previous limits are saved so that both can be restored after the write.
    rlimit previousLimit{};
    if (::getrlimit(RLIMIT_FSIZE, &previousLimit) != 0)
        throw std::runtime_error("cannot read the file-size limit");
    rlimit smallLimit = previousLimit;
    // Only the soft limit is lowered; the hard limit stays, so the soft one can be raised back
    // without privileges.
    smallLimit.rlim_cur = limit;
    // With SIGXFSZ ignored, writing past the limit makes the write call fail with EFBIG instead of
    // ending the test process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &smallLimit) != 0)
        throw std::runtime_error("cannot set the file-size limit");
    const bool written = write();
    ::setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
    return written;
}

class ProfileFailure : public testing::TestWithParam<FailureCase>
{};

// A write that cannot be made reports failure and leaves the file, its kind, its permissions
// and the folder around it as they were.
TEST_P(ProfileFailure, failsAndLeavesEverythingAsItWas)
{
    const FailureCase &failureCase = GetParam();
    TemporaryFolder folder;
    // Not const: MissingFolder and OverlongPath point the write somewhere else inside the folder.
    std::string file = folder.file();
    const std::string settings = "[Einstellung]\nAuswahl=1\n";
    switch (failureCase.obstacle) {
    case Obstacle::ReadOnlyFile:
        writeText(file, settings);
        // Leaves 0440, with no write bit for anyone; the superuser could still open it for
        // writing, which is why the row below runs for every user.
        fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
        break;
    case Obstacle::FileSizeLimit:
        writeText(file, settings);
        break;
    case Obstacle::MissingFolder:
        // The subfolder "fehlt" is never created.
        file = (fs::path(folder.path()) / "fehlt" / FileName).string();
        break;
    case Obstacle::FolderInPlaceOfTheFile:
        fs::create_directory(file);
        break;
    case Obstacle::OverlongPath:
        // A 5000-character name is far above the 255-byte name limit of common Linux filesystems.
        file = (fs::path(folder.path()) / (std::string(5000, 'a') + ".ini")).string();
        break;
    case Obstacle::HugeFile:
        // Adds 100,000,000 line feeds after the settings.
        writeText(file, settings + std::string(100'000'000, '\n'));
        break;
    }
    std::error_code error; // a path too long has no status
    // The error_code overload reports failure through error instead of throwing, and the status
    // then has no regular type.
    const fs::file_status status = fs::status(file, error);
    const bool regular = fs::is_regular_file(status);
    // Content is read only from a regular file; a folder or a missing path has nothing to compare.
    const std::string before = regular ? readText(file) : std::string();
    const std::vector<std::string> entries = folder.entries();
    // The read before the write records the starting state: ReadOnlyFile reads "1", and HugeFile
    // reads "" because such a file is not read at all.
    EXPECT_EQ(platform::GetPrivateProfileString("Einstellung", failureCase.key, file),
              failureCase.reads);

    const auto write = [&] {
        return platform::WritePrivateProfileString("Einstellung", failureCase.key,
                                                   failureCase.value, file);
    };
    // The 64-byte cap is above the 24-byte settings text but far below the 4096-byte value, so the
    // new content cannot be written in full.
    EXPECT_FALSE(failureCase.obstacle == Obstacle::FileSizeLimit ? withFileSizeLimit(64, write)
                                                                 : write());
    EXPECT_EQ(platform::GetPrivateProfileString("Einstellung", failureCase.key, file),
              failureCase.reads);
    // The path's type must not change: a folder stays a folder, and a missing file stays missing.
    EXPECT_EQ(fs::status(file, error).type(), status.type());
    if (regular) {
        // The permission bits are compared with the masked ones read before the write.
        EXPECT_EQ(permissionsOf(file), status.permissions() & fs::perms::mask);
        EXPECT_EQ(fs::file_size(file), before.size());
        // EXPECT_TRUE on == keeps a failure from printing both 100 MB strings.
        EXPECT_TRUE(readText(file) == before) << "the file's content changed";
    }
    // No temporary file may be left beside the file, and nothing may be created.
    EXPECT_EQ(folder.entries(), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileFailure,
    testing::Values(
        // Catches a rights check that lets the superuser, who may write any file, replace a
        // file without write bits: the row runs for every user.
        FailureCase{"ReadOnlyFile", Obstacle::ReadOnlyFile, "Auswahl", "0", "1"},
        // The file-size limit makes the write of the new content fail half-way.
        FailureCase{"WriteCutShort", Obstacle::FileSizeLimit, "Groesse", std::string(4096, 'x'),
                    ""},
        FailureCase{"MissingFolder", Obstacle::MissingFolder, "Auswahl", "0", ""},
        FailureCase{"FolderInPlaceOfTheFile", Obstacle::FolderInPlaceOfTheFile, "Auswahl", "0", ""},
        FailureCase{"OverlongPath", Obstacle::OverlongPath, "Auswahl", "0", ""},
        // A settings file holds two keys. One far larger is no settings file of this program: it
        // is neither read nor written, so that reading it cannot exhaust the memory.
        FailureCase{"HugeFile", Obstacle::HugeFile, "Auswahl", "0", ""}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProfileFile, replacingKeepsPermissionBits)
{
    TemporaryFolder folder;
    writeText(folder.file(), "[Einstellung]\nAuswahl=1\n");
    // 0640, different from what a new file would get, so keeping it shows that the mode was
    // carried over.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
    fs::permissions(folder.file(), mode);

    ASSERT_TRUE(platform::WritePrivateProfileString("Einstellung", "Auswahl", "0", folder.file()));
    EXPECT_EQ(permissionsOf(folder.file()), mode);
}

TEST(ProfileFile, newFileFollowsTheUmask)
{
    TemporaryFolder folder;
    // Umask 027 removes group write and all bits for others; the previous mask is restored right
    // after the call so that other tests are unaffected.
    const mode_t previous = ::umask(027);
    const bool written =
        platform::WritePrivateProfileString("Einstellung", "Auswahl", "0", folder.file());
    ::umask(previous);

    ASSERT_TRUE(written);
    // 0640, which is what umask 027 leaves of read and write for everyone (0666 & ~027).
    EXPECT_EQ(permissionsOf(folder.file()),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// The program run once as root in a user's folder must not take the user's file away from them.
TEST(ProfileFile, replacingKeepsOwnerGroupAndMode)
{
    // Only the superuser can hand the file to another user and still write it.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only the superuser can write another user's file";
    TemporaryFolder folder;
    writeText(folder.file(), "[Einstellung]\nAuswahl=1\n");
    // The file belongs to Someone and has mode 0640, but is written by the superuser.
    ASSERT_EQ(::chown(folder.file().c_str(), Someone, Someone), 0);
    ASSERT_EQ(::chmod(folder.file().c_str(), 0640), 0);

    ASSERT_TRUE(platform::WritePrivateProfileString("Einstellung", "Auswahl", "0", folder.file()));
    EXPECT_EQ(readText(folder.file()), "[Einstellung]\nAuswahl=0\n");
    // The extra parentheses keep the braces' comma from splitting the macro's arguments.
    EXPECT_EQ(ownerOf(folder.file()), (Owner{Someone, Someone}));
    EXPECT_EQ(permissionsOf(folder.file()),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A replacement would leave no second name either, so this shows only that nothing was left
    // behind.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{FileName});
}

// A file that others may write but that belongs to someone else: a replacement could not be
// given back to its owner, so the file is written where it is.
TEST(ProfileFile, sharedFileOfAnotherUserKeepsItsOwner)
{
    TemporaryFolder folder;
    writeText(folder.file(), "[Einstellung]\nAuswahl=1\n");
    // The folder open to all would let SomeoneElse create a replacement there, but it would belong
    // to SomeoneElse; chown fails unless the test runs as the superuser.
    if (::chown(folder.file().c_str(), Someone, Someone) != 0 ||
        ::chmod(folder.file().c_str(), 0666) != 0 || ::chmod(folder.path().c_str(), 0777) != 0)
        GTEST_SKIP() << "only the superuser can set up another user's file";

    // 0 means the child became SomeoneElse and the write reported success.
    ASSERT_EQ(writeAs(SomeoneElse, folder.file(), "0"), 0);
    EXPECT_EQ(readText(folder.file()), "[Einstellung]\nAuswahl=0\n");
    EXPECT_EQ(ownerOf(folder.file()), (Owner{Someone, Someone}));
    // The mode stays 0666; it is not narrowed by the writer's umask.
    EXPECT_EQ(permissionsOf(folder.file()), fs::perms(0666));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{FileName});
}

// The temporary file of the replacement cannot be made in a folder the user may not write; the
// user's own writable file there is written in place.
TEST(ProfileFile, unwritableFolderWritesTheFileInPlace)
{
    TemporaryFolder folder;
    writeText(folder.file(), "[Einstellung]\nAuswahl=1\nGroesse=769x713\n");
    // The folder stays the test runner's with mode 0755, so Someone owns the file but cannot
    // create anything beside it.
    if (::chown(folder.file().c_str(), Someone, Someone) != 0 ||
        ::chmod(folder.path().c_str(), 0755) != 0)
        GTEST_SKIP() << "only the superuser can set up another user's file";

    // Succeeds only by writing into the existing file.
    ASSERT_EQ(writeAs(Someone, folder.file(), "0"), 0);
    EXPECT_EQ(readText(folder.file()), "[Einstellung]\nAuswahl=0\nGroesse=769x713\n");
    EXPECT_EQ(ownerOf(folder.file()), (Owner{Someone, Someone}));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{FileName});

    // Shorter content leaves nothing of the longer one behind.
    ASSERT_EQ(runAs(Someone, Someone,
                    [&] {
                        return platform::WritePrivateProfileString("Einstellung", "Groesse", "1x1",
                                                                   folder.file())
                                   ? 0
                                   : 1;
                    }),
              0);
    EXPECT_EQ(readText(folder.file()), "[Einstellung]\nAuswahl=0\nGroesse=1x1\n");

    // Without the file there is nothing to write in place.
    fs::remove(folder.file());
    // 1 means the child became Someone but the write reported failure; no file may appear.
    EXPECT_EQ(writeAs(Someone, folder.file(), "0"), 1);
    EXPECT_TRUE(folder.entries().empty());
}

TEST(ProfileFile, unwritableFolderAndFileStayAsTheyAre)
{
    TemporaryFolder folder;
    const std::string before = "[Einstellung]\nAuswahl=1\n";
    writeText(folder.file(), before);
    // Someone owns the file but it is read-only, and the folder is not Someone's to write, so
    // there is no way to write.
    if (::chown(folder.file().c_str(), Someone, Someone) != 0 ||
        ::chmod(folder.file().c_str(), 0444) != 0 || ::chmod(folder.path().c_str(), 0755) != 0)
        GTEST_SKIP() << "only the superuser can set up another user's file";

    // 1 means the write reported failure rather than the child failing to become Someone.
    EXPECT_EQ(writeAs(Someone, folder.file(), "0"), 1);
    EXPECT_EQ(readText(folder.file()), before);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{FileName});
}

// As the kernel's protected-symlinks rule does in shared folders: a link that someone else made
// is not followed, so that no one can make another user write where that user did not mean to.
TEST(ProfileFile, linkOfAnotherUserIsNotFollowed)
{
    TemporaryFolder folder;
    const std::string target = (fs::path(folder.path()) / "ziel.ini").string();
    const std::string before = "[Einstellung]\nAuswahl=1\n";
    writeText(target, before);
    // The link's relative target is resolved against the link's own folder.
    fs::create_symlink("ziel.ini", folder.file());
    const std::string ownLink = (fs::path(folder.path()) / "eigen.ini").string();
    // eigen.ini belongs to the test runner and leads through Lotsmar.ini, which is Someone's, to
    // ziel.ini.
    fs::create_symlink(FileName, ownLink);
    // lchown changes the owner of the link itself, not of ziel.ini.
    if (::lchown(folder.file().c_str(), Someone, Someone) != 0)
        GTEST_SKIP() << "only the superuser can make a link of another user";

    // Directly, and at the end of a chain that starts with one's own link.
    EXPECT_FALSE(platform::WritePrivateProfileString("Einstellung", "Auswahl", "0", folder.file()));
    // Starting from one's own link does not help: the chain still passes through Someone's link.
    EXPECT_FALSE(platform::WritePrivateProfileString("Einstellung", "Auswahl", "0", ownLink));
    EXPECT_EQ(readText(target), before);
    // The failed write must not replace the link with a regular file either.
    EXPECT_TRUE(fs::is_symlink(folder.file()));
    // The sort is by bytes, and 'L' sorts before the lowercase letters, so FileName comes first.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{FileName, "eigen.ini", "ziel.ini"}));

    // Its owner follows it.
    ASSERT_EQ(::chown(target.c_str(), Someone, Someone), 0);
    ASSERT_EQ(::chmod(folder.path().c_str(), 0777), 0);
    // As the link's owner, Someone's write follows it and succeeds.
    EXPECT_EQ(writeAs(Someone, folder.file(), "0"), 0);
    EXPECT_EQ(readText(target), "[Einstellung]\nAuswahl=0\n");
}

TEST(ProfileFile, linkKeepsPointingAtTheUpdatedFile)
{
    TemporaryFolder folder;
    const std::string target = (fs::path(folder.path()) / "echt.ini").string();
    writeText(target, "[Einstellung]\nAuswahl=1\n");
    fs::create_symlink("echt.ini", folder.file());

    ASSERT_TRUE(platform::WritePrivateProfileString("Einstellung", "Auswahl", "0", folder.file()));
    // The link must not have been replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(folder.file()));
    // The new content reached the file the link points to.
    EXPECT_EQ(readText(target), "[Einstellung]\nAuswahl=0\n");
    // No temporary file is left next to the target or the link.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{FileName, "echt.ini"}));
}

} // namespace
