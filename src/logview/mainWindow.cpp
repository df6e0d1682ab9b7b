/*
 * Builds the log viewer's window and joins its scroll bars, search row, overview strip and menu to
 * the log view. Opening, reloading and searching run as background jobs: the worker computes from
 * captured copies and returns a function, and that finish step alone changes the window. A ready
 * file passes through fileReady, which replaces the shared buffer and line source, and then
 * resetViewForFile, which puts the view at the top. Search hits are kept as an ascending list of
 * line numbers with a current index, which the next and previous buttons walk. Scrolling goes
 * through the scroll bars, whose change handlers copy the value into the log view. Closing first
 * lets the analysis windows settle unsaved work, then cancels the jobs and drops the file.
 */
#include "logview/mainWindow.h"

#include "app/Pictures.h"
#include "app/widgets/AboutWindow.h"
#include "logfile/DynamicBuffer.h"
#include "logview/GotoLineWindow.h"
#include "logview/LineScrollBar.h"
#include "logview/LogFileOpener.h"
#include "logview/LogSummaryCanvas.h"
#include "logview/LogSummaryCanvasOverlay.h"
#include "logview/LogViewCanvas.h"
#include "logview/LogViewPreferences.h"
#include "logview/MainMenuBar.h"
#include "logview/WholeFileSearch.h"
#include "logview/ZoomCanvas.h"
#include "platform/Exceptions.h"
#include "platform/MemoryLimit.h"
#include "platform/MsgReport.h"
#include "platform/NativeFileName.h"
#include "platform/Pcre2Regex.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/ModalService.h"
#include "platform/widgets/UnsavedWork.h"
#include "platform/widgets/WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <algorithm>
#include <limits>
#include <utility>

const QString mainWindow::kNeedsFileMessage =
    QStringLiteral("Regex Analysis Needs a File to be Opened First");
const QString mainWindow::kTitlePrefix = QStringLiteral("Skelvane : ");

// The three hooks let other code supply windows that this class does not build. An empty analysis
// or preferences hook makes its menu action throw, while an empty about hook falls back to the
// built-in AboutWindow. They are static, so one setting serves all instances.
std::function<QWidget*(mainWindow&, const QString&)> mainWindow::openRegexWindowHook;
std::function<void(QWidget*)> mainWindow::aboutWindowHook;
std::function<void(QWidget*)> mainWindow::preferencesWindowHook;

namespace {

// Set by the constructor of the first window and cleared by that window's destructor, so it never
// points at a destroyed window. It has no lock; instance() checks the thread before reading it.
mainWindow* gInstance = nullptr;

const QColor kSearchFieldBackground(0xFF, 0xFF, 0xFF);
const QColor kSearchFieldText(0x00, 0x00, 0x00);

// Must match the width LogSummaryCanvas is placed with in createControls, since the log view gives
// up and takes back exactly this much when the strip is switched.
constexpr int kStripWidth = 62;
// Height the log view gains while the search row is hidden. The view starts at 20 and is placed
// 351 high, so it ends at 371, just above the search field at 373; with the band added it ends at
// 397 of 400.
constexpr int kSearchBand = 26;

// A control's place in its window's layout: a size that a narrow window cut to nothing keeps what
// it lacks, so the check boxes change it by their whole amounts and give back exactly that.
QRect placeOf(const QWidget* control)
{
    // A control whose parent has no AnchorLayout has no stored place, so its actual geometry
    // stands in for it; setPlace makes the same distinction when writing.
    const AnchorLayout* layout = AnchorLayout::of(control->parentWidget());
    return layout ? layout->placeOf(control) : control->geometry();
}

void setPlace(QWidget* control, const QRect& place)
{
    if (AnchorLayout* layout = AnchorLayout::of(control->parentWidget()))
        layout->setPlace(control, place);
    else
        control->setGeometry(place);
}

void growLogView(QWidget* view, int width, int height)
{
    // Works from the stored place and takes negative amounts to shrink. A view placed 518 wide
    // grows by 62 to 580, and -62 brings it back to 518.
    QRect place = placeOf(view);
    place.setSize(place.size() + QSize(width, height));
    setPlace(view, place);
}

QIcon drawnIcon(const QString& name)
{
    // The application's own picture when it has one.
    static const QHash<QString, QPixmap (*)()> pictures = {
        {QStringLiteral("up_set"), &up_set},
        {QStringLiteral("down_set"), &down_set},
        {QStringLiteral("find_next_set"), &find_next_set},
        {QStringLiteral("find_previous_set"), &find_previous_set},
        {QStringLiteral("binoculars_set"), &binoculars_set}};
    // An unknown name yields a null function pointer from the table and falls through to the
    // drawing below, as does a picture that loads as null. The caller therefore gets an icon in
    // each case.
    if (const auto picture = pictures.value(name)) {
        const QPixmap pixmap = picture();
        if (!pixmap.isNull())
            return QIcon(pixmap);
    }
    QPixmap pixmap(16, 16);
    // A new QPixmap has undefined contents, so it must be cleared before painting or the area
    // around the shape would show leftover pixels.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 60));
    if (name == QLatin1String("up_set")) {
        painter.drawPolygon(QPolygonF({QPointF(8, 3), QPointF(14, 12), QPointF(2, 12)}));
    } else if (name == QLatin1String("down_set")) {
        painter.drawPolygon(QPolygonF({QPointF(2, 4), QPointF(14, 4), QPointF(8, 13)}));
    } else if (name == QLatin1String("find_next_set")) {
        painter.drawPolygon(QPolygonF({QPointF(4, 2), QPointF(13, 8), QPointF(4, 14)}));
    } else if (name == QLatin1String("find_previous_set")) {
        painter.drawPolygon(QPolygonF({QPointF(12, 2), QPointF(3, 8), QPointF(12, 14)}));
    } else {
        // Any name not matched above, binoculars_set included, gets two outlined circles joined by
        // a short bridge. The solid brush and missing pen used for the triangles have to be
        // swapped first, or the circles would be filled and the bridge would not show.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(60, 60, 60), 2));
        painter.drawEllipse(QPointF(4.5, 9), 3, 3);
        painter.drawEllipse(QPointF(11.5, 9), 3, 3);
        painter.drawLine(QPointF(7.5, 8), QPointF(8.5, 8));
    }
    return QIcon(pixmap);
}

QToolButton* makeButton(QWidget* parent, const QString& name, const QString& icon, const QString& tooltip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setIcon(drawnIcon(icon));
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    return button;
}

QCheckBox* makeCheckBox(QWidget* parent, const QString& name, const QString& caption, bool checked)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->setChecked(checked);
    return box;
}

} // namespace

mainWindow::mainWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(kTitle);
    // Only the first window becomes the shared instance; a further one built directly leaves the
    // pointer alone, and its destructor does too.
    if (!gInstance)
        gInstance = this;
    // The menu bar has to be in place before createControls, which adds the bar's height to the
    // window's size and limits. It must be a MainMenuBar because the cast at the end of this
    // constructor relies on that type.
    setMenuBar(new MainMenuBar(this));
    createControls();

    mFreeMemory = [] { return MemoryLimit::availableBytes(); };
    mProgressTimer.setInterval(100);
    guardedConnect(&mProgressTimer, &QTimer::timeout, this, &mainWindow::updateProgress,
                   QStringLiteral("mainWindow::updateProgress"));
    // Single shot and restarted by each resizeEvent of a visible window, so Event_Resized runs
    // once, 150 ms after the last size change. A drag that sends an event every 20 ms rebuilds the
    // pictures only when it pauses or ends.
    mResizeEndTimer.setSingleShot(true);
    mResizeEndTimer.setInterval(150);
    guardedConnect(&mResizeEndTimer, &QTimer::timeout, this, &mainWindow::Event_Resized,
                   QStringLiteral("mainWindow::Event_Resized"));

    bindMenuHandlers(static_cast<MainMenuBar*>(menuBar()));
}

mainWindow::~mainWindow()
{
    // The jobs and picture builds are ended here, while the controls and the file they refer to
    // still exist: members go after this body, and the child widgets only in the base class
    // destructor.
    mOpenJob.reset();
    mSearchJob.reset();
    if (mSummary)
        mSummary->cancelBuild();
    if (mOverlay)
        mOverlay->cancelBuild();
    if (gInstance == this)
        gInstance = nullptr;
}

mainWindow* mainWindow::instance()
{
    // Creation touches widgets and the unlocked instance pointer, so the thread is checked before
    // either.
    UIThread::check(QStringLiteral("mainWindow"));
    if (!gInstance) {
        // The constructor itself stores the new window in gInstance, which is why nothing is
        // assigned here. Because the window deletes itself on closing and its destructor clears
        // the pointer, a call after that builds a fresh window.
        auto* window = new mainWindow();
        window->setAttribute(Qt::WA_DeleteOnClose);
        WindowPlacement::centerOnMainScreen(window);
    }
    return gInstance;
}

mainWindow* mainWindow::existingInstance()
{
    // Creates nothing and may return null, so callers must test the result.
    return gInstance;
}

void mainWindow::bindMenuHandlers(MainMenuBar* menuBar)
{
    // The names are the keys the menu bar looks its handlers up by, so they must agree with those
    // MainMenuBar uses. The handlers capture this window, which owns the menu bar as its parent.
    menuBar->AddMenuHandler(QStringLiteral("FileQuit"), [this](qint64) { return _FileQuit_Action(); });
    menuBar->AddMenuHandler(QStringLiteral("FontMenuItem"),
                            [this](qint64) { return _FontMenuItem_Action(); });
    menuBar->AddMenuHandler(QStringLiteral("HelpAbout"), [this](qint64) { return _HelpAbout_Action(); });
    menuBar->AddMenuHandler(QStringLiteral("LinuxThemeMenuItem"),
                            [this](qint64) { return _LinuxThemeMenuItem_Action(); });
    menuBar->AddMenuHandler(QStringLiteral("NewRegexMenuItem"),
                            [this](qint64) { return _NewRegexMenuItem_Action(); });
    menuBar->AddMenuHandler(QStringLiteral("openFileMenuItem"),
                            [this](qint64 index) { return _openFileMenuItem_Action(index); });
    menuBar->AddMenuHandler(QStringLiteral("PreferencesEditMenuItem"),
                            [this](qint64) { return _PreferencesEditMenuItem_Action(); });
    menuBar->AddMenuHandler(QStringLiteral("reloadMenuItem"),
                            [this](qint64) { return _reloadMenuItem_Action(); });
}

void mainWindow::createControls()
{
    // The order below matters: parents come before the children placed in them, all controls exist
    // before their signals are connected, and the opening steps come last because some of them
    // work through those signals.
    mContent = new QWidget(this);
    mContent->setObjectName(QStringLiteral("mainWindowContent"));
    setCentralWidget(mContent);
    mContent->resize(600, 400);
    resize(600, 400 + menuBar()->sizeHint().height());
    // The limits are the content area's, as its size is: 64 by 64 to 32000 by 32000, the menu bar
    // on top of them.
    setMinimumSize(64, 64 + menuBar()->sizeHint().height());
    setMaximumSize(32000, 32000 + menuBar()->sizeHint().height());

    // The rectangles given to this layout are in a 600 by 400 content area, and each control's
    // locks say which edges it keeps its distance to as the area changes. Controls inside the
    // strip and the log view have layouts of their own, with coordinates relative to those
    // parents.
    auto* windowLayout = new AnchorLayout(mContent, QSize(600, 400));
    struct Layouts
    {
        AnchorLayout* window;
        AnchorLayout* inLogView = nullptr;
        AnchorLayout* inStrip = nullptr;
    } anchors{windowLayout};
    auto place = [](AnchorLayout* layout, QWidget* widget, QRect rect, AnchorLayout::Locks locks) {
        layout->place(widget, rect, locks);
    };
    using E = AnchorLayout::Lock;

    mSummary = new LogSummaryCanvas(this, mContent);
    place(anchors.window, mSummary, QRect(518, 20, 62, 380), E::LockTop | E::LockRight | E::LockBottom);
    anchors.inStrip = new AnchorLayout(mSummary, QSize(62, 380));
    mSummary->logSummaryRedrawNeeded = false;
    mSummary->hide();
    mSummary->setEnabled(false);
    mOverlay = new LogSummaryCanvasOverlay(this, mSummary);
    // The overlay is a child of the strip, so its window position of 564 is reduced by the strip's
    // 518 to give 46. With a width of 16 it ends at 62, the strip's right edge.
    place(anchors.inStrip, mOverlay, QRect(564 - 518, 0, 16, 380), E::LockTop | E::LockRight | E::LockBottom);
    mOverlay->setEnabled(false);

    mWrap = makeCheckBox(mContent, QStringLiteral("wrapCheckBox"), QStringLiteral("Wrap"), false);
    place(anchors.window, mWrap, QRect(411, 0, 67, 20), E::LockTop | E::LockRight);
    mLineNums =
        makeCheckBox(mContent, QStringLiteral("lineNumberCheckBox"), QStringLiteral("LineNums"), true);
    place(anchors.window, mLineNums, QRect(307, 0, 92, 20), E::LockTop | E::LockRight);
    mOverview =
        makeCheckBox(mContent, QStringLiteral("lineOverviewCheckBox"), QStringLiteral("Overview"), true);
    place(anchors.window, mOverview, QRect(490, 0, 95, 20), E::LockTop | E::LockRight);
    mSearch = makeCheckBox(mContent, QStringLiteral("searchCheckBox"), QStringLiteral("Search"), false);
    place(anchors.window, mSearch, QRect(217, 0, 86, 20), E::LockTop | E::LockRight);

    mSearchField = new QLineEdit(QStringLiteral("Enter Search Here"), mContent);
    mSearchField->setObjectName(QStringLiteral("logSearchField"));
    // White with black text in the light and the dark appearance alike.
    QPalette fieldColours = mSearchField->palette();
    fieldColours.setColor(QPalette::Base, kSearchFieldBackground);
    fieldColours.setColor(QPalette::Text, kSearchFieldText);
    mSearchField->setPalette(fieldColours);
    // The pattern has no length limit: a longer one pasted in is searched for whole.
    mSearchField->setMaxLength(std::numeric_limits<int>::max());
    place(anchors.window, mSearchField, QRect(0, 373, 403, 27), E::LockLeft | E::LockRight | E::LockBottom);
    mSearchNext = makeButton(mContent, QStringLiteral("searchNxtButton"), QStringLiteral("find_next_set"),
                             QStringLiteral("Goto to next search match"));
    place(anchors.window, mSearchNext, QRect(459, 373, 32, 27), E::LockRight | E::LockBottom);
    mSearchPrevious =
        makeButton(mContent, QStringLiteral("searchPrvButton"), QStringLiteral("find_previous_set"),
                   QStringLiteral("Goto previous search match"));
    place(anchors.window, mSearchPrevious, QRect(503, 373, 32, 27), E::LockRight | E::LockBottom);
    mSearchApply = makeButton(mContent, QStringLiteral("searchApplyButton"), QStringLiteral("binoculars_set"),
                              QStringLiteral("Execute search"));
    place(anchors.window, mSearchApply, QRect(415, 373, 32, 27), E::LockRight | E::LockBottom);
    // The search row starts hidden and disabled to agree with its unticked box. The box's handler
    // runs only on a change, so it would not bring the two into line by itself.
    for (QWidget* control : {static_cast<QWidget*>(mSearchField), static_cast<QWidget*>(mSearchNext),
                             static_cast<QWidget*>(mSearchPrevious), static_cast<QWidget*>(mSearchApply)}) {
        control->hide();
        control->setEnabled(false);
    }
    // Without focus of their own, the buttons leave the keyboard in the pattern field when
    // clicked, and the user can go on editing the pattern.
    for (QToolButton* button : {mSearchNext, mSearchPrevious, mSearchApply})
        button->setFocusPolicy(Qt::NoFocus);

    mLogView = new LogViewCanvas(this, mContent);
    place(anchors.window, mLogView, QRect(0, 20, 518, 351), AnchorLayout::kAllEdges);
    anchors.inLogView = new AnchorLayout(mLogView, QSize(518, 351));
    mHScroll = new QScrollBar(Qt::Horizontal, mLogView);
    mHScroll->setObjectName(QStringLiteral("HScrollBar"));
    // Relative to the log view, 354 less the view's top of 20 gives 334, and 17 more reaches 351,
    // the view's bottom edge. Being locked to the bottom, the bar follows when the search band is
    // added or removed.
    place(anchors.inLogView, mHScroll, QRect(0, 354 - 20, 518, 17),
          E::LockLeft | E::LockRight | E::LockBottom);
    mHScroll->setRange(0, 100);
    mHScroll->setSingleStep(1);
    mHScroll->setPageStep(20);
    mHScroll->setFocusPolicy(Qt::StrongFocus);
    mZoom = new ZoomCanvas(this, mLogView);
    place(anchors.inLogView, mZoom, QRect(11, 72 - 20, 487, 239), E::LockRight | E::LockBottom);
    mZoom->hide();
    mZoom->setEnabled(false);

    mStepDown = makeButton(mContent, QStringLiteral("stepDownButton"), QStringLiteral("down_set"),
                           QStringLiteral("Wrapped subline step down"));
    place(anchors.window, mStepDown, QRect(576, 349, 24, 24), E::LockRight | E::LockBottom);
    mVScroll = new LineScrollBar(mContent);
    mVScroll->setObjectName(QStringLiteral("VScrollBar"));
    place(anchors.window, mVScroll, QRect(581, 46, 19, 300), E::LockTop | E::LockRight | E::LockBottom);
    // Values for the time before a file is open; resetViewForFile replaces the line and the range.
    mVScroll->setLastLine(100);
    mVScroll->setLine(37);
    mVScroll->setSingleStep(1);
    mVScroll->setPageStep(20);
    mVScroll->setFocusPolicy(Qt::NoFocus);
    mStepUp = makeButton(mContent, QStringLiteral("stepUp"), QStringLiteral("up_set"),
                         QStringLiteral("Wrapped subline step up"));
    place(anchors.window, mStepUp, QRect(576, 18, 24, 24), E::LockTop | E::LockRight);
    // A click gives the step buttons the focus; Tab passes them by.
    for (QToolButton* button : {mStepDown, mStepUp})
        button->setFocusPolicy(Qt::ClickFocus);
    // Tab goes round the log view, its horizontal scroll bar, the four boxes and the pattern field.
    setTabOrder(mLogView, mHScroll);
    setTabOrder(mHScroll, mWrap);
    setTabOrder(mWrap, mLineNums);
    setTabOrder(mLineNums, mOverview);
    setTabOrder(mOverview, mSearch);
    setTabOrder(mSearch, mSearchField);

    // Progress of an index build or a search, with its Cancel, in the free left of the top row.
    mProgress = new QProgressBar(mContent);
    mProgress->setObjectName(QStringLiteral("progressBar"));
    // Thousandths rather than percent, so the bar moves smoothly; updateProgress scales the job's
    // fraction by the same 1000.
    mProgress->setRange(0, 1000);
    mProgress->setTextVisible(true);
    place(anchors.window, mProgress, QRect(2, 1, 140, 18), E::LockLeft | E::LockTop);
    mProgress->hide();
    mCancel = new QPushButton(QStringLiteral("Cancel"), mContent);
    mCancel->setObjectName(QStringLiteral("cancelButton"));
    place(anchors.window, mCancel, QRect(146, 0, 64, 20), E::LockLeft | E::LockTop);
    mCancel->hide();
    // Every handler runs under the guard: a failure is shown, never passed to the event loop.
    guardedConnect(mCancel, &QPushButton::clicked, this, &mainWindow::cancelBackgroundWork,
                   QStringLiteral("mainWindow::cancelBackgroundWork"));

    guardedConnect(mWrap, &QCheckBox::toggled, this, &mainWindow::wrapCheckBox_ValueChanged,
                   QStringLiteral("mainWindow::wrapCheckBox_ValueChanged"));
    guardedConnect(mLineNums, &QCheckBox::toggled, this, &mainWindow::lineNumberCheckBox_ValueChanged,
                   QStringLiteral("mainWindow::lineNumberCheckBox_ValueChanged"));
    guardedConnect(mOverview, &QCheckBox::toggled, this, &mainWindow::lineOverviewCheckBox_ValueChanged,
                   QStringLiteral("mainWindow::lineOverviewCheckBox_ValueChanged"));
    guardedConnect(mSearch, &QCheckBox::toggled, this, &mainWindow::searchCheckBox_ValueChanged,
                   QStringLiteral("mainWindow::searchCheckBox_ValueChanged"));
    guardedConnect(mSearchNext, &QToolButton::clicked, this, &mainWindow::searchNxtButton_Pressed,
                   QStringLiteral("mainWindow::searchNxtButton_Pressed"));
    guardedConnect(mSearchPrevious, &QToolButton::clicked, this, &mainWindow::searchPrvButton_Pressed,
                   QStringLiteral("mainWindow::searchPrvButton_Pressed"));
    guardedConnect(mSearchApply, &QToolButton::clicked, this, &mainWindow::searchApplyButton_Pressed,
                   QStringLiteral("mainWindow::searchApplyButton_Pressed"));
    guardedConnect(mHScroll, &QScrollBar::valueChanged, this, &mainWindow::HScrollBar_ValueChanged,
                   QStringLiteral("mainWindow::HScrollBar_ValueChanged"));
    guardedConnect(mStepDown, &QToolButton::clicked, this, &mainWindow::stepDownButton_Pressed,
                   QStringLiteral("mainWindow::stepDownButton_Pressed"));
    guardedConnect(mVScroll, &LineScrollBar::lineChanged, this, &mainWindow::VScrollBar_ValueChanged,
                   QStringLiteral("mainWindow::VScrollBar_ValueChanged"));
    guardedConnect(mStepUp, &QToolButton::clicked, this, &mainWindow::stepUp_Pressed,
                   QStringLiteral("mainWindow::stepUp_Pressed"));

    // The controls' opening steps.
    mLineNums->setChecked(true);
    // The box was created ticked, so unticking it now runs lineOverviewCheckBox_ValueChanged,
    // which widens the log view from 518 to 580 and moves the scroll bar and step buttons to its
    // right edge. Done before the connection above, it would leave the view narrow with the strip
    // hidden. The line number box is already ticked, so setting it again sends no signal.
    mOverview->setChecked(false);
    mSummary->hide();
    mOverlay->hide();
    mSummary->setEnabled(false);
    mOverlay->setEnabled(false);
    // The search box starts unticked and its handler does not run, so the height of the hidden row
    // is given to the view here. The first tick then takes away the same 26.
    growLogView(mLogView, 0, kSearchBand);
    mLogView->Event_Opening();
    // The vertical scroll bar's opening gives it the focus, though neither a click nor Tab does.
    mVScroll->setFocus();
}

void mainWindow::layoutControls()
{
    if (AnchorLayout* layout = AnchorLayout::of(mContent))
        layout->apply();
}

void mainWindow::resizeEvent(QResizeEvent* event)
{
    guardedEvent("mainWindow::resizeEvent", [&] {
        QMainWindow::resizeEvent(event);
        if (mContent)
            layoutControls();
        // Size changes before the window is shown only place the controls; they neither mark a
        // resize as under way nor schedule a rebuild of the pictures.
        if (isVisible()) {
            Event_Resizing();
            mResizeEndTimer.start();
        }
    });
}

void mainWindow::showEvent(QShowEvent* event)
{
    guardedEvent("mainWindow::showEvent", [&] {
        QMainWindow::showEvent(event);
        if (mContent)
            layoutControls();
    });
}

void mainWindow::processCommandLine(const QStringList& arguments)
{
    // The command line is read as one text with the pattern "^.*?--log=([^\s]+).*?$" (and its
    // "--rgx=" twin): the first occurrence followed by a character that is no blank wins, wherever
    // it stands, and its value ends at the next blank; "." crosses no line feed.
    const QString text = arguments.join(QLatin1Char(' '));
    auto optionValue = [&text](const QString& option) -> QString {
        try {
            // The option text goes into the pattern unescaped, so an option containing regex
            // metacharacters would change what is matched. For "--log=" and the text
            // "--log=/tmp/a.log --rgx=b", group 1 is "/tmp/a.log".
            Pcre2Matcher matcher(
                Pcre2Regex::compile(QStringLiteral("^.*?") + option + QStringLiteral("([^\\s]+).*?$")));
            return matcher.match(text) ? matcher.text(text, 1) : QString();
        } catch (const RegexException&) {
            // A pattern that fails to compile or match counts as an option not given, so startup
            // goes on without that path.
            return {};
        }
    };
    mCommandLineLogPath = optionValue(kLogOption);
    mCommandLineRgxPath = optionValue(kRgxOption);
}

QFont mainWindow::logViewFont() const
{
    return mLogView->viewFont();
}

void mainWindow::Event_Opening(const QStringList& arguments)
{
    // Startup runs once per window; a later call, whatever its arguments, changes nothing.
    if (mOpened)
        return;
    mOpened = true;
    // The preferences must be loaded before the font is read from them on the next line, and the
    // font is set before a file opens so that its first layout already uses it.
    LogViewPreferences::load();
    setFont(LogViewPreferences::fontName(), LogViewPreferences::fontSize());

    processCommandLine(arguments);
    const QString logPath = mCommandLineLogPath;
    const QString rgxPath = mCommandLineRgxPath;
    // The analysis works on the log file, so it opens once the file is ready (or has failed).
    mPendingRgxPath = rgxPath;
    if (!logPath.isEmpty())
        openFile(logPath);
    else
        openPendingAnalysis();
}

void mainWindow::openPendingAnalysis()
{
    // The path is taken out before it is used, so it is acted on once, although this is reached
    // from startup, from the finish step of an open and from a cancel. Later calls find it empty
    // and return.
    const QString path = std::exchange(mPendingRgxPath, QString());
    if (path.isEmpty())
        return;
    if (fileSource)
        openRegexWin(path);
    else
        LogViewPreferences::showUserError(kNeedsFileMessage);
}

void mainWindow::Event_Resizing()
{
    currentlyResizing = true;
}

void mainWindow::Event_Resized()
{
    // Cleared first, so that the refreshes below already see the resize as over.
    currentlyResizing = false;
    mLogView->recalculatePaintProperties();
    // Builds under way are for the old size. They are cancelled before the pictures are emptied,
    // so that an outdated result does not fill the new gap.
    mSummary->cancelBuild();
    mOverlay->cancelBuild();
    mSummary->summaryPicture = QImage();
    mOverlay->summaryOverlayPicture = QImage();
    mSummary->logSummaryRedrawNeeded = true;
    // The pictures are built on workers; ask for them now rather than at a paint.
    mSummary->Refresh();
    mOverlay->Refresh();
    mLogView->Refresh();
}

void mainWindow::cleanUp()
{
    // Must come before the cancel: cancelBackgroundWork opens a pending analysis when an open job
    // exists, which would bring up a window or a message while this one is closing.
    mPendingRgxPath.clear();
    cancelBackgroundWork();
    mOpenJob.reset();
    mSearchJob.reset();
    mSummary->cancelBuild();
    mOverlay->cancelBuild();
    if (fileBuffer)
        fileBuffer->cleanUp();
    // The emptied buffer serves no more lines; the canvases see no file from now on.
    fileSource.reset();
    mSummary->setDynamicBuffer(nullptr);
    // Closing runs the window's own handlers, so the walk goes over a copy; a window closed before
    // stays on the list as an empty pointer.
    const QList<QPointer<QWidget>> analyses = openRegexWindowList;
    for (const QPointer<QWidget>& window : analyses) {
        if (window)
            window->close();
    }
}

bool mainWindow::settleUnsavedAnalyses()
{
    // Every analysis is settled before any closes, so a Cancel in one keeps them all as they are.
    QList<QPointer<QWidget>> settled;
    const QList<QPointer<QWidget>> analyses = openRegexWindowList;
    for (const QPointer<QWidget>& window : analyses) {
        // A window that has been destroyed gives a null pointer and one without the UnsavedWork
        // interface gives a null cast; both are skipped and do not hold up the close.
        auto* work = dynamic_cast<UnsavedWork*>(window.data());
        if (!work)
            continue;
        if (!work->settleUnsavedWork()) {
            for (const QPointer<QWidget>& done : settled)
                if (auto* again = dynamic_cast<UnsavedWork*>(done.data()))
                    again->unsettleUnsavedWork();
            return false;
        }
        settled.append(window);
    }
    return true;
}

void mainWindow::closeEvent(QCloseEvent* event)
{
    // A second close while the questions of the first are open waits for their answers.
    if (mSettlingAnalyses) {
        event->ignore();
        return;
    }
    // Asking the questions can run a nested event loop in which another close arrives, so the flag
    // covers exactly that call.
    mSettlingAnalyses = true;
    // Starts as false so that a failure caught by the guard counts as a refusal: the window stays
    // open and no unsaved work is dropped.
    bool settled = false;
    guardedEvent("mainWindow::settleUnsavedAnalyses", [&] { settled = settleUnsavedAnalyses(); });
    mSettlingAnalyses = false;
    if (!settled) {
        event->ignore();
        return;
    }
    // In contrast to the questions above, a failure during the clean-up is caught and the close is
    // still accepted.
    guardedEvent("mainWindow::closeEvent", [&] {
        cleanUp();
        if (mLogView->gotoLineWindow)
            mLogView->gotoLineWindow->close();
        ModalService::instance().closeColorPanel();
    });
    event->accept();
}

bool mainWindow::_FileQuit_Action()
{
    close();
    return false;
}

bool mainWindow::_HelpAbout_Action()
{
    if (aboutWindowHook) {
        aboutWindowHook(this);
        return true;
    }
    AboutWindow* about = AboutWindow::instance();
    about->show();
    about->raise();
    about->activateWindow();
    return true;
}

bool mainWindow::_PreferencesEditMenuItem_Action()
{
    if (!preferencesWindowHook)
        throw UnsupportedOperationException(QStringLiteral("No preferences window is installed"));
    preferencesWindowHook(this);
    return true;
}

bool mainWindow::_NewRegexMenuItem_Action()
{
    if (fileSource)
        openRegexWin(QString());
    else
        LogViewPreferences::showUserError(kNeedsFileMessage);
    return true;
}

bool mainWindow::_openFileMenuItem_Action(qint64)
{
    const QString path = LogViewPreferences::chooseOpenFile(this);
    if (!path.isEmpty())
        openFile(path);
    return true;
}

bool mainWindow::_reloadMenuItem_Action()
{
    reloadFile();
    return true;
}

void mainWindow::openRegexWin(const QString& path)
{
    if (!openRegexWindowHook)
        throw UnsupportedOperationException(QStringLiteral("No analysis window is installed"));
    // The hook may return null, and then nothing is listed. The list holds guarded pointers, so an
    // analysis window the user closes and destroys needs no removal here; the walks over the list
    // test each entry.
    if (QWidget* window = openRegexWindowHook(*this, path))
        openRegexWindowList.append(window);
}

bool mainWindow::isOpening() const
{
    // The job object is kept after its work has ended, so having one is not enough: it must also
    // be running.
    return mOpenJob && mOpenJob->isRunning();
}

bool mainWindow::isSearching() const
{
    return mSearchJob && mSearchJob->isRunning();
}

void mainWindow::cancelBackgroundWork()
{
    // The jobs are only asked to stop and their objects stay; an open or a search that follows
    // resets them. Hits and file remain as they were before the cancelled job.
    if (mSearchJob)
        mSearchJob->cancel();
    stopProgress();
    if (mOpenJob) {
        mOpenJob->cancel();
        // A cancelled open never runs its finish step, where the analysis of the command line
        // waits for its file: it is settled now, not on the next file the user opens.
        openPendingAnalysis();
    }
}

void mainWindow::waitForBackgroundWork()
{
    // The finish step normally arrives as a queued call; run it here so the caller sees the
    // result at once.
    for (BackgroundJob* job : {mOpenJob.get(), mSearchJob.get()}) {
        if (job)
            job->finishNow();
    }
}

void mainWindow::startProgress(const QString& text)
{
    mProgress->setFormat(text + QStringLiteral(" %p%"));
    mProgress->setValue(0);
    mProgress->show();
    mCancel->show();
    mProgressTimer.start();
}

void mainWindow::updateProgress()
{
    // An open takes precedence over a search. With neither running, the timer stops itself, so
    // progress does not stay on screen when no finish step hides it.
    const BackgroundJob* job = isOpening() ? mOpenJob.get() : (isSearching() ? mSearchJob.get() : nullptr);
    if (!job) {
        stopProgress();
        return;
    }
    // Every hit takes memory, and the kernel kills a program that runs out without a word: a
    // search that would take the rest is stopped while the window can still say so.
    if (job == mSearchJob.get() && !job->state().cancel.load() && mFreeMemory) {
        const qint64 free = mFreeMemory();
        // A negative reading means that the free memory is unknown, and the search goes on.
        // mSearchStopBelow is worked out when each search starts.
        if (free >= 0 && free < mSearchStopBelow) {
            stopSearchForLowMemory(free);
            return;
        }
    }
    mProgress->setValue(int(job->progress() * 1000.0));
}

void mainWindow::stopSearchForLowMemory(qint64 availableBytes)
{
    mSearchJob->cancel();
    stopProgress();
    // The hits of the earlier pattern do not belong to this one.
    setSearchHits({});
    // The shift by 20 turns bytes into whole mebibytes, rounded down: 268435456 becomes 256.
    LogViewPreferences::showUserError(kSearchLowMemoryMessage.arg(availableBytes >> 20));
}

void mainWindow::stopProgress()
{
    mProgressTimer.stop();
    mProgress->hide();
    mCancel->hide();
}

void mainWindow::reportError(const QString& message)
{
    // The same text is shown once until fileReady empties the list, so a failure that keeps
    // returning does not stack up messages.
    if (mReportedErrors.contains(message))
        return;
    mReportedErrors.append(message);
    LogViewPreferences::showUserError(message);
}

void mainWindow::reportReadError(const QString& message)
{
    if (mReadErrorReported)
        return;
    mReadErrorReported = true;
    LogViewPreferences::showUserError(message);
}

void mainWindow::openFile(const QString& path)
{
    // Resolved before the worker starts, so a later change of the working directory cannot alter
    // which file is read or the path kept for reloading.
    const QString absolute = NativeFileName::absolutePath(path);
    mSearchJob.reset();
    mOpenJob.reset();
    startProgress(QStringLiteral("Indexing"));
    mOpenJob = std::make_unique<BackgroundJob>(this, [this, absolute](BackgroundJob::State& state) {
        OpenedLogFile opened;
        QString failure;
        // Exceptions must not leave the worker, so they are turned into text here and shown by the
        // finish step.
        try {
            opened = LogFileOpener::open(absolute, state);
        } catch (const RuntimeException& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // Only this returned function touches the window. A failed open reports its message and
        // leaves the previous file in place. The pending analysis comes last because it needs the
        // fileSource that fileReady sets.
        return std::function<void()>([this, opened, failure, absolute]() {
            stopProgress();
            if (!failure.isEmpty())
                reportError(failure);
            else if (opened.source)
                fileReady(opened.buffer, opened.source, absolute, false);
            openPendingAnalysis();
        });
    });
}

void mainWindow::reloadFile()
{
    if (!fileSource)
        return;
    // Nothing may read the index while it is rebuilt in place.
    mSearchJob.reset();
    mOpenJob.reset();
    mSummary->cancelBuild();
    mOverlay->cancelBuild();
    // These shared pointers keep the buffer and the source alive for the worker, even if the
    // window drops its own while the reload runs.
    OpenedLogFile file{fileBuffer, fileSource};
    const QString path = filePath;
    startProgress(QStringLiteral("Reloading"));
    mOpenJob = std::make_unique<BackgroundJob>(this, [this, file, path](BackgroundJob::State& state) {
        QString failure;
        std::function<void()> install;
        try {
            install = LogFileOpener::reload(file, state);
        } catch (const RuntimeException& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromUtf8(e.what());
        }
        // The new index goes in here, in the finish step, which a cancel or a newer job drops: the
        // lines shown then always belong to the title and the hits the window has.
        return std::function<void()>([this, file, failure, path, install]() {
            // The error is reported before fileReady, which forgets the messages already shown. A
            // failed reload still reaches fileReady, with the same buffer and source, so the view
            // is reset to the top in either case.
            stopProgress();
            if (!failure.isEmpty())
                reportError(failure);
            if (install)
                install();
            fileReady(file.buffer, file.source, path, true);
        });
    });
}

namespace {

// A page read may fail on any thread and inside a layout; the user hears of it once, later, on the
// UI thread.
void reportLater(QPointer<mainWindow> window, const QString& message)
{
    guardedQueuedCall(qApp, QStringLiteral("mainWindow::reportReadError"), [window, message]() {
        if (window)
            window->reportReadError(message);
    });
}

} // namespace

void mainWindow::fileReady(std::shared_ptr<DynamicBuffer> buffer, std::shared_ptr<LogLineSource> source,
                           const QString& path, bool reload)
{
    // A search still running reads the text this one replaces: its hits would mark other lines.
    if (mSearchJob)
        mSearchJob->cancel();
    fileBuffer = std::move(buffer);
    fileSource = std::move(source);
    filePath = path;
    mReportedErrors.clear();
    mReadErrorReported = false;
    if (fileBuffer) {
        // The handler lives in the buffer, which other holders can keep beyond the window, and it
        // may be called on another thread. The guarded pointer is therefore tested only in the
        // queued call on the UI thread.
        QPointer<mainWindow> window(this);
        fileBuffer->setReadErrorHandler([window](const QString& message) { reportLater(window, message); });
    }
    mSummary->setDynamicBuffer(fileSource);
    // The hits stay until the next search, also past the end of a shorter file; the overlay
    // draws them anew for this file's length, and the view no longer shows the current hit.
    mOverlay->cancelBuild();
    // Line numbers start at 0, so -1 matches no scroll position and the next button looks up the
    // nearest hit instead of stepping from an old one.
    mShownHitScrollValue = -1;
    resetViewForFile();
    // The first page was read while the file opened, before anyone listened (an empty file fails
    // it); a reload reads it with the handler in place.
    if (fileBuffer && !reload) {
        const QString firstPageError = fileBuffer->lastReadError();
        if (!firstPageError.isEmpty())
            reportLater(this, firstPageError);
    }
}

void mainWindow::resetViewForFile()
{
    mVScroll->setLine(0);
    mHScroll->setValue(0);
    const qint64 lines = fileSource->lineCount();
    mVScroll->setLastLine(lines);
    // QScrollBar counts in int while line lengths are 64 bit, so a line of 5000000000 characters
    // is limited to 2147483647 instead of wrapping to a wrong value.
    mHScroll->setMaximum(int(std::min<qint64>(INT_MAX, fileSource->maxLineLength())));
    // Setting a value that did not change runs no handler; the view must start at the top anyway.
    VScrollBar_ValueChanged();
    HScrollBar_ValueChanged();
    // Must be set before the strip is refreshed below, since it marks the present summary picture
    // as belonging to the old text.
    mSummary->logSummaryRedrawNeeded = true;
    setWindowTitle(kTitlePrefix + QFileInfo(filePath).fileName() + QStringLiteral(" [Lines: ") +
                   QString::number(lines) + QStringLiteral("]"));
    mLogView->fileTextChanged();
    mLogView->relayout();
    mLogView->update();
    mSummary->Refresh();
    mOverlay->summaryOverlayPicture = QImage();
    mOverlay->Refresh();
}

int mainWindow::logViewCoveredRight() const
{
    if (!mLogView)
        return 0;
    // Finds how much of the view's right side lies under its visible neighbours, as the widest
    // overlap of any one of them. For a view from 0 to 518 and a control at 500 that is 18; a
    // control starting exactly at 518 does not intersect and adds nothing.
    const QRect view = mLogView->geometry();
    int covered = 0;
    for (const QWidget* control :
         {static_cast<const QWidget*>(mVScroll), static_cast<const QWidget*>(mStepUp),
          static_cast<const QWidget*>(mStepDown), static_cast<const QWidget*>(mSummary)}) {
        if (control && control->isVisibleTo(mContent) && control->geometry().intersects(view))
            covered = std::max(covered, view.x() + view.width() - control->x());
    }
    // A window narrower than the strip leaves the view no width at all.
    return std::clamp(covered, 0, std::max(0, view.width()));
}

bool mainWindow::isSearchHit(qint64 line) const
{
    // Relies on the list being in ascending order, as does findSearchResultNearLineNum, and costs
    // only a few comparisons even with millions of hits.
    return std::binary_search(searchResultList.begin(), searchResultList.end(), line);
}

void mainWindow::setVScrollValue(qint64 value)
{
    // Compared with the bar's own line afterwards rather than with the requested value, since the
    // bar may stop short of it; the check thus also covers a request that ends where the bar
    // already stood.
    const qint64 before = mVScroll->line();
    mVScroll->setLine(value);
    // Going to the line already at the top changes no value, so no handler runs; the line must
    // still show from its start when the view had stepped into it.
    if (mVScroll->line() == before && mLogView->getMicroStart() != 0)
        VScrollBar_ValueChanged();
}

bool mainWindow::gotoLine(qint64 line)
{
    if (line < 0 || !fileSource)
        return false;
    if (line >= fileSource->lineCount())
        return false;
    setVScrollValue(line);
    return true;
}

void mainWindow::scrollDownOne()
{
    if (mVScroll->line() < mVScroll->lastLine()) {
        mVScroll->setLine(mVScroll->line() + 1);
        mLogView->Refresh();
    }
}

void mainWindow::scrollUpOne()
{
    if (mVScroll->line() > 0) {
        mVScroll->setLine(mVScroll->line() - 1);
        mLogView->Refresh();
    }
}

void mainWindow::stepDownButton_Pressed()
{
    // With wrapping, one file line can fill several rows. As long as the first row shown is below
    // currentMidStep the press moves inside the line; once it gets there, the position is reset
    // and the view goes on to the next file line.
    if (mLogView->getMicroStart() < mLogView->currentMidStep) {
        mLogView->incrementMicroStart();
        mLogView->Refresh();
    } else {
        mLogView->resetMicroStart();
        scrollDownOne();
    }
}

void mainWindow::stepUp_Pressed()
{
    // At the first row of a line there is nothing above it inside the line, so the press goes to
    // the previous file line, which is then shown from its start.
    if (mLogView->getMicroStart() < 1) {
        mLogView->resetMicroStart();
        scrollUpOne();
    } else {
        mLogView->decrementMicroStart();
        mLogView->Refresh();
    }
}

bool mainWindow::LogViewCanvas1_KeyDown(const QString& key)
{
    // Only the first character counts, and an empty text becomes 0, which no case handles. The
    // four handled codes return true even when the bar is already at its end and nothing moves.
    const int code = key.isEmpty() ? 0 : key.at(0).unicode();
    const bool wrap = mWrap->isChecked();
    switch (code) {
    case 28:
        if (mHScroll->value() - 1 >= mHScroll->minimum())
            mHScroll->setValue(mHScroll->value() - 1);
        return true;
    case 29:
        if (mHScroll->value() + 1 <= mHScroll->maximum())
            mHScroll->setValue(mHScroll->value() + 1);
        return true;
    case 30:
        if (wrap)
            stepUp_Pressed();
        else if (mVScroll->line() > 0)
            mVScroll->setLine(mVScroll->line() - 1);
        return true;
    case 31:
        if (wrap)
            stepDownButton_Pressed();
        else if (mVScroll->line() < mVScroll->lastLine())
            mVScroll->setLine(mVScroll->line() + 1);
        return true;
    default:
        return false;
    }
}

void mainWindow::VScrollBar_ValueChanged()
{
    // The view's copy of the position and its place within a wrapped line are set before the
    // refresh, so the redraw starts at the beginning of the new line. The overlay is only
    // repainted, as its hit picture does not depend on the scroll position.
    mLogView->currentVScrollValue = mVScroll->line();
    mLogView->currentMidStep = 0;
    mLogView->resetMicroStart();
    mLogView->Refresh();
    mOverlay->update();
}

void mainWindow::HScrollBar_ValueChanged()
{
    mLogView->currentHScrollValue = mHScroll->value();
    mLogView->Refresh();
}

void mainWindow::wrapCheckBox_ValueChanged()
{
    mLogView->Refresh();
}

void mainWindow::lineNumberCheckBox_ValueChanged()
{
    mLogView->Refresh();
}

void mainWindow::lineOverviewCheckBox_ValueChanged()
{
    const bool checked = mOverview->isChecked();
    mSummary->setVisible(checked);
    mOverlay->setVisible(checked);
    mSummary->setEnabled(checked);
    mOverlay->setEnabled(checked);
    // Ticking narrows the view from 580 to 518 and unticking restores it. The bar and buttons are
    // then set to the view's new right edge, read from its stored place so that a narrow window
    // does not distort the sum.
    growLogView(mLogView, checked ? -kStripWidth : kStripWidth, 0);
    // The strip never moves: with it shown, the scroll bar and the step buttons lie over its left part.
    const QRect view = placeOf(mLogView);
    for (QWidget* control : {static_cast<QWidget*>(mVScroll), static_cast<QWidget*>(mStepUp),
                             static_cast<QWidget*>(mStepDown)}) {
        QRect place = placeOf(control);
        place.moveLeft(view.x() + view.width());
        setPlace(control, place);
    }
    if (!checked)
        mZoom->hide();
    mLogView->Refresh();
}

void mainWindow::searchCheckBox_ValueChanged()
{
    const bool checked = mSearch->isChecked();
    // The view shrinks before the search row appears and, below, grows only after the row is
    // hidden, so the two do not overlap in between.
    if (checked)
        growLogView(mLogView, 0, -kSearchBand);
    for (QWidget* control : {static_cast<QWidget*>(mSearchField), static_cast<QWidget*>(mSearchNext),
                             static_cast<QWidget*>(mSearchPrevious), static_cast<QWidget*>(mSearchApply)}) {
        control->setVisible(checked);
        control->setEnabled(checked);
    }
    if (!checked)
        growLogView(mLogView, 0, kSearchBand);
}

qint64 mainWindow::findSearchResultNearLineNum(qint64 line) const
{
    const auto found = std::lower_bound(searchResultList.begin(), searchResultList.end(), line);
    if (found == searchResultList.end())
        return 0;
    return qint64(found - searchResultList.begin());
}

void mainWindow::setSearchHits(std::vector<qint64> hits)
{
    // The hits must arrive in ascending order because the lookups are binary searches. The
    // overlay's build is cancelled and its picture emptied at once, since both show the previous
    // hits.
    searchResultList = std::move(hits);
    mOverlay->cancelBuild();
    mOverlay->summaryOverlayPicture = QImage();
    if (searchResultList.empty()) {
        // An index of -1 goes with an empty list, and the next and previous buttons do nothing
        // while it stands.
        currentSearchIdx = -1;
        mSummary->update();
        mOverlay->Refresh();
        mLogView->Refresh();
        return;
    }
    currentSearchIdx = findSearchResultNearLineNum(mVScroll->line());
    setVScrollValue(searchResultList[size_t(currentSearchIdx)]);
    // Read back from the bar instead of taken from the hit, because the bar can stop before a hit
    // near the end of the file.
    mShownHitScrollValue = mVScroll->line();
    mOverlay->Refresh();
    mLogView->Refresh();
    mZoom->Refresh();
}

void mainWindow::searchApplyButton_Pressed()
{
    mOverlay->summaryOverlayPicture = QImage();
    const QString pattern = mSearchField->text();
    // Ends an earlier search before anything else is decided, so its finish step cannot replace
    // the outcome of this press.
    mSearchJob.reset();
    if (pattern.isEmpty() || !fileSource) {
        setSearchHits({});
        return;
    }
    try {
        // Compiled only to check the syntax; the result is dropped and the worker receives the
        // pattern as text. A mistake is thus reported at once, without starting a job or losing
        // the hits.
        Pcre2Regex::compile(pattern);
    } catch (const RegexException& e) {
        // The earlier hits stay; the marks are drawn again from them.
        mOverlay->Refresh();
        LogViewPreferences::showUserError(e.message());
        return;
    }
    // The search holds its own reference, so the source stays alive if another file replaces it
    // before the worker has stopped.
    const std::shared_ptr<LogLineSource> source = fileSource;
    mSearchStopBelow = MemoryLimit::stopBelow(mFreeMemory ? mFreeMemory() : -1);
    startProgress(QStringLiteral("Searching"));
    mSearchJob = std::make_unique<BackgroundJob>(this, [this, source, pattern](BackgroundJob::State& state) {
        // Shared because the finish step is stored in a std::function, which must be copyable.
        // Copies then share one result, and the possibly very long list of lines can be moved out
        // of it at the end.
        auto found = std::make_shared<FoundLines>();
        QString failure;
        try {
            *found = WholeFileSearch::run(*source, pattern, state);
        } catch (const RuntimeException& e) {
            failure = e.message();
        }
        return std::function<void()>([this, found, failure]() {
            stopProgress();
            if (!failure.isEmpty()) {
                // The hits of the earlier pattern do not belong to this one.
                setSearchHits({});
                reportError(failure);
                return;
            }
            setSearchHits(std::move(found->lines));
            // Told after the hits are shown, each time: the next search may fail on other lines.
            if (!found->notice.isEmpty())
                LogViewPreferences::showUserError(found->notice);
        });
    });
}

void mainWindow::searchNxtButton_Pressed()
{
    if (currentSearchIdx < 0 || searchResultList.empty())
        return;
    const qint64 top = mVScroll->line();
    // A hit in the last half screen cannot reach the top; the scroll value it left counts as it.
    if (top == searchResultList[size_t(currentSearchIdx)] || top == mShownHitScrollValue)
        ++currentSearchIdx;
    else
        currentSearchIdx = findSearchResultNearLineNum(top);
    if (currentSearchIdx >= qint64(searchResultList.size()))
        currentSearchIdx = 0;
    setVScrollValue(searchResultList[size_t(currentSearchIdx)]);
    mShownHitScrollValue = mVScroll->line();
}

void mainWindow::searchPrvButton_Pressed()
{
    if (currentSearchIdx < 0 || searchResultList.empty())
        return;
    const qint64 top = mVScroll->line();
    // Standing on the current hit, or on the scroll position it left, the index steps back by one,
    // and from the first hit it wraps to the last: with three hits, 0 becomes -1 and then 2.
    if (top == searchResultList[size_t(currentSearchIdx)] || top == mShownHitScrollValue) {
        --currentSearchIdx;
        if (currentSearchIdx < 0)
            currentSearchIdx = qint64(searchResultList.size()) - 1;
    } else {
        currentSearchIdx = findSearchResultNearLineNum(top);
    }
    setVScrollValue(searchResultList[size_t(currentSearchIdx)]);
    // Remembered after the move, as in the other search steps, so the next press can tell an
    // untouched view from one the user has scrolled.
    mShownHitScrollValue = mVScroll->line();
}

Color mainWindow::getBackColor() const
{
    return mLogView->getBackColor();
}

QString mainWindow::getFontName() const
{
    return mLogView->getFontName();
}

qint64 mainWindow::getFontSize() const
{
    return mLogView->getFontSize();
}

Color mainWindow::getForeColor() const
{
    return mLogView->getForeColor();
}

void mainWindow::setColor(Color fore, Color back)
{
    mLogView->setColor(fore, back);
}

void mainWindow::setFont(const QString& name, qint64 size)
{
    // The log view holds the font and the colours; the window's getters and setters only pass them
    // on, so there is no second copy to keep in step.
    mLogView->setFont(name, size);
}
