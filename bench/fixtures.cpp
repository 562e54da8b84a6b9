#include "fixtures.h"

#include "imagesupport/images.h"
#include "signlib/signlibrary.h"
#include "support/jpegfiles.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

namespace bench {

QImage MakeSign(int seed, int width, int height)
{
    std::mt19937 random(std::uint32_t(seed) * 7919u + 17u);
    const auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(width * 0.06, height * 0.06, width * 0.88, height * 0.88);
    const QColor border = seed % 3 == 2 ? QColor(0, 80, 160) : QColor(200, 20, 30);
    painter.setPen(Qt::NoPen);
    painter.setBrush(border);
    if (seed % 2 == 0) {
        const QPolygonF outer(
            {QPointF(area.center().x(), area.top()), area.bottomRight(), area.bottomLeft()});
        painter.drawPolygon(outer);
        painter.setBrush(Qt::white);
        const QRectF inner =
            area.adjusted(width * 0.12, height * 0.2, -width * 0.12, -height * 0.06);
        painter.drawPolygon(QPolygonF(
            {QPointF(inner.center().x(), inner.top()), inner.bottomRight(), inner.bottomLeft()}));
    } else {
        painter.drawEllipse(area);
        painter.setBrush(seed % 3 == 2 ? QColor(0, 80, 160) : QColor(Qt::white));
        painter.drawEllipse(
            area.adjusted(width * 0.09, height * 0.09, -width * 0.09, -height * 0.09));
    }
    // The symbol: a few dark strokes and shapes in the middle.
    painter.setBrush(QColor(20, 20, 20));
    QPainterPath symbol;
    const QPointF centre = area.center() + QPointF(0, height * 0.08);
    for (int i = 0; i < 3; ++i) {
        const double w = width * (0.04 + pick(0, 10) / 100.0);
        const double h = height * (0.04 + pick(0, 14) / 100.0);
        symbol.addRoundedRect(QRectF(centre.x() - w / 2 + pick(-40, 40) * width / 1000.0,
                                     centre.y() - h / 2 + pick(-40, 40) * height / 1000.0, w, h),
                              w / 5, h / 5);
    }
    painter.drawPath(symbol);
    painter.setPen(QPen(QColor(20, 20, 20), width * 0.02, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(centre.x() - width * 0.1, centre.y() + height * 0.12),
                     QPointF(centre.x() + width * 0.1, centre.y() + height * 0.12));
    return image;
}

QImage MakePhoto(int seed, int width, int height)
{
    std::mt19937 random(std::uint32_t(seed) * 104729u + 3u);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> grain(0.0, 6.0);
    // Smooth noise from a coarse random grid, interpolated.
    const int gridWidth = 17;
    const int gridHeight = 13;
    std::vector<double> grid(std::size_t(gridWidth * gridHeight * 3));
    for (double &value : grid)
        value = unit(random) * 120.0 - 60.0;
    const double phase = unit(random) * 6.28;
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const double gy = double(y) / height * (gridHeight - 1);
        const int y0 = std::min(int(gy), gridHeight - 2);
        const double fy = gy - y0;
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double gx = double(x) / width * (gridWidth - 1);
            const int x0 = std::min(int(gx), gridWidth - 2);
            const double fx = gx - x0;
            int channel[3];
            for (int c = 0; c < 3; ++c) {
                const auto at = [&](int ix, int iy) {
                    return grid[std::size_t((iy * gridWidth + ix) * 3 + c)];
                };
                const double smooth = (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
                                      (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
                const double gradient =
                    128.0 + 60.0 * std::sin(phase + x * 0.002 * (c + 1) + y * 0.0015 * (3 - c));
                channel[c] = std::clamp(int(gradient + smooth + grain(random)), 0, 255);
            }
            row[x] = qRgb(channel[0], channel[1], channel[2]);
        }
    }
    return image;
}

std::vector<std::string> MakeSigns(const std::string &folder)
{
    std::filesystem::create_directories(folder);
    std::vector<std::string> signs;
    for (int i = 0; i < 45; ++i) {
        // 560 to 640 pixels a side, like signs drawn for the screen.
        const int width = 560 + (i * 37) % 81;
        const int height = 560 + (i * 53) % 81;
        signs.push_back(folder + "/" + std::to_string(101 + i) + ".jpg");
        testsupport::writeJpeg(signs.back(), MakeSign(i, width, height));
    }
    return signs;
}

std::vector<std::string> PhonePhotos(const std::string &folder, int count)
{
    namespace fs = std::filesystem;
    fs::create_directories(folder);
    std::vector<std::string> paths;
    for (int i = 1; i <= count; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/photo-%03d.jpg", i);
        paths.push_back(folder + name);
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&paths, &next] {
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            if (fs::exists(paths[i]))
                continue;
            // Written under another name first, so that an interrupted run leaves no half file.
            const std::string part = paths[i] + ".part";
            testsupport::writeJpeg(part, MakePhoto(int(i) + 1000, 4000, 3000), {.quality = 92});
            fs::rename(part, paths[i]);
        }
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back(work);
    work();
    for (std::thread &thread : threads)
        thread.join();
    return paths;
}

Fixtures MakeFixtures(const std::string &root)
{
    namespace fs = std::filesystem;
    Fixtures fixtures;
    fixtures.signs = MakeSigns(root + "/signs");
    fs::create_directories(root + "/photos");
    for (int i = 0; i < 45; ++i) {
        fixtures.photos.push_back(root + "/photos/" + std::to_string(101 + i) + ".jpg");
        testsupport::writeJpeg(fixtures.photos.back(), MakePhoto(i, 2000, 1500));
    }
    fixtures.big = root + "/big-8000x6000.jpg";
    testsupport::writeJpeg(fixtures.big, MakePhoto(99, 8000, 6000));
    return fixtures;
}

std::string MakeLibrary(const std::string &root, const std::vector<std::string> &pictures,
                        int count, LibraryOptions options)
{
    namespace fs = std::filesystem;
    const std::string first = root + "/" + signlib::DangerSignsFolder;
    const std::string second = root + "/" + signlib::NewSignsFolder;
    fs::create_directories(first);
    fs::create_directories(second);
    testsupport::writeJpeg(first + "/101.jpg", MakeSign(0, 64, 64));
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

} // namespace bench
