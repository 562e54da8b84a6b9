#include "progressscreenshot.h"

#include "progress/progresswindow.h"
#include "record/learningrecord.h"
#include "signlib/learning.h"
#include "signlib/signlibrary.h"

#include <QApplication>
#include <QTemporaryDir>

#include <map>
#include <random>

namespace {

// 17 December 2026, 19:00 in Germany.
constexpr signlib::Seconds Now = 1'797'530'400;
constexpr int UtcOffset = 3600;
// Long enough for the first signs to be learnt.
constexpr int PracticeDays = 70;
// Practised: the danger signs, the guide signs and the regulatory signs, in the group list's
// order; the others are untouched.
constexpr int PractisedGroups[] = {0, 2, 4};

std::vector<progress::ProgressGroup> libraryGroups(const QString &libraryDir)
{
    signlib::SignLibrary library;
    library.BaseDir = libraryDir.toStdString() + signlib::PathDelimiter;
    library.CheckGroupFolders();
    library.findFurtherGroups();
    // The names the window's group list gives the groups.
    std::vector<QString> names = {QStringLiteral("Allgemeine und besondere Gefahrzeichen"),
                                  QStringLiteral("Neue Verkehrszeichen seit 2020")};
    for (const std::string &further : library.FurtherGroups)
        names.push_back(QString::fromStdString(further));
    return progress::progressGroups(library, names);
}

// A learner who practises on most evenings of the last ten weeks: every due sign and a few new
// ones, right more often the higher the sign's box; a wrong answer takes a neighbouring sign's
// line, as similar signs stand side by side, or shows the answer.
std::vector<signlib::RecordedAnswer> practice(const std::vector<progress::ProgressGroup> &groups)
{
    std::mt19937 draw(20261217);
    struct Sign
    {
        const progress::ProgressGroup *group;
        std::size_t index;
        signlib::SignState state;
    };
    std::vector<Sign> signs;
    for (int group : PractisedGroups) {
        if (std::size_t(group) >= groups.size())
            continue;
        for (std::size_t i = 0; i < groups[std::size_t(group)].listing.fileNames.size(); ++i)
            signs.push_back({&groups[std::size_t(group)], i, {}});
    }
    // The new signs come in turns from each group.
    std::stable_sort(signs.begin(), signs.end(),
                     [](const Sign &left, const Sign &right) { return left.index < right.index; });

    const auto numberOf = [](const progress::ProgressGroup &group, std::size_t index) {
        return signlib::signNumberOf(group.listing.fileNames[index]);
    };
    std::vector<signlib::RecordedAnswer> rows;
    std::size_t nextNew = 0;
    // Today's practice is still to come: what it is to hold shows as due.
    for (int day = PracticeDays; day >= 1; --day) {
        if (draw() % 4 == 0)
            continue;
        signlib::Seconds time = signlib::localMidnightAfter(Now, -day, UtcOffset) + 17 * 3600;
        const std::size_t newSigns = 4 + draw() % 5;
        std::vector<Sign *> asked;
        for (Sign &sign : signs)
            if (sign.state.isDue(time))
                asked.push_back(&sign);
        for (std::size_t i = 0; i < newSigns && nextNew < signs.size(); ++i)
            asked.push_back(&signs[nextNew++]);
        for (Sign *sign : asked) {
            time += 20 + draw() % 40;
            if (time > Now)
                break;
            const bool right = int(draw() % 100) < 55 + 9 * sign->state.box;
            std::string key = numberOf(*sign->group, sign->index);
            if (!right) {
                const std::size_t count = sign->group->listing.fileNames.size();
                const std::size_t neighbour =
                    sign->index + 1 < count && (sign->index == 0 || draw() % 2 == 0)
                        ? sign->index + 1
                        : sign->index - 1;
                key = draw() % 6 == 0 ? std::string() : numberOf(*sign->group, neighbour);
            }
            const signlib::Answer answer{time, right};
            sign->state = signlib::afterAnswer(sign->state, answer, UtcOffset);
            rows.push_back(
                {{sign->group->listing.folder, numberOf(*sign->group, sign->index)}, answer, key});
        }
    }
    return rows;
}

} // namespace

QImage progressScreenshot(const QString &libraryDir)
{
    const QTemporaryDir folder;
    const std::vector<progress::ProgressGroup> groups = libraryGroups(libraryDir);
    record::LearningRecord record(
        folder.filePath(QStringLiteral("Lernstand.sqlite")).toStdString());
    for (const signlib::RecordedAnswer &row : practice(groups))
        record.add(row);
    record.flush();

    // The path a user of an installed copy sees, not the temporary one.
    progress::ProgressWindow window(
        groups, &record, "/home/anna/.local/share/lotsmar/Lernstand.sqlite", {Now, UtcOffset});
    window.resize(1120, 1000);
    window.show();
    QApplication::processEvents();
    return window.grab().toImage();
}
