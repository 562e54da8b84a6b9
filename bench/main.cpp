// Measures the gallery's speed on generated pictures: the tile of one picture against a full
// decode and against libjpeg's DCT-scaled decode, gallery builds and rebuilds through the
// window, and the peak memory of one very large picture's tile. Every ratio is taken within
// one run, round by round.
#include "fixtures.h"
#include "methods.h"

#include "imagesupport/images.h"
#include "support/tempdir.h"

#include "gallery/thumbnail.h"
#include "gallery/thumbnailcache.h"
#include "gallery/thumbnailcontrol.h"
#include "gallery/tilestore.h"
#include "mainwindow/mainform.h"
#include "platform/application.h"
#include "platform/picture.h"
#include "signlib/signlibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using mainwindow::TMainForm;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

template<typename Work> double TimeMs(const Work &work)
{
    const Clock::time_point start = Clock::now();
    work();
    return Milliseconds(Clock::now() - start);
}

double ProcessCpuMs()
{
    timespec now = {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string LoadAverage()
{
    std::ifstream in("/proc/loadavg");
    std::string line;
    std::getline(in, line);
    return line;
}

// How many cores this process really gets now: the speed-up of pure arithmetic on two threads.
// On a machine shared with others it tells whether the parallel figures below mean anything.
double TwoCoreSpeedup()
{
    const auto spin = [] {
        std::uint64_t x = 1;
        for (int i = 0; i < 60'000'000; ++i)
            x = x * 6364136223846793005ull + 1;
        return x;
    };
    std::uint64_t sink = 0;
    const double one = TimeMs([&] { sink += spin() + spin(); });
    const double two = TimeMs([&] {
        std::uint64_t other = 0;
        std::thread thread([&other, &spin] { other = spin(); });
        sink += spin();
        thread.join();
        sink += other;
    });
    return sink == 42 ? 0 : one / two;
}

// --- Fixtures ----------------------------------------------------------------------------------

struct Fixtures
{
    std::vector<std::string> signs;
    std::vector<std::string> photos;
    std::string big;
};

Fixtures MakeFixtures(const std::string &root)
{
    Fixtures fixtures;
    fs::create_directories(root + "/signs");
    fs::create_directories(root + "/photos");
    for (int i = 0; i < 45; ++i) {
        // 560 to 640 pixels a side, like signs drawn for the screen.
        const int width = 560 + (i * 37) % 81;
        const int height = 560 + (i * 53) % 81;
        fixtures.signs.push_back(root + "/signs/" + std::to_string(101 + i) + ".jpg");
        testsupport::WriteJpeg(fixtures.signs.back(), bench::MakeSign(i, width, height));
    }
    for (int i = 0; i < 45; ++i) {
        fixtures.photos.push_back(root + "/photos/" + std::to_string(101 + i) + ".jpg");
        testsupport::WriteJpeg(fixtures.photos.back(), bench::MakePhoto(i, 2000, 1500));
    }
    fixtures.big = root + "/big-8000x6000.jpg";
    testsupport::WriteJpeg(fixtures.big, bench::MakePhoto(99, 8000, 6000));
    return fixtures;
}

// A sign library whose second group holds copies of pictures (cycling through them up to
// count); the first group holds one small picture, so that the first paint costs nothing.
// Where links are asked for, the copies are hard links where the file system allows them; with
// selected, the settings select the second group, so that the program builds it at its start.
struct LibraryOptions
{
    bool links = false;
    bool selected = false;
};

std::string MakeLibrary(const std::string &root, const std::vector<std::string> &pictures,
                        int count, LibraryOptions options = {})
{
    const std::string first = root + "/" + signlib::DangerSignsFolder;
    const std::string second = root + "/" + signlib::NewSignsFolder;
    fs::create_directories(first);
    fs::create_directories(second);
    testsupport::WriteJpeg(first + "/101.jpg", bench::MakeSign(0, 64, 64));
    std::ofstream(first + "/text.txt") << "101\tGefahrstelle\r\n";
    std::ofstream catalogue(second + "/text.txt");
    for (int i = 0; i < count; ++i) {
        const std::string key = std::to_string(1000 + i);
        const std::string &picture = pictures[std::size_t(i) % pictures.size()];
        const std::string target = second + "/" + key + ".jpg";
        std::error_code error;
        if (options.links)
            fs::create_hard_link(picture, target, error);
        if (!options.links || error)
            fs::copy_file(picture, target);
        catalogue << key << "\tZeichen " << key << "\r\n";
    }
    if (options.selected)
        std::ofstream(root + "/Lotsmar.ini") << "[Einstellung]\r\nAuswahl=1\r\n";
    return root;
}

// --- Per picture -------------------------------------------------------------------------------

struct TileTimes
{
    double project = 0;
    double full = 0;
    double scaled = 0;
    double projectToScaled = 0;
    double fullToProject = 0;
    int mismatches = 0;
};

TileTimes MeasureTiles(const std::vector<std::string> &files, int rounds)
{
    platform::PictureSampler sampler;
    TileTimes times;
    for (const std::string &file : files) {
        if (bench::ProjectTile(file, sampler) != bench::FullDecodeTile(file))
            ++times.mismatches;
    }
    std::vector<double> project;
    std::vector<double> full;
    std::vector<double> scaled;
    std::vector<double> projectToScaled;
    std::vector<double> fullToProject;
    const std::vector<std::function<double(const std::string &)>> methods = {
        [&sampler](const std::string &file) {
            return TimeMs([&] { bench::ProjectTile(file, sampler); });
        },
        [](const std::string &file) { return TimeMs([&] { bench::FullDecodeTile(file); }); },
        [](const std::string &file) { return TimeMs([&] { bench::ScaledDecodeTile(file); }); },
    };
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            double measured[3] = {};
            // The order turns from picture to picture, so that no method always runs warm.
            for (std::size_t k = 0; k < methods.size(); ++k) {
                const std::size_t method = (k + i + std::size_t(round)) % methods.size();
                measured[method] = methods[method](files[i]);
            }
            project.push_back(measured[0]);
            full.push_back(measured[1]);
            scaled.push_back(measured[2]);
            projectToScaled.push_back(measured[0] / measured[2]);
            fullToProject.push_back(measured[1] / measured[0]);
        }
    }
    times.project = Median(project);
    times.full = Median(full);
    times.scaled = Median(scaled);
    times.projectToScaled = Median(projectToScaled);
    times.fullToProject = Median(fullToProject);
    return times;
}

// --- Gallery builds ----------------------------------------------------------------------------

// A new window on the library in the working folder, with store (none when null) behind its
// tile cache, shown until its first paint is done and the store has written what that paint
// made, with the second group selected for a build.
std::unique_ptr<TMainForm> OpenOnSecondGroup(const std::shared_ptr<gallery::TileStore> &store)
{
    auto form = std::make_unique<TMainForm>();
    form->thumbnailCache().setStore(store);
    form->show();
    QElapsedTimer waited;
    waited.start();
    while (!form->firstPaintDone() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    form->library().SelectGroup(1);
    if (store)
        store->flush();
    QCoreApplication::processEvents();
    return form;
}

struct BuildTimes
{
    double first = 0;
    double rebuild = 0;
    double firstToRebuild = 0;
    double oneCore = 0;
    double oneCoreToFirst = 0;
    std::size_t tiles = 0;
};

// Each round opens a new window, whose cache is empty and which has no tile store: its first
// build of the group decodes every picture, the builds after it are the relayouts of the same
// gallery. oneCore, when
// given, is the time of one thread decoding the same pictures one after another, measured in
// the same round.
BuildTimes MeasureBuilds(const std::string &library, int rounds, int rebuilds,
                         const std::function<double()> &oneCore = {})
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(library));
    std::vector<double> firsts;
    std::vector<double> rebuildMedians;
    std::vector<double> ratios;
    std::vector<double> oneCores;
    std::vector<double> oneCoreRatios;
    BuildTimes times;
    for (int round = 0; round < rounds; ++round) {
        // Decoding is measured here; the tile store has figures of its own below.
        std::unique_ptr<TMainForm> form = OpenOnSecondGroup(nullptr);
        const double first = TimeMs([&] { form->LadeDieBilder(); });
        times.tiles = form->thumbnails().size();
        std::vector<double> again;
        // Each relayout comes in an event of its own; the events a build leaves are handled
        // before the next one, as in the window.
        for (int i = 0; i < rebuilds; ++i) {
            QCoreApplication::processEvents();
            again.push_back(TimeMs([&] { form->LadeDieBilder(); }));
        }
        firsts.push_back(first);
        rebuildMedians.push_back(Median(again));
        ratios.push_back(first / Median(again));
        if (oneCore) {
            oneCores.push_back(oneCore());
            oneCoreRatios.push_back(oneCores.back() / first);
        }
        form.reset();
        QCoreApplication::processEvents();
    }
    QDir::setCurrent(previous);
    times.first = Median(firsts);
    times.rebuild = Median(rebuildMedians);
    times.firstToRebuild = Median(ratios);
    times.oneCore = Median(oneCores);
    times.oneCoreToFirst = Median(oneCoreRatios);
    return times;
}

// --- Peak resident size ----------------------------------------------------------------------

long StatusKiB(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, length, field) == 0)
            return std::stol(line.substr(length + 1));
    }
    return -1;
}

// --- The tile store ----------------------------------------------------------------------------

// The second group's gallery built once in a new window (OpenOnSecondGroup), timed.
struct StoreBuild
{
    double build = 0;
    // The processor time of all the process's threads meanwhile: less shaken by other work on
    // the machine than the time on the clock.
    double cpu = 0;
    // From the build's end until the store has written its tiles.
    double write = 0;
    gallery::ThumbnailCache::Sources sources;
};

StoreBuild BuildWithStore(const std::shared_ptr<gallery::TileStore> &store)
{
    std::unique_ptr<TMainForm> form = OpenOnSecondGroup(store);
    StoreBuild result;
    const double cpuBefore = ProcessCpuMs();
    result.build = TimeMs([&] { form->LadeDieBilder(); });
    result.cpu = ProcessCpuMs() - cpuBefore;
    result.sources = form->thumbnailCache().lastSources();
    if (store)
        result.write = TimeMs([&] { store->flush(); });
    form.reset();
    QCoreApplication::processEvents();
    return result;
}

struct StoreTimes
{
    std::size_t tiles = 0;
    // A window with nothing in memory: no store, an empty store, the store the empty one became.
    double neither = 0;
    double empty = 0;
    double warm = 0;
    double write = 0;
    double emptyToNeither = 0;
    double neitherToWarm = 0;
    double cpuEmptyToNeither = 0;
    int fromStore = 0;
};

// Per round: the build with neither memory nor store, the build with an empty store (the first
// start with the store switched on) in turns with it, then a build from the store that one
// wrote. Ratios per round.
StoreTimes MeasureStoreBuilds(const std::string &library, const std::string &storeRoot, int rounds)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QString::fromStdString(library));
    std::vector<double> neither;
    std::vector<double> empty;
    std::vector<double> warm;
    std::vector<double> write;
    std::vector<double> emptyToNeither;
    std::vector<double> neitherToWarm;
    std::vector<double> cpuEmptyToNeither;
    StoreTimes times;
    for (int round = 0; round < rounds; ++round) {
        const std::string path = storeRoot + "/" + std::to_string(round) + "/tiles.sqlite";
        StoreBuild off;
        StoreBuild on;
        if (round % 2 == 0) {
            off = BuildWithStore(nullptr);
            on = BuildWithStore(std::make_shared<gallery::TileStore>(path));
        } else {
            on = BuildWithStore(std::make_shared<gallery::TileStore>(path));
            off = BuildWithStore(nullptr);
        }
        const StoreBuild fromStore = BuildWithStore(std::make_shared<gallery::TileStore>(path));
        neither.push_back(off.build);
        empty.push_back(on.build);
        warm.push_back(fromStore.build);
        write.push_back(on.write);
        emptyToNeither.push_back(on.build / off.build);
        neitherToWarm.push_back(off.build / fromStore.build);
        cpuEmptyToNeither.push_back(on.cpu / off.cpu);
        times.tiles = std::size_t(off.sources.decoded + off.sources.memory);
        times.fromStore = fromStore.sources.store;
    }
    QDir::setCurrent(previous);
    times.neither = Median(neither);
    times.empty = Median(empty);
    times.warm = Median(warm);
    times.write = Median(write);
    times.emptyToNeither = Median(emptyToNeither);
    times.neitherToWarm = Median(neitherToWarm);
    times.cpuEmptyToNeither = Median(cpuEmptyToNeither);
    return times;
}

void PrintStore(const char *name, const StoreTimes &t)
{
    std::printf("%-24s %6zu %10.1f %10.1f %9.2f %8.2f %10.2f %9.1f %9.1f %6d\n", name, t.tiles,
                t.neither, t.empty, t.emptyToNeither, t.cpuEmptyToNeither, t.warm, t.neitherToWarm,
                t.write, t.fromStore);
}

// --- Whole-process starts ----------------------------------------------------------------------

// In a process of its own, as the program starts: the window on the working folder's library,
// shown until its first paint has built the gallery. Prints the tiles' sources and the peak
// resident size then; the process ends as the program does, the store writing what it has.
int StartChild()
{
    auto form = std::make_unique<TMainForm>();
    const long beforeKiB = StatusKiB("VmRSS");
    form->show();
    while (!form->firstPaintDone())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const gallery::ThumbnailCache::Sources sources = form->thumbnailCache().lastSources();
    std::printf("built %d %d %ld %ld\n", sources.store, sources.decoded, StatusKiB("VmHWM"),
                StatusKiB("VmHWM") - beforeKiB);
    std::fflush(stdout);
    return 0;
}

struct StartTimes
{
    double first = 0;
    double second = 0;
    double firstExit = 0;
    double secondExit = 0;
    double firstToSecond = 0;
    double firstPeakMiB = 0;
    double secondPeakMiB = 0;
    double firstBuildPeakMiB = 0;
    double secondBuildPeakMiB = 0;
    int secondFromStore = 0;
};

struct ChildStart
{
    double built = 0;
    double ended = 0;
    int fromStore = 0;
    double peakMiB = 0;
    // Beyond the window made but not yet shown: the first paint and its gallery build.
    double buildPeakMiB = 0;
};

ChildStart StartProgram(const std::string &library, const std::string &cacheHome)
{
    QProcess child;
    child.setWorkingDirectory(QString::fromStdString(library));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(cacheHome));
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--start")});
    ChildStart start;
    while (!child.canReadLine() && child.waitForReadyRead(120000)) {
    }
    start.built = double(clock.nsecsElapsed()) / 1e6;
    child.waitForFinished(120000);
    start.ended = double(clock.nsecsElapsed()) / 1e6;
    std::istringstream line(child.readLine().toStdString());
    std::string word;
    int decoded = 0;
    long peak = 0;
    long buildPeak = 0;
    line >> word >> start.fromStore >> decoded >> peak >> buildPeak;
    start.peakMiB = double(peak) / 1024.0;
    start.buildPeakMiB = double(buildPeak) / 1024.0;
    return start;
}

// Pairs of starts of the program on library, each pair with a cache folder of its own: the
// first start finds no store, the second the store the first wrote.
StartTimes MeasureStarts(const std::string &library, const std::string &cacheRoot, int rounds)
{
    std::vector<double> first;
    std::vector<double> second;
    std::vector<double> firstExit;
    std::vector<double> secondExit;
    std::vector<double> ratios;
    std::vector<double> firstPeak;
    std::vector<double> secondPeak;
    std::vector<double> firstBuildPeak;
    std::vector<double> secondBuildPeak;
    StartTimes times;
    for (int round = 0; round < rounds; ++round) {
        const std::string cacheHome = cacheRoot + "/" + std::to_string(round);
        fs::create_directories(cacheHome);
        const ChildStart one = StartProgram(library, cacheHome);
        const ChildStart two = StartProgram(library, cacheHome);
        first.push_back(one.built);
        second.push_back(two.built);
        firstExit.push_back(one.ended);
        secondExit.push_back(two.ended);
        ratios.push_back(one.built / two.built);
        firstPeak.push_back(one.peakMiB);
        secondPeak.push_back(two.peakMiB);
        firstBuildPeak.push_back(one.buildPeakMiB);
        secondBuildPeak.push_back(two.buildPeakMiB);
        times.secondFromStore = two.fromStore;
    }
    times.first = Median(first);
    times.second = Median(second);
    times.firstExit = Median(firstExit);
    times.secondExit = Median(secondExit);
    times.firstToSecond = Median(ratios);
    times.firstPeakMiB = Median(firstPeak);
    times.secondPeakMiB = Median(secondPeak);
    times.firstBuildPeakMiB = Median(firstBuildPeak);
    times.secondBuildPeakMiB = Median(secondBuildPeak);
    return times;
}

// --- Peak memory -------------------------------------------------------------------------------

// In a process of its own: the peak resident size beyond the idle process while one tile of
// file is made, printed in KiB.
int PeakMemoryChild(const std::string &method, const std::string &file)
{
    const long idle = StatusKiB("VmHWM");
    QImage tile;
    if (method == "project") {
        platform::PictureSampler sampler;
        tile = bench::ProjectTile(file, sampler);
    } else {
        tile = bench::FullDecodeTile(file);
    }
    const long peak = StatusKiB("VmHWM");
    std::printf("%ld %ld\n", idle, peak);
    return tile.isNull() ? 1 : 0;
}

double PeakMemoryMiB(const std::string &method, const std::string &file)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--peak-memory"), QString::fromStdString(method),
                 QString::fromStdString(file)});
    child.waitForFinished(120000);
    std::istringstream out(child.readAllStandardOutput().toStdString());
    long idle = 0;
    long peak = 0;
    out >> idle >> peak;
    return (peak - idle) / 1024.0;
}

void PrintTiles(const char *name, const TileTimes &t)
{
    std::printf("%-22s %9.3f %9.3f %9.3f %10.2f %10.2f %9d\n", name, t.project, t.full, t.scaled,
                t.projectToScaled, t.fullToProject, t.mismatches);
}

void PrintBuilds(const char *name, const BuildTimes &t)
{
    std::printf("%-26s %6zu %10.2f %10.3f %9.1f\n", name, t.tiles, t.first, t.rebuild,
                t.firstToRebuild);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--peak-memory") == 0)
        return PeakMemoryChild(argv[2], argv[3]);
    if (argc == 4 && std::strcmp(argv[1], "--make-photos") == 0) {
        bench::PhonePhotos(argv[2], std::atoi(argv[3]));
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && std::strcmp(argv[1], "--start") == 0) {
        platform::Application application(argc, argv);
        return StartChild();
    }
    int rounds = 7;
    int photoCount = 300;
    std::string fixtureDir;
    std::string photoDir;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--fixtures") == 0)
            fixtureDir = argv[i + 1];
        else if (std::strcmp(argv[i], "--photos") == 0)
            photoDir = argv[i + 1];
        else if (std::strcmp(argv[i], "--photo-count") == 0)
            photoCount = std::max(1, std::atoi(argv[i + 1]));
    }
    // The fixtures go to a temporary folder unless a folder is named; a named folder is emptied
    // first, and kept afterwards for a profiler or another tool.
    const testsupport::TempDir root;
    const std::string base = fixtureDir.empty() ? root.Path() : fixtureDir;
    if (!fixtureDir.empty())
        fs::remove_all(base);
    // Every tile store of the run, the windows' own included, lies in the fixtures.
    fs::create_directories(base + "/cache");
    qputenv("XDG_CACHE_HOME", QByteArray::fromStdString(base + "/cache"));
    platform::Application application(argc, argv);

    // For a profiler: only the project's tiles of the signs, over and over.
    if (argc == 3 && std::strcmp(argv[1], "--profile-sign-tiles") == 0) {
        const testsupport::TempDir root;
        std::vector<std::string> signs;
        for (int i = 0; i < 45; ++i) {
            signs.push_back(root.FilePath(std::to_string(i) + ".jpg"));
            testsupport::WriteJpeg(signs.back(),
                                   bench::MakeSign(i, 560 + (i * 37) % 81, 560 + (i * 53) % 81));
        }
        platform::PictureSampler sampler;
        for (int repeat = std::atoi(argv[2]); repeat > 0; --repeat) {
            for (const std::string &sign : signs)
                bench::ProjectTile(sign, sampler);
        }
        return 0;
    }
    // For a profiler: rebuilds of an unchanged gallery of 1000 signs.
    if (argc == 3 && std::strcmp(argv[1], "--profile-rebuilds") == 0) {
        const testsupport::TempDir root;
        const std::string base = root.Path();
        std::vector<std::string> signs;
        for (int i = 0; i < 45; ++i) {
            signs.push_back(base + "/" + std::to_string(i) + ".jpg");
            testsupport::WriteJpeg(signs.back(), bench::MakeSign(i, 600, 600));
        }
        const std::string library = MakeLibrary(base + "/library", signs, 1000);
        const BuildTimes times = MeasureBuilds(library, 1, std::atoi(argv[2]));
        std::printf("first %.2f ms, rebuild %.2f ms\n", times.first, times.rebuild);
        return 0;
    }

    std::printf("Generating fixtures in %s ...\n", base.c_str());
    std::fflush(stdout);
    const Fixtures fixtures = MakeFixtures(base);
    const std::string signs45 = MakeLibrary(base + "/library-45-signs", fixtures.signs, 45);
    const std::string photos45 = MakeLibrary(base + "/library-45-photos", fixtures.photos, 45);
    const std::string signs1000 = MakeLibrary(base + "/library-1000-signs", fixtures.signs, 1000);
    std::printf("Load average before: %s; two threads of arithmetic run %.2fx as fast as one\n\n",
                LoadAverage().c_str(), TwoCoreSpeedup());

    std::printf("Tile of one picture, median ms per picture, %d rounds; ratios per picture and "
                "round\n",
                rounds);
    std::printf("%-22s %9s %9s %9s %10s %10s %9s\n", "pictures", "project", "full+NN", "DCT-scaled",
                "proj/scaled", "full/proj", "differ");
    const TileTimes signTiles = MeasureTiles(fixtures.signs, rounds);
    PrintTiles("45 signs ~600x600", signTiles);
    const TileTimes photoTiles = MeasureTiles(
        std::vector<std::string>(fixtures.photos.begin(), fixtures.photos.begin() + 15),
        std::max(1, rounds / 2));
    PrintTiles("15 photos 2000x1500", photoTiles);
    std::printf("  targets on the signs: proj/scaled <= 1.3, stretch <= 1.0; 'differ' counts "
                "tiles not equal to the full decode's\n\n");

    std::printf("Gallery builds through TMainForm::LadeDieBilder, offscreen, median ms\n");
    std::printf("%-26s %6s %10s %10s %9s\n", "gallery", "tiles", "first", "rebuild", "first/re");
    const BuildTimes signBuilds = MeasureBuilds(signs45, rounds, 15);
    PrintBuilds("45 signs", signBuilds);
    platform::PictureSampler oneCoreSampler;
    const auto oneCorePhotos = [&fixtures, &oneCoreSampler] {
        return TimeMs([&] {
            for (const std::string &photo : fixtures.photos)
                bench::ProjectTile(photo, oneCoreSampler);
        });
    };
    const BuildTimes photoBuilds =
        MeasureBuilds(photos45, std::max(3, rounds / 2), 7, oneCorePhotos);
    PrintBuilds("45 photos 2000x1500", photoBuilds);
    const BuildTimes manyBuilds = MeasureBuilds(signs1000, std::max(3, rounds / 2), 7);
    PrintBuilds("1000 signs", manyBuilds);
    std::printf("  targets: first/re >= 20 for the signs\n");
    std::printf("45 photos, one core one after another: %.2f ms; that / first build: %.2f "
                "(target >= 1.6)\n",
                photoBuilds.oneCore, photoBuilds.oneCoreToFirst);
    {
        std::vector<double> one;
        std::vector<double> all;
        std::vector<double> ratio;
        for (int round = 0; round < std::max(3, rounds / 2); ++round) {
            gallery::ThumbnailCache single;
            single.setWorkerCount(1);
            gallery::ThumbnailCache every;
            one.push_back(TimeMs([&] {
                single.makeTiles(fixtures.photos, gallery::TileSize, bench::FrameColor,
                                 [](int, const QImage &) {});
            }));
            all.push_back(TimeMs([&] {
                every.makeTiles(fixtures.photos, gallery::TileSize, bench::FrameColor,
                                [](int, const QImage &) {});
            }));
            ratio.push_back(one.back() / all.back());
        }
        std::printf(
            "tile cache alone, 45 photos: 1 worker %.2f ms, %d workers %.2f ms, ratio %.2f\n",
            Median(one), gallery::ThumbnailCache().workerCount(), Median(all), Median(ratio));
    }
    std::printf("\n");

    std::printf("Tile store: a new window's build with nothing in memory, median ms; ratios per "
                "round\n");
    std::printf("%-24s %6s %10s %10s %9s %8s %10s %9s %9s %6s\n", "gallery", "tiles", "neither",
                "empty", "emp/nei", "cpu e/n", "store", "nei/sto", "write", "stored");
    const StoreTimes signStore = MeasureStoreBuilds(signs45, base + "/stores/signs", rounds);
    PrintStore("45 signs ~600x600", signStore);
    std::printf("  (generating or finding %d photographs of 4000x3000 ...)\n", photoCount);
    std::fflush(stdout);
    const std::vector<std::string> phonePhotos =
        bench::PhonePhotos(photoDir.empty() ? base + "/phone-photos" : photoDir, photoCount);
    const std::string phoneLibrary =
        MakeLibrary(base + "/library-phone", phonePhotos, photoCount, {.links = true});
    const std::string phoneName = std::to_string(photoCount) + " photos 4000x3000";
    const StoreTimes photoStore =
        MeasureStoreBuilds(phoneLibrary, base + "/stores/photos", std::max(3, rounds / 2));
    PrintStore(phoneName.c_str(), photoStore);
    std::printf("  neither: no store; empty: the first build with the store switched on; store: "
                "built from it;\n  cpu e/n: emp/nei in processor time of all threads; write: the "
                "store's writing after the build,\n  off the window's thread; stored: tiles the "
                "store gave\n");
    std::printf("  targets: nei/sto >= 20 for the photos and >= 1 for the signs; emp/nei <= "
                "1.05\n\n");

    std::printf("Whole-process start of the program on the %s until the gallery is built, "
                "median ms\n",
                phoneName.c_str());
    const StartTimes starts =
        MeasureStarts(MakeLibrary(base + "/start-phone", phonePhotos, photoCount,
                                  {.links = true, .selected = true}),
                      base + "/starts", 3);
    std::printf("  first start (no store):  %9.1f ms, to the process's end %9.1f ms\n",
                starts.first, starts.firstExit);
    std::printf("  second start (store):    %9.1f ms, to the process's end %9.1f ms, %d tiles "
                "from the store\n",
                starts.second, starts.secondExit, starts.secondFromStore);
    std::printf("  peak resident size, whole process: first %.1f MiB, second %.1f MiB; beyond "
                "the window before its first paint: first %.1f MiB, second %.1f MiB\n",
                starts.firstPeakMiB, starts.secondPeakMiB, starts.firstBuildPeakMiB,
                starts.secondBuildPeakMiB);
    std::printf("  first / second: %.1f\n\n", starts.firstToSecond);

    std::printf("Peak memory beyond the idle process, tile of an 8000x6000 baseline JPEG\n");
    std::printf("  project:          %7.1f MiB (target < 32)\n",
                PeakMemoryMiB("project", fixtures.big));
    std::printf("  full decode + NN: %7.1f MiB\n", PeakMemoryMiB("full", fixtures.big));
    std::printf("\nLoad average after: %s; two threads of arithmetic run %.2fx as fast as one\n",
                LoadAverage().c_str(), TwoCoreSpeedup());
    return 0;
}
