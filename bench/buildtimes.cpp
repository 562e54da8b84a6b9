#include "buildtimes.h"

#include "timing.h"

#include "gallery/galleryview.h"
#include "gallery/thumbnailcache.h"
#include "gallery/tilestore.h"
#include "mainwindow/mainform.h"
#include "signlib/signlibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <memory>
#include <vector>

namespace bench {

namespace {

using mainwindow::TMainForm;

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

} // namespace

BuildTimes MeasureBuilds(const std::string &library, int rounds, int rebuilds,
                         const std::function<double()> &oneCore)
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
        times.tiles = std::size_t(form->thumbnails().count());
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

} // namespace bench
