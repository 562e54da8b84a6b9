/*
 * Parameterized tests drive SignLibrary's folder handling against real temporary folders.
 * baseDirFrom and determineBaseDir yield a base ending in one separator. CheckGroupFolders joins
 * that base with two fixed group paths and reports the first that is not a folder.
 * findFurtherGroups lists the other folders under Bilder that hold a text.txt. SelectGroup maps an
 * index onto those folders, and FindPictureFiles lists one folder's files by extension in a
 * case-ignoring name order. Each test sets BaseDir or the group directories itself, so only
 * DetermineBaseDir touches shared state, the working directory, which it restores.
 */
#include "signlib/signlibrary.h"

#include "support/rowname.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using signlib::SignLibrary;
using testsupport::rowName;
using testsupport::TempDir;

// Both group paths lie under Bilder, so findFurtherGroups sees them as entries too and must leave
// them out, as the OnlyTheTwoGroups row checks.
const std::string NewSigns = "Bilder/Neue Verkehrszeichen seit 2020";
const std::string DangerSigns = "Bilder/Allgemeine und Besondere Gefahrzeichen";

// Expected text for a missing group folder: the folder gets a trailing slash and the text uses
// CRLF breaks and tabs, all of which CheckGroupFolders must match byte for byte.
std::string FolderMessage(const std::string &dir)
{
    return "Verzeichnis: " + dir + "/\r\nist nicht vorhanden!\r\n\t\tDas Programm wird beendet.";
}

// BaseDir

struct BaseDirRow
{
    std::string name;
    std::string workingDirectory;
    std::string baseDir;
};

class BaseDirFrom : public ::testing::TestWithParam<BaseDirRow>
{};

// The separator is appended only when missing: "/home/u" becomes "/home/u/", while "/" and
// "/home/u/" stay as they are and blanks inside the path are kept.
TEST_P(BaseDirFrom, EndsInOneSeparator)
{
    EXPECT_EQ(SignLibrary::baseDirFrom(GetParam().workingDirectory), GetParam().baseDir);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BaseDirFrom,
    ::testing::Values(BaseDirRow{"Folder", "/home/u", "/home/u/"}, BaseDirRow{"Root", "/", "/"},
                      BaseDirRow{"AlreadyTerminated", "/home/u/", "/home/u/"},
                      BaseDirRow{"Blanks", "/srv/Lotsmar Daten", "/srv/Lotsmar Daten/"}),
    rowName<BaseDirRow>);

// determineBaseDir reads the process working directory, so the test enters the temporary folder
// and switches back before asserting, letting later tests run where they started.
TEST(DetermineBaseDir, TakesTheWorkingDirectory)
{
    const TempDir folder;
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder.path());
    SignLibrary library;
    library.determineBaseDir();
    std::filesystem::current_path(previous);
    EXPECT_EQ(library.BaseDir, folder.path() + "/");
}

// CheckGroupFolders

enum class Entry { Folder, File, Missing, WrongCase };

struct GroupFoldersRow
{
    std::string name;
    Entry newSigns;
    Entry dangerSigns;
    // Which folder the message names: "" for none.
    std::string reported;
};

class CheckGroupFolders : public ::testing::TestWithParam<GroupFoldersRow>
{};

// WrongCase lower-cases the whole relative path, including "Bilder", so it creates a separate
// lower-case tree and leaves the exact-case path absent on a case-sensitive file system.
void Make(const TempDir &root, const std::string &relative, Entry entry)
{
    switch (entry) {
    case Entry::Folder:
        root.makeFolder(relative);
        break;
    case Entry::File:
        root.writeFile(relative, "");
        break;
    case Entry::WrongCase: {
        std::string lowered = relative;
        // tolower needs values representable as unsigned char, hence the cast before each byte is
        // passed.
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        root.makeFolder(lowered);
        break;
    }
    // Nothing is created, so only the parent Bilder folder exists.
    case Entry::Missing:
        break;
    }
}

TEST_P(CheckGroupFolders, ReportsTheFirstMissingFolder)
{
    const GroupFoldersRow &row = GetParam();
    const TempDir root;
    // Bilder is created first so that a Missing row lacks only the group folder itself, not its
    // parent.
    root.makeFolder("Bilder");
    Make(root, NewSigns, row.newSigns);
    Make(root, DangerSigns, row.dangerSigns);

    SignLibrary library;
    // BaseDir carries the trailing separator that determineBaseDir would give it.
    library.BaseDir = root.path() + "/";
    const std::string message = library.CheckGroupFolders();

    // Both directory fields must be set whichever folder is missing, so every row checks them.
    EXPECT_EQ(library.NewSignsDir, root.path() + "/" + NewSigns);
    EXPECT_EQ(library.DangerSignsDir, root.path() + "/" + DangerSigns);
    // Built for every row but used only when the row names a folder.
    const std::string reported = root.path() + "/" + row.reported;
    EXPECT_EQ(message, row.reported.empty() ? "" : FolderMessage(reported));
}

// BothMissingReportsNewOnly shows NewSigns is checked first and the check stops at the first
// failure; a plain file counts as missing, and a folder differing only in letter case does not
// count as present.
INSTANTIATE_TEST_SUITE_P(
    Rows, CheckGroupFolders,
    ::testing::Values(
        GroupFoldersRow{"BothPresent", Entry::Folder, Entry::Folder, ""},
        GroupFoldersRow{"NewMissing", Entry::Missing, Entry::Folder, NewSigns},
        GroupFoldersRow{"DangerMissing", Entry::Folder, Entry::Missing, DangerSigns},
        GroupFoldersRow{"BothMissingReportsNewOnly", Entry::Missing, Entry::Missing, NewSigns},
        GroupFoldersRow{"NewIsAFile", Entry::File, Entry::Folder, NewSigns},
        GroupFoldersRow{"DangerIsAFile", Entry::Folder, Entry::File, DangerSigns},
        GroupFoldersRow{"DangerInOtherLetterCase", Entry::Folder, Entry::WrongCase, DangerSigns}),
    rowName<GroupFoldersRow>);

// FindFurtherGroups

enum class GroupEntry {
    WithCatalogue,
    WithoutCatalogue,   // a folder holding pictures only
    CatalogueIsAFolder, // "text.txt" is a folder
    File,               // a file named like a group
    LinkToGroup,        // a link to a folder with a catalogue elsewhere
    DanglingLink,
};

// Each entry is created under Bilder by name and kind; groups is the exact expected FurtherGroups,
// order included.
struct FurtherGroupsRow
{
    std::string name;
    std::vector<std::pair<std::string, GroupEntry>> entries;
    std::vector<std::string> groups;
};

class FindFurtherGroups : public ::testing::TestWithParam<FurtherGroupsRow>
{};

TEST_P(FindFurtherGroups, TakesFoldersWithACatalogueInNameOrder)
{
    const TempDir root;
    // The two fixed groups get a catalogue so that they would qualify if they were not left out by
    // path.
    for (const std::string &group : {NewSigns, DangerSigns})
        root.writeFile(group + "/text.txt", "101\tEins\r\n");
    // Link target outside Bilder, holding a catalogue, so a link to it qualifies only by following
    // the link.
    root.writeFile("elsewhere/text.txt", "");
    for (const auto &[name, kind] : GetParam().entries) {
        const std::string relative = "Bilder/" + name;
        switch (kind) {
        case GroupEntry::WithCatalogue:
            root.writeFile(relative + "/text.txt", "");
            break;
        case GroupEntry::WithoutCatalogue:
            root.writeFile(relative + "/101.jpg", "");
            break;
        case GroupEntry::CatalogueIsAFolder:
            root.makeFolder(relative + "/text.txt");
            break;
        case GroupEntry::File:
            // A file with catalogue-like content shows that content alone does not make a group.
            root.writeFile(relative, "101\tEins\r\n");
            break;
        case GroupEntry::LinkToGroup:
            std::filesystem::create_directory_symlink(root.path() + "/elsewhere",
                                                      root.path() + "/" + relative);
            break;
        case GroupEntry::DanglingLink:
            std::filesystem::create_directory_symlink(root.path() + "/missing",
                                                      root.path() + "/" + relative);
            break;
        }
    }

    SignLibrary library;
    library.BaseDir = root.path() + "/";
    // A stale entry that must vanish, so findFurtherGroups has to replace the list rather than
    // append to it.
    library.FurtherGroups = {"from before"};
    library.findFurtherGroups();
    EXPECT_EQ(library.FurtherGroups, GetParam().groups);
}

// Rows fix the rules: names sort case-ignoring, so "zebra" goes before "_eigene" because
// underscore follows the capitals, and the multi-byte name goes last; names starting with a dot
// are skipped; a folder needs a text.txt that is a file; a link counts only if it reaches such a
// folder.
INSTANTIATE_TEST_SUITE_P(
    Rows, FindFurtherGroups,
    ::testing::Values(FurtherGroupsRow{"OnlyTheTwoGroups", {}, {}},
                      FurtherGroupsRow{"InNameOrder",
                                       {{"Vorschriftzeichen", GroupEntry::WithCatalogue},
                                        {"Richtzeichen", GroupEntry::WithCatalogue},
                                        {"Zusatzzeichen", GroupEntry::WithCatalogue},
                                        {"Verkehrseinrichtungen", GroupEntry::WithCatalogue}},
                                       {"Richtzeichen", "Verkehrseinrichtungen",
                                        "Vorschriftzeichen", "Zusatzzeichen"}},
                      FurtherGroupsRow{"LetterCaseIgnored",
                                       {{"zebra", GroupEntry::WithCatalogue},
                                        {"\xC3\x84pfel", GroupEntry::WithCatalogue}, // Äpfel
                                        {"Apfel", GroupEntry::WithCatalogue},
                                        {"_eigene", GroupEntry::WithCatalogue}},
                                       {"Apfel", "zebra", "_eigene", "\xC3\x84pfel"}},
                      FurtherGroupsRow{"DotFoldersAreNoGroups",
                                       {{".versteckt", GroupEntry::WithCatalogue},
                                        {"..alt", GroupEntry::WithCatalogue},
                                        {"Sichtbar", GroupEntry::WithCatalogue}},
                                       {"Sichtbar"}},
                      FurtherGroupsRow{"FoldersWithoutCatalogue",
                                       {{"Entwurf", GroupEntry::WithoutCatalogue},
                                        {"Verzeichnis", GroupEntry::CatalogueIsAFolder}},
                                       {}},
                      FurtherGroupsRow{
                          "FileNamedLikeAFolder", {{"Richtzeichen", GroupEntry::File}}, {}},
                      FurtherGroupsRow{"LinkToAFolderIsAGroup",
                                       {{"Verlinkt", GroupEntry::LinkToGroup},
                                        {"Ins Leere", GroupEntry::DanglingLink}},
                                       {"Verlinkt"}}),
    rowName<FurtherGroupsRow>);

// Without a Bilder folder the list ends up empty, and the call must not fail.
TEST(FindFurtherGroupsWithoutLibrary, FindsNone)
{
    const TempDir root;
    SignLibrary library;
    library.BaseDir = root.path() + "/";
    library.findFurtherGroups();
    EXPECT_TRUE(library.FurtherGroups.empty());
}

// SelectGroup

struct SelectGroupRow
{
    std::string name;
    std::vector<std::string> furtherGroups;
    // Applied to SelectGroup one after another, so later indices see the result of earlier ones.
    std::vector<int> indices;
    // "danger", "new", a further group's folder name, or "" for the expected CurrentGroupDir.
    std::string expected;
};

class SelectGroup : public ::testing::TestWithParam<SelectGroupRow>
{};

// Index 0 selects DangerSignsDir, 1 NewSignsDir and 2 + i the folder BaseDir + "Bilder/" +
// FurtherGroups[i]; any other index leaves CurrentGroupDir as it was.
TEST_P(SelectGroup, MapsIndexToFolder)
{
    SignLibrary library;
    library.BaseDir = "/lib/";
    library.DangerSignsDir = "/lib/Bilder/Allgemeine und Besondere Gefahrzeichen";
    library.NewSignsDir = "/lib/Bilder/Neue Verkehrszeichen seit 2020";
    library.FurtherGroups = GetParam().furtherGroups;
    for (int index : GetParam().indices)
        library.SelectGroup(index);
    const std::string &expected = GetParam().expected;
    // Maps the row's expected keyword to a full path, with "" meaning CurrentGroupDir was never
    // set.
    EXPECT_EQ(library.CurrentGroupDir, expected == "danger" ? library.DangerSignsDir
                                       : expected == "new"  ? library.NewSignsDir
                                       : expected.empty()   ? std::string()
                                                            : "/lib/Bilder/" + expected);
}

const std::vector<std::string> TwoFurther = {"Richtzeichen", "Zusatzzeichen"};

// With two further groups, index 3 gives FurtherGroups[1], "Zusatzzeichen", and 4 lies beyond the
// list, so BeyondTheLastKeeps ends on the folder chosen by 3; with none, -1 and 2 leave the field
// empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, SelectGroup,
    ::testing::Values(SelectGroupRow{"Zero", {}, {0}, "danger"},
                      SelectGroupRow{"One", {}, {1}, "new"},
                      SelectGroupRow{"NoneSelectedStaysEmpty", {}, {-1}, ""},
                      SelectGroupRow{"TwoStaysEmpty", {}, {2}, ""},
                      SelectGroupRow{"NoneSelectedKeeps", {}, {1, -1}, "new"},
                      SelectGroupRow{"TwoKeeps", {}, {0, 2}, "danger"},
                      SelectGroupRow{"Switch", {}, {1, 0}, "danger"},
                      SelectGroupRow{"FirstFurther", TwoFurther, {2}, "Richtzeichen"},
                      SelectGroupRow{"LastFurther", TwoFurther, {0, 3}, "Zusatzzeichen"},
                      SelectGroupRow{"BeyondTheLastKeeps", TwoFurther, {3, 4}, "Zusatzzeichen"},
                      SelectGroupRow{"BackToTheFirst", TwoFurther, {2, 0}, "danger"},
                      SelectGroupRow{"FurtherThenNone", TwoFurther, {2, -1}, "Richtzeichen"}),
    rowName<SelectGroupRow>);

// FindPictureFiles

enum class Kind { File, Folder, LinkToFile, LinkToFolder };

struct ListingEntry
{
    std::string fileName;
    Kind kind;
};

// Every kind of entry a group folder may hold.
const std::vector<ListingEntry> GroupEntries = {
    {"101.jpg", Kind::File},        {"102.JPG", Kind::File},         {"103.Jpg", Kind::File},
    {"104.jp", Kind::File},         {"105.j", Kind::File},           {"106.jpeg", Kind::File},
    {"text.txt", Kind::File},       {"readme", Kind::File},          {"107.jpg.bak", Kind::File},
    {"archiv.alt.jpg", Kind::File}, {"108.jpg", Kind::Folder},       {"x.", Kind::File},
    {".jpg", Kind::File},           {"109.jpg", Kind::LinkToFolder}, {"110.jpg", Kind::LinkToFile},
    {"111.\xC4.JPG", Kind::File},
};

// Fills a folder with every GroupEntries entry; both links point into "elsewhere", outside the
// listed folder, and the file link reaches a real file.
void MakeEntries(const TempDir &root, const std::string &relative)
{
    // The path makeFolder returns serves as the link location, while writeFile and makeFolder take
    // paths relative to the root.
    const std::string dir = root.makeFolder(relative);
    root.makeFolder("elsewhere");
    const std::string target = root.writeFile("elsewhere/target.jpg", "");
    for (const ListingEntry &entry : GroupEntries) {
        const std::string path = dir + "/" + entry.fileName;
        switch (entry.kind) {
        case Kind::File:
            root.writeFile(relative + "/" + entry.fileName, "");
            break;
        case Kind::Folder:
            root.makeFolder(relative + "/" + entry.fileName);
            break;
        case Kind::LinkToFile:
            std::filesystem::create_symlink(target, path);
            break;
        case Kind::LinkToFolder:
            std::filesystem::create_directory_symlink(root.path() + "/elsewhere", path);
            break;
        }
    }
}

struct PictureFilesRow
{
    std::string name;
    // The extension FindPictureFiles accepts; taken lists the expected file names in list order.
    std::string acceptText;
    // In the order of the list.
    std::vector<std::string> taken;
};

class FindPictureFiles : public ::testing::TestWithParam<PictureFilesRow>
{};

TEST_P(FindPictureFiles, TakesFilesByExtension)
{
    const TempDir root;
    MakeEntries(root, "group");
    const std::string dir = root.path() + "/group";

    std::vector<std::string> expected;
    for (const std::string &fileName : GetParam().taken)
        expected.push_back(dir + "/" + fileName);

    SignLibrary library;
    // The listing runs with and without a trailing separator, and both must join names with
    // exactly one slash to give the same list.
    EXPECT_TRUE(library.FindPictureFiles(dir, GetParam().acceptText));
    const std::vector<std::string> withoutSeparator = library.PictureFiles;
    EXPECT_TRUE(library.FindPictureFiles(dir + "/", GetParam().acceptText));

    EXPECT_EQ(withoutSeparator, expected);
    EXPECT_EQ(library.PictureFiles, withoutSeparator);
}

// The rows require that the text from a name's last dot to its end be a case-ignoring prefix of
// acceptText: "104.jp" gives ".jp", a prefix of ".jpg", and "x." gives "."; "106.jpeg" and
// "107.jpg.bak" fail, "readme" has no dot, folders and links to folders are skipped, and an empty
// acceptText takes nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, FindPictureFiles,
    ::testing::Values(PictureFilesRow{"Pictures",
                                      ".jpg",
                                      {".jpg", "101.jpg", "102.JPG", "103.Jpg", "104.jp", "105.j",
                                       "110.jpg", "111.\xC4.JPG", "archiv.alt.jpg", "x."}},
                      PictureFilesRow{"OtherAcceptText", ".txt", {"text.txt", "x."}},
                      PictureFilesRow{"EmptyAcceptText", "", {}}),
    rowName<PictureFilesRow>);

// A folder that cannot be listed gives no pictures and says so, whatever was listed before.
TEST(FindPictureFilesFailure, GivesNoPicturesAndSaysSo)
{
    const TempDir root;
    const std::string dir = root.makeFolder("group");
    root.writeFile("group/101.jpg", "");
    const std::string file = root.writeFile("datei", "");

    SignLibrary library;
    // A successful listing fills PictureFiles first, so the failures below must actively clear it.
    ASSERT_TRUE(library.FindPictureFiles(dir, ".jpg"));
    ASSERT_EQ(library.PictureFiles.size(), 1u);
    // A missing path and a plain file both make the call return false and empty the list.
    for (const std::string &unreadable : {root.path() + "/fehlt", file}) {
        EXPECT_FALSE(library.FindPictureFiles(unreadable, ".jpg")) << unreadable;
        EXPECT_TRUE(library.PictureFiles.empty()) << unreadable;
    }
    // Unlike FolderMessage, this text is one line and names the folder without a trailing slash.
    EXPECT_EQ(signlib::unreadableFolderMessage("/home/u/Bilder/Richtzeichen"),
              "Verzeichnis: /home/u/Bilder/Richtzeichen kann nicht gelesen werden.");
}

// Files are created out of order, so that neither creation nor byte order can pass for it.
TEST(FindPictureFilesOrder, ListsByUpperCasedName)
{
    // Upper-cased comparison gives this order: '-' comes before '.', '.' before digits, "a.jp" is
    // a prefix of "A.JPG" after upper-casing, '_' follows the capitals, and multi-byte names come
    // last.
    const std::vector<std::string> inOrder = {
        "101-10.jpg",
        "101-14.jpg",
        "101-51.jpg",
        "101.jpg",
        "1010-68.jpg",
        "102.jpg",
        "a.jp",
        "A.jpg",
        "b.jpg",
        "_x.jpg",
        "\xC3\xA4rger.jpg",      // ärger, after the capitals and the underscore as Ä
        "\xC3\x9F.jpg",          // ß, which has no simple capital
        "\xD0\xB6\xD0\xB0.jpg"}; // жа
    const TempDir root;
    const std::string dir = root.makeFolder("group");
    // A permutation of all 13 indices, each used once.
    for (const std::size_t i : {6, 1, 11, 3, 9, 0, 12, 4, 8, 2, 10, 7, 5})
        root.writeFile("group/" + inOrder[i], "");

    SignLibrary library;
    library.FindPictureFiles(dir, ".jpg");

    std::vector<std::string> names;
    for (const std::string &path : library.PictureFiles)
        names.push_back(path.substr(dir.size() + 1));
    EXPECT_EQ(names, inOrder);
}

TEST(FindPictureFilesCalls, ReplaceTheList)
{
    const TempDir root;
    const std::string full = root.makeFolder("full");
    root.writeFile("full/101.jpg", "");
    root.writeFile("full/102.jpg", "");
    const std::string catalogueOnly = root.makeFolder("catalogueOnly");
    // The folder holds only a catalogue, which ".jpg" does not accept, so the list must come out
    // empty.
    root.writeFile("catalogueOnly/text.txt", "101\tGefahrstelle\n");
    const std::string locked = root.makeFolder("locked");
    root.writeFile("locked/103.jpg", "");
    // Mode 0 makes the folder unlistable for any user but root; it is reset to 0700 at the end so
    // the temporary folder can be removed.
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);

    SignLibrary library;
    library.FindPictureFiles(full, ".jpg");
    ASSERT_EQ(library.PictureFiles,
              (std::vector<std::string>{full + "/101.jpg", full + "/102.jpg"}));

    library.FindPictureFiles(catalogueOnly, ".jpg");
    EXPECT_TRUE(library.PictureFiles.empty());

    // Refilled first so the failing call is seen to empty a non-empty list.
    library.FindPictureFiles(full, ".jpg");
    library.FindPictureFiles(root.path() + "/missing", ".jpg");
    EXPECT_TRUE(library.PictureFiles.empty());

    // Root lists any folder, so only others can see the unlistable one fail.
    if (::geteuid() != 0) {
        // Same refill-then-fail order, now with a folder that exists but cannot be read.
        library.FindPictureFiles(full, ".jpg");
        library.FindPictureFiles(locked, ".jpg");
        EXPECT_TRUE(library.PictureFiles.empty());
    }
    ::chmod(locked.c_str(), 0700);
}

} // namespace
