// The window as it stands when it is created, before anything has run on it.
#include "windowsupport/libraryfixture.h"

#include "mainwindow/controls.h"
#include "mainwindow/mainform.h"

#include <QComboBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using mainwindow::Panel;
using mainwindow::TMainForm;

namespace {

// One row per named control: its parent's object name, its geometry in that parent's coordinates,
// and whether it starts hidden.
struct ControlCase
{
    const char *name;
    const char *parent;
    QRect geometry;
    bool hidden;
};

const ControlCase FormControls[] = {
    {"Bevel1", "MainForm", {20, 34, 714, 3}, false},
    {"ScrollBox1", "MainForm", {20, 75, 715, 564}, false},
    // The quiz view's panels stand in an area whose content has the window's coordinates.
    {"Panel1", "QuizAreaContent", {20, 213, 715, 420}, true},
    {"Image1", "Panel1", {290, 36, 123, 105}, false},
    // 11 whole rows of 20 inside the list's two-pixel sunken frame.
    {"ListBox1", "Panel1", {8, 196, 700, 224}, false},
    {"ComboBox1", "MainForm", {79, 42, 655, 28}, false},
    {"Panel2", "QuizAreaContent", {20, 74, 716, 135}, true},
    {"RichtigImage", "Panel2", {377, 76, 206, 50}, true},
    {"FalschImage", "Panel2", {72, 76, 206, 50}, true},
    {"Memo2", "Panel2", {1, 1, 714, 56}, false},
    {"ToolBar1", "MainForm", {0, 0, 753, 36}, false},
    {"ZurueckBtn", "ToolBar1", {20, 2, 52, 31}, false},
    {"ZeigDieAntwortBtn", "ToolBar1", {234, 2, 241, 31}, false},
    {"StatusBar1", "MainForm", {0, 650, 753, 24}, false},
    {"ProgressBar1", "MainForm", {4, 655, 150, 17}, true},
    {"HilfeBtn", "MainForm", {20, 42, 52, 28}, false},
};

} // namespace

TEST(Form, ControlsStandWhereTheFormPutsThem)
{
    LibraryFixture library;
    TMainForm form;
    // The client area is 753 by 674; the outer size adds the window frame, 16 pixels in width and
    // 39 in height.
    EXPECT_EQ(form.size(), QSize(753, 674));
    EXPECT_EQ(form.outerWidth(), 769);
    EXPECT_EQ(form.outerHeight(), 713);
    for (const ControlCase &c : FormControls) {
        SCOPED_TRACE(c.name);
        // Found by object name anywhere below the form, so the parent check that follows is what
        // pins its place in the widget tree.
        auto *control = form.findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget()->objectName(), QLatin1String(c.parent));
        EXPECT_EQ(control->geometry(), c.geometry);
        EXPECT_EQ(control->isHidden(), c.hidden);
    }
}

TEST(Form, TextsAndHints)
{
    LibraryFixture library;
    TMainForm form;
    EXPECT_EQ(form.windowTitle(),
              QStringLiteral("Lerne die Bedeutung der deutschen Verkehrsschilder - V. 2.0"));
    // The selector holds three groups but starts with none current (-1); a group is chosen only
    // later.
    EXPECT_EQ(form.ComboBox1->count(), 3);
    EXPECT_EQ(form.ComboBox1->itemText(0),
              QStringLiteral("Allgemeine und besondere Gefahrzeichen"));
    EXPECT_EQ(form.ComboBox1->itemText(1), QStringLiteral("Neue Verkehrszeichen seit 2020"));
    EXPECT_EQ(form.ComboBox1->itemText(2), QStringLiteral("Wiederholen"));
    EXPECT_EQ(form.ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form.Label1->text(), QStringLiteral("Was bedeutet dieses Schild?"));
    EXPECT_EQ(form.Label2->text(), QStringLiteral("Klicken Sie hier auf die richtige Antwort:"));
    EXPECT_EQ(form.Panel2->caption(), QStringLiteral("?"));
    EXPECT_EQ(form.ZurueckBtn->text(), QStringLiteral("<------"));
    EXPECT_EQ(form.HilfeBtn->text(), QStringLiteral("?"));
    EXPECT_EQ(form.ScrollBox1->toolTip(),
              QStringLiteral("Für die Bedeutung zusehen, auf Verkehrsschild klicken."));
    EXPECT_EQ(form.ComboBox1->toolTip(), QStringLiteral("Gruppe der Verkehrsschilder auswählen"));
    EXPECT_EQ(form.ZurueckBtn->toolTip(), QStringLiteral("Zurück"));
    EXPECT_EQ(form.HilfeBtn->toolTip(), QStringLiteral("Hilfedatei öffnen"));
    // None of these widgets, the form itself included, may carry a tool tip.
    for (QWidget *silent : std::initializer_list<QWidget *>{form.ZeigDieAntwortBtn, form.Panel1,
                                                            form.ListBox1, form.Panel2, &form})
        EXPECT_TRUE(silent->toolTip().isEmpty()) << silent->objectName().toStdString();
}

TEST(Form, ListShowsTheMeaningAloneButKeepsTheWholeRow)
{
    LibraryFixture library;
    TMainForm form;
    // Panel1 starts hidden, so it is shown first; otherwise the list would be neither laid out nor
    // painted.
    form.Panel1->show();
    form.show();
    // The first row's text keeps the tab and key, yet it must paint exactly like the second row,
    // which holds the meaning alone.
    form.ListBox1->addItem(QStringLiteral("Kreuzung\t\t102"));
    form.ListBox1->addItem(QStringLiteral("Kreuzung"));
    EXPECT_EQ(form.ListBox1->item(0)->text(), QStringLiteral("Kreuzung\t\t102"));
    const QImage shown = form.ListBox1->viewport()->grab().toImage();
    const QRect row0 = form.ListBox1->visualItemRect(form.ListBox1->item(0));
    const QRect row1 = form.ListBox1->visualItemRect(form.ListBox1->item(1));
    // 20 pixels is the row height that the list's height rounding and the geometry table are built
    // on.
    EXPECT_EQ(row0.height(), 20);
    EXPECT_EQ(shown.copy(row0), shown.copy(row1));
}

TEST(Form, ListHeightShowsWholeRowsOnly)
{
    LibraryFixture library;
    TMainForm form;
    // The frame counted on top and bottom: 4 for a two-pixel frame.
    const int border = 2 * form.ListBox1->frameWidth();
    // Together the three checks allow only one answer, the requested height rounded down to whole
    // rows. With a 4-pixel border, 243 gives 4 + 11 × 20 = 224, as does 230; 250 gives 244; and 21
    // leaves room for no row, so it gives 4.
    for (const int requested : {224, 230, 243, 250, 21}) {
        SCOPED_TRACE(requested);
        const int height = form.ListBox1->integralHeight(requested);
        EXPECT_LE(height, requested);
        EXPECT_GT(height + 20, requested);
        EXPECT_EQ((height - border) % 20, 0);
    }
}

TEST(Form, SeparatorWidthMovesTheRevealButton)
{
    LibraryFixture library;
    TMainForm form;
    // The reveal button stands after the separator Trenner in the toolbar, so widening Trenner by
    // 10 and rearranging must move the button by the same 10.
    const int left = form.ZeigDieAntwortBtn->x();
    form.Trenner->resize(form.Trenner->width() + 10, form.Trenner->height());
    form.ToolBar1->arrange();
    EXPECT_EQ(form.ZeigDieAntwortBtn->x(), left + 10);
}

TEST(Form, LabelsSwallowClicksWhileThePanelSurfaceReportsThem)
{
    LibraryFixture library;
    TMainForm form;
    form.Panel1->show();
    form.show();
    int clicks = 0;
    // A click on either label inside the panel must not emit the panel's clicked signal; a click
    // on bare panel surface at (20, 100) emits it once.
    QObject::connect(form.Panel1, &Panel::clicked, [&] { ++clicks; });
    QTest::mouseClick(form.Label1, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(form.Label2, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicks, 0);
    QTest::mouseClick(form.Panel1, Qt::LeftButton, {}, QPoint(20, 100));
    EXPECT_EQ(clicks, 1);
}

TEST(Form, AnchorsFollowTheWindow)
{
    LibraryFixture library;
    TMainForm form;
    form.show();
    const QRect help = form.HilfeBtn->geometry();
    const QRect progress = form.ProgressBar1->geometry();
    const int panel1 = form.Panel1->width(), panel2 = form.Panel2->width();
    const int combo = form.ComboBox1->width(), memo = form.Memo2->width();
    const int list = form.ListBox1->width(), bevel = form.Bevel1->width();
    // After growing by 100 in width and 40 in height, stretched controls widen by 100 and the
    // progress bar moves down 40 with the bottom edge. The help button stays put, and the status
    // bar spans the bottom 24 pixels.
    form.resize(form.width() + 100, form.height() + 40);
    EXPECT_EQ(form.Panel1->width(), panel1 + 100);
    EXPECT_EQ(form.Panel2->width(), panel2 + 100);
    EXPECT_EQ(form.Bevel1->width(), bevel + 100);
    EXPECT_EQ(form.ListBox1->width(), list + 100);
    EXPECT_EQ(form.Memo2->width(), memo + 100);
    // Panel1 starts 715 wide and the selector 655 wide, which is already 715 minus 60; after the
    // resize they are 815 and 755.
    EXPECT_EQ(form.ComboBox1->width(), form.Panel1->width() - 60); // the layout's own rule
    EXPECT_NE(form.ComboBox1->width(), combo);
    EXPECT_EQ(form.HilfeBtn->geometry(), help);
    EXPECT_EQ(form.ProgressBar1->geometry(), progress.translated(0, 40));
    EXPECT_EQ(form.StatusBar1->geometry(), QRect(0, form.height() - 24, form.width(), 24));
}
