// Hostile and faulty answer catalogues in the library, met end to end by the window.
#include "hostilewalk.h"

#include "support/jpegfiles.h"
#include "support/utf16.h"

#include <filesystem>
#include <ostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace hostile {
namespace {

// What becomes of the first group's catalogue.
enum class CatalogueFile {
    Kept,
    Of30000Lines,
    Of100000Lines,
    Sparse4GiB,
    BinaryGarbage,
    OneLineOf1000000Bytes,
    OneLineOf10MB,
    WithUtf8Mark,
    InUtf16,
    NamedPipe,
    Folder,
};

struct CatalogueCase
{
    const char *name;
    // Before the start, and while the gallery is shown.
    CatalogueFile before;
    CatalogueFile whileShown;
    Expected expected = {};
};

void PrintTo(const CatalogueCase &row, std::ostream *out)
{
    *out << row.name;
}

// The subject's lines and those of many more signs, some 26 bytes each.
std::string CatalogueOfSigns(int more)
{
    std::string text = "101\tGefahrstelle\r\n102\tKreuzung\r\n";
    for (int i = 0; i < more; ++i)
        text += std::to_string(10'000 + i) + "\tZeichen Nummer " + std::to_string(i) + "\r\n";
    return text;
}

class HostileCatalogue : public HostileWalk, public testing::WithParamInterface<CatalogueCase>
{
protected:
    void Make(CatalogueFile file);
};

void HostileCatalogue::Make(CatalogueFile file)
{
    const std::string catalogue = Catalogue();
    switch (file) {
    case CatalogueFile::Kept:
        break;
    case CatalogueFile::Of30000Lines:
        m_library.writeCatalogue(0, CatalogueOfSigns(30'000));
        break;
    case CatalogueFile::Of100000Lines:
        m_library.writeCatalogue(0, CatalogueOfSigns(100'000));
        break;
    case CatalogueFile::Sparse4GiB:
        ASSERT_EQ(::truncate(catalogue.c_str(), 4LL << 30), 0);
        break;
    case CatalogueFile::BinaryGarbage:
        m_library.writeCatalogue(0, Garbage(64 * 1024, 1, std::string(1, 0)) +
                                        "\r\n102\tKreuzung\r\n" + Garbage(64 * 1024, 2, ""));
        break;
    case CatalogueFile::OneLineOf1000000Bytes:
        m_library.writeCatalogue(0, "102\t" + std::string(999'995, 'x'));
        break;
    case CatalogueFile::OneLineOf10MB:
        m_library.writeCatalogue(0, "102\t" + std::string(10'000'000, 'x'));
        break;
    case CatalogueFile::WithUtf8Mark:
        m_library.writeCatalogue(0, "\xEF\xBB\xBF"
                                    "102\tKreuzung\r\n101\tGefahrstelle\r\n");
        break;
    case CatalogueFile::InUtf16:
        m_library.writeCatalogue(
            0, testsupport::utf16WithMark(u"102\tKreuzung\r\n101\tGef\u00E4hrliche Stelle\r\n"));
        break;
    case CatalogueFile::NamedPipe:
        fs::remove(catalogue);
        ASSERT_EQ(::mkfifo(catalogue.c_str(), 0644), 0);
        break;
    case CatalogueFile::Folder:
        fs::remove(catalogue);
        fs::create_directory(catalogue);
        break;
    }
}

TEST_P(HostileCatalogue, WindowKeepsWorkingAndLosesNothing)
{
    const CatalogueCase &row = GetParam();
    Make(row.before);
    Walk(row.expected, Catalogue(), [this, &row] { Make(row.whileShown); });
}

const std::string TooLarge =
    "Datei <path> ist zu groß: ein Antwortkatalog darf höchstens 1 MB groß sein.";

INSTANTIATE_TEST_SUITE_P(
    Catalogues, HostileCatalogue,
    testing::Values(
        CatalogueCase{"CatalogueOf30000Lines",
                      CatalogueFile::Of30000Lines,
                      CatalogueFile::Kept,
                      {.rows = 30'002}},
        // Some 2.6 MB: beyond what a catalogue may hold.
        CatalogueCase{"CatalogueOf100000Lines",
                      CatalogueFile::Kept,
                      CatalogueFile::Of100000Lines,
                      {.quiz = Quiz::ErrorBox, .message = TooLarge}},
        // A sparse file: nothing in it, and nothing of it is read.
        CatalogueCase{"CatalogueSparse4GiB",
                      CatalogueFile::Kept,
                      CatalogueFile::Sparse4GiB,
                      {.quiz = Quiz::ErrorBox, .message = TooLarge}},
        CatalogueCase{"CatalogueOfBinaryGarbage",
                      CatalogueFile::BinaryGarbage,
                      CatalogueFile::Kept,
                      {.rows = -1}},
        // The one line is cut to 4096 bytes, and the rebuilt line by the end of its meaning:
        // its key stays whole, so the sign's line is right.
        CatalogueCase{"CatalogueOneLineOf1000000Bytes",
                      CatalogueFile::OneLineOf1000000Bytes,
                      CatalogueFile::Kept,
                      {.rows = 1}},
        CatalogueCase{"CatalogueOneLineOf10MB",
                      CatalogueFile::Kept,
                      CatalogueFile::OneLineOf10MB,
                      {.quiz = Quiz::ErrorBox, .message = TooLarge}},
        // The mark would stay in the first line's key, which no picture's name then matches.
        CatalogueCase{"CatalogueWithUtf8Mark", CatalogueFile::WithUtf8Mark, CatalogueFile::Kept},
        CatalogueCase{"CatalogueInUtf16", CatalogueFile::InUtf16, CatalogueFile::Kept},
        CatalogueCase{"CatalogueBecomesANamedPipe",
                      CatalogueFile::Kept,
                      CatalogueFile::NamedPipe,
                      {.quiz = Quiz::ErrorBox, .message = CannotOpen}},
        CatalogueCase{"CatalogueBecomesAFolder",
                      CatalogueFile::Kept,
                      CatalogueFile::Folder,
                      {.quiz = Quiz::EndsProgram,
                       .message = "Datei: <path>\nist nicht vorhanden!\n\t\tDas Programm wird "
                                  "beendet."}}),
    [](const testing::TestParamInfo<CatalogueCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace hostile
