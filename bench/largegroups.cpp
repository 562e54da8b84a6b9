#include "largegroups.h"

#include "fixtures.h"
#include "timing.h"

#include "support/tempdir.h"

#include "gallery/galleryview.h"
#include "gallery/thumbnailcache.h"
#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"
#include "platform/application.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

namespace {

namespace fs = std::filesystem;

// Whether a paint that receiver is about to get draws the gallery's first tile with its picture.
bool PaintsFirstTile(mainwindow::TMainForm &form, QObject *receiver, const QEvent *event)
{
    const gallery::GalleryView &tiles = form.thumbnails();
    return receiver == &tiles && tiles.madeCount() > 0 &&
           static_cast<const QPaintEvent *>(event)->rect().intersects(tiles.tileRect(0));
}

// Notes the time and the peak resident size at the first paint of the gallery's first tile.
class FirstRowsWatch : public QObject
{
public:
    FirstRowsWatch(mainwindow::TMainForm &form, const QElapsedTimer &clock)
        : m_form(form), m_clock(clock)
    {}

    double ms = -1;
    long peakKiB = -1;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (ms < 0 && event->type() == QEvent::Paint && PaintsFirstTile(m_form, watched, event)) {
            ms = double(m_clock.nsecsElapsed()) / 1e6;
            peakKiB = StatusKiB("VmHWM");
        }
        return false;
    }

private:
    mainwindow::TMainForm &m_form;
    const QElapsedTimer &m_clock;
};

int StartChild()
{
    QElapsedTimer clock;
    clock.start();
    auto form = std::make_unique<mainwindow::TMainForm>();
    FirstRowsWatch watch(*form, clock);
    qApp->installEventFilter(&watch);
    form->show();
    while (!form->firstPaintDone())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double built = double(clock.nsecsElapsed()) / 1e6;
    const long builtPeak = StatusKiB("VmHWM");
    // The tiles made during the build are painted after it.
    while (watch.ms < 0 && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const gallery::ThumbnailCache::Sources sources = form->thumbnailCache().lastSources();
    std::printf("large %.1f %.1f %ld %ld %ld %d %d\n", watch.ms, built, watch.peakKiB, builtPeak,
                StatusKiB("VmHWM"), sources.store, sources.decoded);
    std::fflush(stdout);
    qApp->removeEventFilter(&watch);
    return 0;
}

struct Start
{
    double firstRows = 0;
    double built = 0;
    double ended = 0;
    double firstRowsPeakMiB = 0;
    double builtPeakMiB = 0;
    double peakMiB = 0;
    int fromStore = 0;
    int decoded = 0;
};

Start StartProgram(const std::string &program, const std::string &library,
                   const std::string &cacheHome)
{
    QProcess child;
    child.setWorkingDirectory(QString::fromStdString(library));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), QString::fromStdString(cacheHome));
    child.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    child.start(QString::fromStdString(program), {QStringLiteral("--large-start")});
    child.waitForFinished(-1);
    Start start;
    start.ended = double(clock.nsecsElapsed()) / 1e6;
    std::istringstream line(child.readLine().toStdString());
    std::string word;
    long rowsPeak = 0;
    long builtPeak = 0;
    long peak = 0;
    line >> word >> start.firstRows >> start.built >> rowsPeak >> builtPeak >> peak >>
        start.fromStore >> start.decoded;
    start.firstRowsPeakMiB = double(rowsPeak) / 1024.0;
    start.builtPeakMiB = double(builtPeak) / 1024.0;
    start.peakMiB = double(peak) / 1024.0;
    return start;
}

void PrintStart(const char *name, const Start &s)
{
    std::printf("%-30s %10.1f %10.1f %10.1f %9.1f %9.1f %9.1f %6d %6d\n", name, s.firstRows,
                s.built, s.ended, s.firstRowsPeakMiB, s.builtPeakMiB, s.peakMiB, s.fromStore,
                s.decoded);
    std::fflush(stdout);
}

// The median of each figure over the starts.
Start MedianStart(const std::vector<Start> &starts)
{
    const auto median = [&starts](double Start::*field) {
        std::vector<double> values;
        for (const Start &start : starts)
            values.push_back(start.*field);
        return Median(values);
    };
    Start result = starts.back();
    result.firstRows = median(&Start::firstRows);
    result.built = median(&Start::built);
    result.ended = median(&Start::ended);
    result.firstRowsPeakMiB = median(&Start::firstRowsPeakMiB);
    result.builtPeakMiB = median(&Start::builtPeakMiB);
    result.peakMiB = median(&Start::peakMiB);
    return result;
}

int Measure(const std::string &program, int pictures, int junk, int rounds)
{
    const testsupport::TempDir root;
    const std::string base = root.path();
    std::printf("Large groups, each start a process of its own, ms from the window's making; "
                "peak resident size of the whole process in MiB\n");
    std::printf("%-30s %10s %10s %10s %9s %9s %9s %6s %6s\n", "group", "1st rows", "built", "ended",
                "peak@rows", "peak@bld", "peak", "stored", "decod.");
    std::fflush(stdout);
    const std::vector<std::string> signs = MakeSigns(base + "/signs");
    const std::string pictureLibrary =
        MakeLibrary(base + "/pictures", signs, pictures, {.links = true, .selected = true});
    std::vector<Start> firsts;
    std::vector<Start> seconds;
    for (int round = 0; round < rounds; ++round) {
        const std::string cacheHome = base + "/cache-" + std::to_string(round);
        fs::create_directories(cacheHome);
        firsts.push_back(StartProgram(program, pictureLibrary, cacheHome));
        seconds.push_back(StartProgram(program, pictureLibrary, cacheHome));
    }
    const std::string picturesName = std::to_string(pictures) + " signs";
    PrintStart((picturesName + ", no store").c_str(), MedianStart(firsts));
    PrintStart((picturesName + ", from the store").c_str(), MedianStart(seconds));

    const std::string noPicture = base + "/no-picture.jpg";
    std::ofstream(noPicture) << "no picture\n";
    const std::string junkLibrary =
        MakeLibrary(base + "/junk", {noPicture}, junk, {.links = true, .selected = true});
    fs::create_directories(base + "/cache-junk");
    const Start junkStart = StartProgram(program, junkLibrary, base + "/cache-junk");
    PrintStart((std::to_string(junk) + " entries, no pictures").c_str(), junkStart);
    std::printf("  1st rows: the first paint of the gallery's first tile with its picture; built: "
                "the first paint's build ended;\n  ended: the process ended, measured outside "
                "it from its start\n  goals for the signs from the store: 1st rows < 500 ms, "
                "peak < 200 MiB\n");
    return 0;
}

} // namespace

std::optional<int> LargeGroupsMain(int argc, char **argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--large-start") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        platform::Application application(argc, argv);
        return StartChild();
    }
    if (argc < 2 || std::strcmp(argv[1], "--large-groups") != 0)
        return std::nullopt;
    int pictures = 20000;
    int junk = 100000;
    int rounds = 3;
    for (int i = 2; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--pictures") == 0)
            pictures = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--junk") == 0)
            junk = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, std::atoi(argv[i + 1]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // MakeSigns draws with Qt.
    platform::Application application(argc, argv);
    return Measure(QCoreApplication::applicationFilePath().toStdString(), pictures, junk, rounds);
}

} // namespace bench
