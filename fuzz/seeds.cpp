// Writes the seed inputs of every fuzz target into <folder>/<target>/, laid out as each target
// reads its input: strings first, each closed by a backslash and a blank, numbers at the end.
#include "support/jpegfiles.h"
#include "support/utf16.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

fs::path g_root;

void Write(const std::string &target, const std::string &name, const std::string &bytes)
{
    fs::create_directories(g_root / target);
    std::ofstream out(g_root / target / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A string as the fuzz targets' data provider takes it from the front.
std::string Field(const std::string &text)
{
    std::string field;
    for (const char c : text) {
        field += c;
        if (c == '\\')
            field += '\\';
    }
    return field + "\\ ";
}

// A 32-bit number as the data provider takes it from the end: lowest byte first in the file,
// counted from the lowest value of its range.
std::string Tail(std::int64_t value, std::int64_t lowest)
{
    const auto offset = static_cast<std::uint32_t>(value - lowest);
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes += char(offset >> (8 * i) & 0xFF);
    return bytes;
}

void CatalogueSeeds()
{
    const std::string windows1252 = "101\tGefahrstelle\r\n"
                                    "102\tKreuzung mit Vorfahrt von rechts\r\n"
                                    "103\tKurve (links)\r\n105\tDoppelkurve\r\n"
                                    "108\tGef\xe4lle\r\n\r\nOhne Tabulator\r\n";
    Write("catalogue", "windows1252", Field("108.jpg") + windows1252);
    Write("catalogue", "utf8", Field("108.JPG") + "108\tGef\xc3\xa4lle\n109\tSteigung\n");
    Write("catalogue", "utf8-mark",
          Field("108.jpg") + "\xef\xbb\xbf"
                             "108\tGef\xc3\xa4lle\r\n");
    Write("catalogue", "utf16-le",
          Field("108.jpg") +
              testsupport::utf16WithMark(u"108\tGef\u00e4lle \U0001F6A6\r\n", false));
    Write("catalogue", "utf16-be",
          Field("9.jpg") + testsupport::utf16WithMark(u"9\tA\xd800\n1\tB", true) + "x");
    Write("catalogue", "line-breaks", Field("2.jpg") + "1\ta\r2\tb\n\r3\tc\r\n\n");
    Write("catalogue", "nul",
          Field("1.jpg") + "1\tvor\0"
                           "2\tnach\n"s);
    Write("catalogue", "twin-lines", Field("205.jpg") + "205\tA\n206\tB\n205\tA\n");
    Write("catalogue", "later-key-wins", Field("101.jpg") + "101\tA\n10\tB\n 101\tC\n\t101\n");
    Write("catalogue", "tabs", Field("a.b.jpg") + "a.b\tx\ty\n\t\n101\t\n\t\t\n");
    Write("catalogue", "long-line",
          Field("1.jp") + "1\t" + std::string(5000, 'x') + "\n" + std::string(4100, 'y'));
}

void JudgeSeeds()
{
    const std::string numbers = Tail(20, INT_MIN) + Tail(224, INT_MIN) + Tail(5, 0);
    Write("judge", "right-and-wrong",
          Field("101.jpg") + Field("Gefahrstelle\t\t101") + Field("Kreuzung\t\t102") +
              Field("Ohne Tabulator") + Field("M\t\t 101 ") + numbers);
    Write("judge", "letter-case",
          Field("a.b.JPG") + Field("\xe4RGER\t\tA.B") + Field("\xc4rger\t\ta.b") +
              Tail(3, INT_MIN) + Tail(15, INT_MIN) + Tail(0, 0));
    Write("judge", "utf8-case",
          Field("x.jp") + Field("\xc3\xa4rger\t\tx") + Field("\xc5\xb8\t\tx") +
              numbers.substr(0, 12));
}

void StrToIntSeeds()
{
    const char *texts[] = {"769",         " -12",       "+7",          "$1F",  "x10", "0X7fffffff",
                           "-2147483648", "2147483648", "-0x80000000", "0012", "12 ", "",
                           "-",           "0x",         "eins"};
    int i = 0;
    for (const char *text : texts)
        Write("strtoint", "text" + std::to_string(i++), text);
}

void ProfileSeeds()
{
    const std::string names = Field("Einstellung") + Field("Auswahl");
    Write("profile", "replace",
          names + Field("1") + Field("Einstellung") + Field("Groesse") +
              "[Einstellung]\r\nAuswahl=0\r\nGroesse=769x713\r\n");
    Write("profile", "new-key",
          Field("Einstellung") + Field("Groesse") + Field("800x600") + Field("Andere") +
              Field("Wert") + "; Kommentar\n[Andere]\nWert = \"  a \"\n[Einstellung]\nAuswahl=1");
    Write("profile", "new-section",
          names + Field(" gequotet ") + Field("x") + Field("y") + "\xEF\xBB\xBF[x]\ny=z\n");
    Write("profile", "duplicates",
          names + Field(std::string(300, 'v')) + Field("einstellung") + Field("groesse") +
              "[einstellung]\nAUSWAHL=2\nauswahl=3\n[Einstellung]\nGroesse=1x1\n#x=1\n");
    Write("profile", "refused",
          Field("Ein]stellung") + Field("Aus=wahl") + Field("0\n") + Field("Einstellung") +
              Field("Auswahl") + "[Einstellung]\n");
}

void PictureSeeds()
{
    using testsupport::JpegOptions;
    using testsupport::Sampling;
    const auto pattern = [](int x, int y) {
        return testsupport::rgb(x * 16 & 0xFF, y * 16 & 0xFF, (x ^ y) * 32 & 0xFF);
    };
    const fs::path folder = g_root / "picture";
    fs::create_directories(folder);
    const auto write = [&](const std::string &name, int width, int height, JpegOptions options) {
        testsupport::writeJpeg((folder / name).string(), width, height, pattern, options);
    };
    write("baseline-420.jpg", 16, 16, {.quality = 50});
    write("baseline-444.jpg", 9, 7, {.quality = 50, .sampling = Sampling::Yuv444});
    write("grey.jpg", 8, 8, {.quality = 50, .sampling = Sampling::Grey});
    write("progressive.jpg", 16, 8, {.quality = 50, .progressive = true});
    write("arithmetic.jpg", 8, 16, {.quality = 50, .arithmetic = true});
    write("restart-422.jpg", 32, 16,
          {.quality = 50, .sampling = Sampling::Yuv422, .restartInterval = 1});
    write("cmyk.jpg", 8, 8, {.quality = 50, .cmyk = true});
    write("odd-factors.jpg", 13, 11, {.quality = 50, .factors = {{2, 1}, {1, 2}, {1, 1}}});
    write("wide.jpg", 124, 2, {.quality = 30, .sampling = Sampling::Grey});
    testsupport::writeTruncatedCopy((folder / "progressive.jpg").string(),
                                    (folder / "progressive-cut.jpg").string(),
                                    testsupport::Truncation::HalfData);
    testsupport::writeWithClaimedSize((folder / "grey.jpg").string(),
                                      (folder / "claims-large.jpg").string(), 4000, 3000);
    // Just beyond the scans a picture may have.
    testsupport::writeWithRepeatedLastScan((folder / "progressive.jpg").string(),
                                           (folder / "many-scans.jpg").string(), 65);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    CatalogueSeeds();
    JudgeSeeds();
    StrToIntSeeds();
    ProfileSeeds();
    PictureSeeds();
    return 0;
}
