#include "starttimes.h"

#include "timing.h"

#include "gallery/thumbnailcache.h"
#include "mainwindow/mainform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <vector>

namespace bench {

namespace {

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

} // namespace

int StartChild()
{
    auto form = std::make_unique<mainwindow::TMainForm>();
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
        std::filesystem::create_directories(cacheHome);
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

} // namespace bench
