#include "mainwindow/mainform.h"

#include "gallery/thumbnailcontrol.h"
#include "gallery/tilestore.h"
#include "mainwindow/controls.h"
#include "platform/displaytext.h"
#include "platform/errorbox.h"
#include "resources/resources.h"
#include "signlib/savedsettings.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>

namespace mainwindow {

namespace {

const QColor Silver(192, 192, 192);

QFont sansFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                      QStringLiteral("Sans Serif")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void setColour(QWidget *widget, QPalette::ColorRole role, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

// A picture drawn at twice the size for screens of device pixel ratio 2.
QImage highDpiPicture(const QString &path)
{
    QImage picture(path);
    picture.setDevicePixelRatio(2.0);
    return picture;
}

// The button draws the bottom-left pixel of its picture see-through; at twice the size the
// square of pixels that stands for it.
QImage withSeeThroughCorner(const QImage &picture)
{
    QImage shown = picture.convertToFormat(QImage::Format_ARGB32);
    shown.setDevicePixelRatio(picture.devicePixelRatio());
    const int side = qRound(picture.devicePixelRatio());
    for (int y = shown.height() - side; y < shown.height(); ++y) {
        for (int x = 0; x < side; ++x)
            shown.setPixel(x, y, 0);
    }
    return shown;
}

} // namespace

TMainForm::TMainForm(QWidget *parent) : QWidget(parent)
{
    // Opens in the background while the window is made.
    m_thumbnailCache.setStore(std::make_shared<gallery::TileStore>());
    initLotsmarResources();
    createControls();
    setUpQuizArea();
    FormCreate();
}

TMainForm::~TMainForm()
{
    FormDestroy();
}

void TMainForm::setOuterWidth(int outerWidth)
{
    resize(outerWidth - WindowFrameWidth, height());
}

void TMainForm::setOuterHeight(int outerHeight)
{
    resize(width(), outerHeight - FrameHeight);
}

void TMainForm::createControls()
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Lerne die Bedeutung der deutschen Verkehrsschilder - V. 2.0"));
    setWindowIcon(QIcon(QStringLiteral(":/lotsmar.png")));
    resize(753, 674);
    setMinimumWidth(MinimumOuterWidth - WindowFrameWidth);
    setAutoFillBackground(true);
    setColour(this, QPalette::Window, Silver);
    setFont(sansFont(13, false));
    const QFont bold16 = sansFont(16, true);

    auto name = [](QObject *object, const char *objectName) {
        object->setObjectName(QLatin1String(objectName));
    };

    // Created in this order, so that a later control lies in front of an earlier one.
    Bevel1 = new QFrame(this);
    name(Bevel1, "Bevel1");
    Bevel1->setFrameStyle(QFrame::Box | QFrame::Sunken);
    Bevel1->setGeometry(20, 34, 714, 3);
    m_anchors.add(Bevel1, Anchors::Left | Anchors::Top | Anchors::Right);

    ScrollBox1 = new ScrollBox(this);
    name(ScrollBox1, "ScrollBox1");
    ScrollBox1->setGeometry(20, 75, 715, 564);
    ScrollBox1->setToolTip(
        QStringLiteral("Für die Bedeutung zusehen, auf Verkehrsschild klicken."));
    ScrollBox1->setFocusPolicy(Qt::ClickFocus);
    ScrollBox1->viewport()->setAutoFillBackground(true);
    setColour(ScrollBox1->viewport(), QPalette::Window, Silver);
    ScrollBox1->viewport()->setBackgroundRole(QPalette::Window);
    m_anchors.add(ScrollBox1, Anchors::Left | Anchors::Top | Anchors::Right | Anchors::Bottom);

    Memo1 = new QPlainTextEdit(QStringLiteral("Memo1"), ScrollBox1->content());
    name(Memo1, "Memo1");
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setGeometry(504, 304, 185, 109);
    Memo1->hide();

    Panel1 = new Panel(this);
    name(Panel1, "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(20, 213, 715, 420);
    setColour(Panel1, QPalette::Window, Qt::white);
    Panel1->hide();
    m_anchors.add(Panel1, Anchors::Left | Anchors::Top | Anchors::Right | Anchors::Bottom);

    Image1 = new ImageControl(Panel1);
    name(Image1, "Image1");
    Image1->setGeometry(290, 36, 123, 105);
    Image1->setAutoSize(true);
    m_anchors.add(Image1, Anchors::Left | Anchors::Top | Anchors::Right, true);

    // The quiz view's two captions: bold black on white, sized to their text once the font is
    // set.
    const auto addCaption = [&](const char *objectName, const QString &text, QPoint at) {
        auto *label = new Label(text, Panel1);
        name(label, objectName);
        label->setFont(bold16);
        setColour(label, QPalette::WindowText, Qt::black);
        setColour(label, QPalette::Window, Qt::white);
        label->setCaption(label->text());
        label->move(at);
        m_anchors.add(label, Anchors::Top, true);
        return label;
    };
    Label1 = addCaption("Label1", QStringLiteral("Was bedeutet dieses Schild?"), {240, 5});
    Label2 = addCaption("Label2", QStringLiteral("Klicken Sie hier auf die richtige Antwort:"),
                        {215, 166});

    ListBox1 = new AnswerListBox(Panel1);
    name(ListBox1, "ListBox1");
    ListBox1->setFont(bold16);
    ListBox1->setGeometry(8, 196, 700, 224);
    m_anchors.add(ListBox1, Anchors::Left | Anchors::Top | Anchors::Right | Anchors::Bottom, false,
                  [list = ListBox1](int height) { return list->integralHeight(height); });
    ListBox1->setGeometry(8, 196, 700, ListBox1->integralHeight(224));

    ComboBox1 = new QComboBox(this);
    name(ComboBox1, "ComboBox1");
    ComboBox1->setFont(bold16);
    ComboBox1->addItem(QStringLiteral("Allgemeine und besondere Gefahrzeichen"));
    ComboBox1->addItem(QStringLiteral("Neue Verkehrszeichen seit 2020"));
    ComboBox1->setCurrentIndex(-1);
    ComboBox1->setToolTip(QStringLiteral("Gruppe der Verkehrsschilder auswählen"));
    ComboBox1->setGeometry(79, 42, 655, 28);
    m_anchors.add(ComboBox1, Anchors::Left | Anchors::Top | Anchors::Right);

    Panel2 = new Panel(this);
    name(Panel2, "Panel2");
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel2->setGeometry(20, 74, 716, 135);
    Panel2->setFont(sansFont(40, true));
    setColour(Panel2, QPalette::WindowText, QColor(128, 128, 128));
    setColour(Panel2, QPalette::Window, palette().color(QPalette::Button));
    Panel2->setCaption(QStringLiteral("?"));
    Panel2->hide();
    m_anchors.add(Panel2, Anchors::Left | Anchors::Top | Anchors::Right);

    // The verdict's two pictures, hidden until an answer is judged.
    const auto addVerdictImage = [&](const char *objectName, const QString &picture,
                                     const QString &highDpiPath, QPoint at) {
        auto *image = new ImageControl(Panel2);
        name(image, objectName);
        image->setAutoSize(true);
        image->setTransparent(true);
        image->setPicture(QImage(picture));
        image->setHighDpiPicture(highDpiPicture(highDpiPath));
        image->move(at);
        image->hide();
        m_anchors.add(image, Anchors::Left | Anchors::Top, true);
        return image;
    };
    RichtigImage = addVerdictImage("RichtigImage", QStringLiteral(":/richtig.png"),
                                   QStringLiteral(":/richtig@2x.png"), {377, 76});
    FalschImage = addVerdictImage("FalschImage", QStringLiteral(":/falsch.png"),
                                  QStringLiteral(":/falsch@2x.png"), {72, 76});

    Memo2 = new QTextEdit(Panel2);
    name(Memo2, "Memo2");
    Memo2->setFont(bold16);
    Memo2->setAcceptRichText(false);
    Memo2->setLineWrapMode(QTextEdit::WidgetWidth);
    Memo2->setWordWrapMode(QTextOption::WordWrap);
    Memo2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo2->setFocusPolicy(Qt::ClickFocus);
    setColour(Memo2, QPalette::Base, Qt::white);
    Memo2->setGeometry(1, 1, 714, 56);
    m_anchors.add(Memo2, Anchors::Left | Anchors::Top | Anchors::Right);

    ToolBar1 = new ToolBar(this);
    name(ToolBar1, "ToolBar1");
    ToolBar1->setGeometry(0, 0, 753, 36);
    setColour(ToolBar1, QPalette::Window, Silver);

    ToolButton4 = new ToolSeparator(20);
    name(ToolButton4, "ToolButton4");
    ToolBar1->addItem(ToolButton4);

    ZurueckBtn = new QPushButton(QStringLiteral("<------"));
    name(ZurueckBtn, "ZurueckBtn");
    ZurueckBtn->setFont(sansFont(16, false));
    setColour(ZurueckBtn, QPalette::ButtonText, Qt::black);
    ZurueckBtn->setToolTip(QStringLiteral("Zurück"));
    ZurueckBtn->resize(52, 31);
    ToolBar1->addItem(ZurueckBtn);

    Trenner = new ToolSeparator(162);
    name(Trenner, "Trenner");
    ToolBar1->addItem(Trenner);

    ZeigDieAntwortBtn = new QPushButton;
    name(ZeigDieAntwortBtn, "ZeigDieAntwortBtn");
    {
        // The icon holds both sizes and hands each screen the one for its pixel ratio.
        const QImage face(QStringLiteral(":/zeigantwort.png"));
        QIcon icon;
        for (QImage picture : {face, highDpiPicture(QStringLiteral(":/zeigantwort@2x.png"))}) {
            if (picture.isNull())
                continue;
            picture = withSeeThroughCorner(picture);
            icon.addPixmap(QPixmap::fromImage(picture));
        }
        ZeigDieAntwortBtn->setIcon(icon);
        ZeigDieAntwortBtn->setIconSize(face.isNull() ? QSize(240, 30) : face.size());
    }
    // Enter in the quiz view reaches this button from wherever the focus is.
    ZeigDieAntwortBtn->setAutoDefault(true);
    ZeigDieAntwortBtn->resize(241, 31);
    ToolBar1->addItem(ZeigDieAntwortBtn);

    StatusBar1 = new QStatusBar(this);
    name(StatusBar1, "StatusBar1");
    StatusBar1->setSizeGripEnabled(true);
    StatusBar1->setGeometry(0, 650, 753, 24);

    ProgressBar1 = new QProgressBar(this);
    name(ProgressBar1, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(4, 655, 150, 17);
    ProgressBar1->hide();
    m_anchors.add(ProgressBar1, Anchors::Left | Anchors::Bottom);

    HilfeBtn = new QPushButton(QStringLiteral("?"), this);
    name(HilfeBtn, "HilfeBtn");
    HilfeBtn->setToolTip(QStringLiteral("Hilfedatei öffnen"));
    HilfeBtn->setGeometry(20, 42, 52, 28);
    m_anchors.add(HilfeBtn, Anchors::Left | Anchors::Top);

    Timer1 = new QTimer(this);
    name(Timer1, "Timer1");
    Timer1->setInterval(500);

    // Names a screen reader reads for controls whose text or picture says little on its own.
    ScrollBox1->setAccessibleName(QStringLiteral("Übersicht der Verkehrsschilder"));
    ComboBox1->setAccessibleName(QStringLiteral("Gruppe der Verkehrsschilder"));
    HilfeBtn->setAccessibleName(QStringLiteral("Hilfe"));
    HilfeBtn->setAccessibleDescription(HilfeBtn->toolTip());
    ZurueckBtn->setAccessibleName(QStringLiteral("Zurück zur Übersicht"));
    ZeigDieAntwortBtn->setAccessibleName(QStringLiteral("Zeig mir die richtige Antwort"));
    Image1->setAccessibleName(QStringLiteral("Verkehrsschild"));
    ListBox1->setAccessibleName(QStringLiteral("Antworten"));
    Panel2->setAccessibleName(QStringLiteral("Ergebnis"));
    Memo2->setAccessibleName(QStringLiteral("Ergebnis"));
    RichtigImage->setAccessibleName(QStringLiteral("Richtig"));
    FalschImage->setAccessibleName(QStringLiteral("Falsch"));

    setTabOrder(ComboBox1, HilfeBtn);
    setTabOrder(HilfeBtn, ListBox1);
    setTabOrder(ListBox1, ZeigDieAntwortBtn);
    setTabOrder(ZeigDieAntwortBtn, ZurueckBtn);

    connect(ComboBox1, &QComboBox::activated, this, [this](int index) {
        if (index != m_comboIndex) {
            m_comboIndex = index;
            ComboBox1Change();
        }
    });
    connect(ListBox1, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_selectingFromCode)
            ListBox1Click();
    });
    connect(ZeigDieAntwortBtn, &QPushButton::clicked, this, [this] { ZeigDieAntwortBtnClick(); });
    connect(ZurueckBtn, &QPushButton::clicked, this, [this] { ZurueckBtnClick(); });
    connect(Panel1, &Panel::clicked, this, [this] { Panel1Click(); });
    connect(Image1, &ImageControl::clicked, this, [this] { Image1Click(); });
    connect(HilfeBtn, &QPushButton::clicked, this, [this] { HilfeBtnClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

void TMainForm::FormCreate()
{
    qApp->installEventFilter(this);
    m_library.determineBaseDir();
    IniFileName = m_library.BaseDir + signlib::SettingsFileName;
    ApplySavedSize();
    const std::string message = m_library.CheckGroupFolders();
    if (!message.empty()) {
        platform::showInformationBox(nullptr, platform::displayText(message));
        m_startupFailed = true;
        return;
    }
    m_library.findFurtherGroups();
    for (const std::string &group : m_library.FurtherGroups)
        ComboBox1->addItem(platform::displayText(group));
    m_library.PictureFiles.clear();
}

void TMainForm::paintEvent(QPaintEvent *)
{
    FormPaint();
}

void TMainForm::FormPaint()
{
    // The first paint builds the gallery; it runs right after this paint, since a build
    // repaints its progress bar and must not do so from inside a paint.
    if (!FirstPaint || m_firstPaintQueued || m_startupFailed)
        return;
    m_firstPaintQueued = true;
    QTimer::singleShot(0, this, [this] { runFirstPaint(); });
}

void TMainForm::runFirstPaint()
{
    ComboBox1->setCurrentIndex(0);
    m_comboIndex = 0;
    ApplySavedGroup();
    m_library.SelectGroup(ComboBox1->currentIndex());
    LadeDieBilder();
    ScrollBox1->resize(outerWidth() - 55, ScrollBox1->height());
    SavedSeparatorWidth = Trenner->width();
    ZurueckBtn->hide();
    ZeigDieAntwortBtn->hide();
    FirstPaint = false;
}

void TMainForm::FormDestroy()
{
    if (m_ending)
        return;
    m_ending = true;
    qApp->removeEventFilter(this);
    Timer1->stop();
    FreeThumbnails();
    // A run that ended for a missing group folder selected nothing; its settings stay as they
    // were.
    if (!m_startupFailed)
        SaveSettings();
}

void TMainForm::fatalEnd(const std::string &message)
{
    platform::showInformationBox(this, platform::displayText(message));
    close();
}

void TMainForm::showEvent(QShowEvent *event)
{
    if (!m_shown && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        // Centred on the screen with the size it opens with; a window larger than the screen
        // keeps its title bar on it.
        const QRect available = screen()->availableGeometry();
        const QSize outer(outerWidth(), outerHeight());
        move(available.x() + std::max(0, (available.width() - outer.width()) / 2),
             available.y() + std::max(0, (available.height() - outer.height()) / 2));
    }
    if (!m_shown && windowHandle() != nullptr) {
        // Queued: the widgets take the new screen's pixel ratio after the signal.
        connect(windowHandle(), &QWindow::screenChanged, this, &TMainForm::redrawTilesForScreen,
                Qt::QueuedConnection);
        connect(windowHandle(), &QWindow::screenChanged, this, &TMainForm::fitMinimumHeight);
    }
    m_shown = true;
    QWidget::showEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent *)
{
    // The anchors go on from the size they last laid out for: a resize that the window system
    // reports late carries an old size that is no longer the window's.
    const QSize oldSize = std::exchange(m_anchoredSize, size());
    ToolBar1->setGeometry(0, 0, width(), ToolBar1->height());
    StatusBar1->setGeometry(0, height() - StatusBar1->height(), width(), StatusBar1->height());
    m_anchors.parentResized(this, oldSize);
    fitQuizArea();
    SizeIsMaximized = isMaximized();
    FormResize();
}

} // namespace mainwindow
