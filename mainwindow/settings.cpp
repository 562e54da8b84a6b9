#include "mainwindow/mainform.h"

#include "gallery/thumbnail.h"
#include "mainwindow/controls.h"
#include "platform/profile.h"
#include "signlib/platformerror.h"
#include "signlib/text.h"

#include <QComboBox>
#include <QScreen>

#include <algorithm>
#include <optional>

namespace mainwindow {

namespace {

const std::string Section = "Einstellung";

std::optional<int> ToInt(const std::string &text)
{
    try {
        return signlib::StrToInt(text);
    } catch (const signlib::PlatformError &) {
        return std::nullopt;
    }
}

} // namespace

int TMainForm::minimumOuterHeight() const
{
    // The tool bar, the group selector and one whole row of the gallery above the status bar,
    // with the gaps of the designed window.
    const int belowGallery = height() - ScrollBox1->geometry().bottom() - 1;
    return ScrollBox1->y() + 2 * ScrollBox1->frameWidth() + gallery::TileMargin +
           gallery::TileSize + belowGallery + FrameHeight;
}

// A stored value that is not a number is ignored as if it were missing: the window opens as
// designed, and the next end of the program writes a good value over it. A stored size is
// limited before it is applied, so that the whole window shows on the screen, title bar
// included, and shows at least the first row of the gallery: a value out of range (a huge, a
// zero or a negative size) is replaced by the limited size at the end.
void TMainForm::ApplySavedSize()
{
    const std::string size = platform::GetPrivateProfileString(Section, "Groesse", IniFileName);
    if (size.empty())
        return;
    const std::size_t x = size.find('x');
    const std::string widthText = x == std::string::npos ? std::string() : size.substr(0, x);
    const std::string heightText = x == std::string::npos ? std::string() : size.substr(x + 1, 5);
    const auto width = ToInt(widthText);
    const auto height = ToInt(heightText);
    if (!width || !height)
        return;
    const QSize available = screen()->availableGeometry().size();
    const int lowestHeight = minimumOuterHeight();
    const auto limited = [](int value, int lowest, int highest) {
        return std::max(lowest, std::min(value, highest));
    };
    setOuterWidth(limited(*width, MinimumOuterWidth, available.width()));
    setOuterHeight(limited(*height, lowestHeight, available.height()));
}

void TMainForm::ApplySavedGroup()
{
    const std::string group = platform::GetPrivateProfileString(Section, "Auswahl", IniFileName);
    if (group.empty())
        return;
    const auto index = ToInt(group);
    if (!index)
        return;
    // Entries beyond the list select the first; negative ones select none.
    ComboBox1->setCurrentIndex(*index >= ComboBox1->count() ? 0 : *index < 0 ? -1 : *index);
    m_comboIndex = ComboBox1->currentIndex();
}

void TMainForm::SaveSettings()
{
    // Before the first paint no group has been selected from the file yet; storing the empty
    // selection would lose the stored one.
    if (FirstPaint)
        return;
    platform::WritePrivateProfileString(Section, "Auswahl",
                                        std::to_string(ComboBox1->currentIndex()), IniFileName);
    if (MaximizedByCommand)
        return;
    platform::WritePrivateProfileString(
        Section, "Groesse", std::to_string(outerWidth()) + "x" + std::to_string(outerHeight()),
        IniFileName);
}

} // namespace mainwindow
