#include "tiletimes.h"

#include "methods.h"
#include "timing.h"

#include "picture/picturesampler.h"

#include <QCoreApplication>
#include <QProcess>

#include <cstdio>
#include <functional>
#include <sstream>

namespace bench {

TileTimes MeasureTiles(const std::vector<std::string> &files, int rounds)
{
    picture::PictureSampler sampler;
    TileTimes times;
    for (const std::string &file : files) {
        if (ProjectTile(file, sampler) != FullDecodeTile(file))
            ++times.mismatches;
    }
    std::vector<double> project;
    std::vector<double> full;
    std::vector<double> scaled;
    std::vector<double> projectToScaled;
    std::vector<double> fullToProject;
    const std::vector<std::function<double(const std::string &)>> methods = {
        [&sampler](const std::string &file) { return TimeMs([&] { ProjectTile(file, sampler); }); },
        [](const std::string &file) { return TimeMs([&] { FullDecodeTile(file); }); },
        [](const std::string &file) { return TimeMs([&] { ScaledDecodeTile(file); }); },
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

int PeakMemoryChild(const std::string &method, const std::string &file)
{
    const long idle = StatusKiB("VmHWM");
    QImage tile;
    if (method == "project") {
        picture::PictureSampler sampler;
        tile = ProjectTile(file, sampler);
    } else {
        tile = FullDecodeTile(file);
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

} // namespace bench
