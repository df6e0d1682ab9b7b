/*
 * Builds the regex designer window and drives its live evaluation. A change in either text area
 * runs evaluate(), which reads both texts, hands them to the result canvas and shows the error
 * text that comes back. The scroll bar and window resizes reach the same canvas through their own
 * handlers, which then ask for a repaint. One shared window is kept behind instance(), and a
 * designer has at most one cheat sheet, which is closed along with it. The controls must exist
 * before the opening handlers or any evaluation run.
 */
#include "designer/RegexDesignerWindow.h"

#include "analysis/RAWWestTopContainer.h"
#include "designer/CheatSheetWindow.h"
#include "designer/ExampleTextArea.h"
#include "designer/RegexResultTextAreaCanvas.h"
#include "platform/Exceptions.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DarkAppearance.h"
#include "platform/widgets/DesktopTextArea.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/LongLineUnwrap.h"
#include "platform/widgets/TypedText.h"
#include "platform/widgets/WindowPlacement.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

// Empties by itself when the window is deleted, so the next instance() call builds a new designer
// instead of returning a dangling pointer.
QPointer<RegexDesignerWindow> RegexDesignerWindow::sInstance;

namespace {

// QColor built from a QRgb ignores the alpha byte, so these two colours are opaque although their
// top byte is zero.
constexpr QRgb kCaptionText = 0x000000;
constexpr QRgb kErrorText = 0xFF2600;
constexpr int kScrollBarPageStep = 20;
constexpr int kScrollBarFirstMaximum = 100;

const QString kExampleCaption = QStringLiteral("Example Text");
const QString kResultCaption = QStringLiteral("Matched Result");
const QString kRegexCaption = QStringLiteral("Regex");
const QString kCheatSheetCaption = QStringLiteral("Cheat Sheet");

constexpr AnchorLayout::Locks kLeftTopRight =
    AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight);
constexpr AnchorLayout::Locks kTopRight =
    AnchorLayout::Locks(AnchorLayout::LockTop | AnchorLayout::LockRight);
constexpr AnchorLayout::Locks kRightBottom =
    AnchorLayout::Locks(AnchorLayout::LockRight | AnchorLayout::LockBottom);

// Sets all three colour groups, because a palette keeps separate colours for active, inactive and
// disabled widgets; with only one set, the area would change its look when the window loses the
// focus.
void setAreaColours(QPlainTextEdit* area, QColor background, QColor text)
{
    QPalette palette = area->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, background);
        palette.setColor(group, QPalette::Text, text);
    }
    area->setPalette(palette);
}

// Both areas take styled text, wrapped at the area's width since neither has a horizontal scroll
// bar, and hide their selection while the focus is elsewhere; Tab moves the focus on.
void setUpTextArea(DesktopTextArea* area, const QString& name)
{
    area->setObjectName(name);
    area->setAllowStyledText(true);
    area->setHideSelection(true);
    setAreaColours(area, Qt::white, Qt::black);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setTabChangesFocus(true);
    area->setFrameShape(QFrame::StyledPanel);
    LongLineUnwrap::install(area);
}

// The parent owns the label, so nothing here deletes it. The object name is set apart from the
// visible text, which may be empty, as it is for the error label.
QLabel* makeCaption(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    return label;
}

} // namespace

// Must be called on the UI thread, which is checked before anything is created. Only a newly made
// window is shown here; an existing one is returned as it stands, possibly minimised, and it is up
// to the caller to bring it forward.
RegexDesignerWindow* RegexDesignerWindow::instance()
{
    UIThread::check(QStringLiteral("RegexDesignerWindow"));
    if (!sInstance) {
        sInstance = new RegexDesignerWindow();
        sInstance->show();
    }
    return sInstance;
}

// Never creates a window: the result is null while no shared designer exists, so callers must test
// it.
RegexDesignerWindow* RegexDesignerWindow::existingInstance()
{
    return sInstance;
}

void RegexDesignerWindow::installInAnalysisWindows()
{
    // The hook captures nothing and looks the designer up at each call, so it keeps working after
    // a designer has been closed and deleted.
    RAWWestTopContainer::regexDesignerHook = [] {
        // Shown again as it was: a minimised designer comes back in the state it had before, a
        // maximised one stays maximised.
        RegexDesignerWindow* designer = instance();
        if (designer->isMinimized())
            designer->setWindowState(designer->windowState() & ~Qt::WindowMinimized);
        designer->show();
        designer->raise();
        designer->activateWindow();
    };
}

// Runs the whole default construction first, so the pane is not yet known while the controls are
// made. A window built this way is not recorded in sInstance, so instance() will not return it.
RegexDesignerWindow::RegexDesignerWindow(RAWWestTopContainer* pane) : RegexDesignerWindow()
{
    mParentPane = pane;
}

RAWWestTopContainer* RegexDesignerWindow::parentPane() const
{
    return mParentPane;
}

RegexDesignerWindow::RegexDesignerWindow() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("RegexDesignerWindow"));
    // Closing deletes the window instead of hiding it, and that deletion is what empties
    // sInstance.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(kTitle);
    WindowPlacement::setUpFrame(this, WindowPlacement::kWindowFlags, QSize(kWidth, kHeight));
    createControls();
    // Has to follow createControls(), which makes the areas and gives them white backgrounds; the
    // opening handlers then replace those colours to suit dark mode.
    inputTextArea_Opening(mInputTextArea);
    exampleTextArea_Opening(mExampleTextArea);
    WindowPlacement::centerOnMainScreen(this);
}

// Covers a designer deleted without a close event. The local QPointer is there because a closing
// sheet may call back into destroyCheatSheetWindow() and clear the member while close() is still
// running.
RegexDesignerWindow::~RegexDesignerWindow()
{
    if (QPointer<CheatSheetWindow> sheet = mCheatSheetWindow)
        sheet->close();
}

// Positions and sizes are those of the window at its designed kWidth by kHeight; the layout's
// locks say which edges a control follows when the window grows. The child widgets belong to this
// window, and the order they are made in decides which lies on top where they overlap.
void RegexDesignerWindow::createControls()
{
    auto* layout = new AnchorLayout(this, QSize(kWidth, kHeight));

    mInputTextArea = new DesktopTextArea(this);
    setUpTextArea(mInputTextArea, QStringLiteral("inputTextArea"));
    // The top stays at 385 and the height takes up the window's growth: in a window 50 points
    // taller, the area is 148 high instead of 98.
    layout->place(mInputTextArea, 20, 385, 560, 98, AnchorLayout::kAllEdges);
    guardedConnect(mInputTextArea, &QPlainTextEdit::textChanged, this,
                   QStringLiteral("RegexDesignerWindow::inputTextArea_TextChanged"),
                   [this] { inputTextArea_TextChanged(); });

    mExampleTextArea = new ExampleTextArea(this);
    setUpTextArea(mExampleTextArea, QStringLiteral("exampleTextArea"));
    layout->place(mExampleTextArea, 20, 33, 560, 110, kLeftTopRight);
    guardedConnect(mExampleTextArea, &QPlainTextEdit::textChanged, this,
                   QStringLiteral("RegexDesignerWindow::exampleTextArea_TextChanged"),
                   [this] { exampleTextArea_TextChanged(); });

    mLabel1 = makeCaption(this, QStringLiteral("Label1"), kExampleCaption);
    layout->place(mLabel1, 20, 11, 100, 20, AnchorLayout::kLeftTop);
    mLabel2 = makeCaption(this, QStringLiteral("Label2"), kResultCaption);
    layout->place(mLabel2, 20, 155, 100, 20, AnchorLayout::kLeftTop);
    mLabel3 = makeCaption(this, QStringLiteral("Label3"), kRegexCaption);
    layout->place(mLabel3, 20, 366, 100, 20, AnchorLayout::kLeftTop);

    // Locked to every edge, its box reaches over the pattern area in a window more than 31 points
    // taller than designed; clicks there pass through it, and its text stays at its top.
    mCompErrorLabel = makeCaption(this, QStringLiteral("compErrorLabel"), QString());
    mCompErrorLabel->setWordWrap(true);
    mCompErrorLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    mCompErrorLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette errorPalette = mCompErrorLabel->palette();
    errorPalette.setColor(QPalette::WindowText, QColor(kErrorText));
    mCompErrorLabel->setPalette(errorPalette);
    // As designed the label ends at 322 + 32 = 354, and the pattern area starts at 385. The
    // label's bottom moves down with the window while the pattern area's top stays, so the 31
    // points between them are used up first.
    layout->place(mCompErrorLabel, 20, 322, 560, 32, AnchorLayout::kAllEdges);

    mCanvas = new RegexResultTextAreaCanvas(this);
    mCanvas->setObjectName(QStringLiteral("RegexResultTextAreaCanvas1"));
    mCanvas->borderHeight = 10.0;
    mCanvas->borderWidth = 10.0;
    mCanvas->lineSeparation = 0;
    mCanvas->markSeperation = 20;
    mCanvas->maxWidth = 0.0;
    layout->place(mCanvas, 20, 177, 560, 133, kLeftTopRight);

    mScrollBar = new QScrollBar(Qt::Vertical, this);
    mScrollBar->setObjectName(QStringLiteral("RegexResultCanvasScrollbar"));
    // Range and value are set before the signal is connected, so this setup does not run the
    // scroll handler.
    mScrollBar->setRange(0, kScrollBarFirstMaximum);
    mScrollBar->setValue(0);
    mScrollBar->setSingleStep(1);
    mScrollBar->setPageStep(kScrollBarPageStep);
    mScrollBar->setTracking(true);
    mScrollBar->setFocusPolicy(Qt::StrongFocus);
    // The bar spans 565 to 580, the rightmost 15 points of the canvas, which also ends at 20 + 560
    // = 580. Both follow the right edge, so the overlap stays the same at any width, and the bar
    // is made after the canvas so that it lies on top.
    layout->place(mScrollBar, 565, 177, 15, 133, kTopRight);
    guardedConnect(mScrollBar, &QScrollBar::valueChanged, this,
                   QStringLiteral("RegexDesignerWindow::RegexResultCanvasScrollbar_ValueChanged"),
                   [this] { RegexResultCanvasScrollbar_ValueChanged(mScrollBar); });

    mCheatSheetButton = new QPushButton(kCheatSheetCaption, this);
    mCheatSheetButton->setObjectName(QStringLiteral("cheatSheetButton"));
    // Qt acts on a default button only inside a QDialog. This window is a plain QWidget, so
    // keyPressEvent() does the pressing.
    mCheatSheetButton->setDefault(true);
    layout->place(mCheatSheetButton, 490, 495, 90, 20, kRightBottom);
    guardedConnect(mCheatSheetButton, &QPushButton::clicked, this,
                   QStringLiteral("RegexDesignerWindow::cheatSheetButton_Pressed"),
                   [this] { cheatSheetButton_Pressed(); });

    // The canvas works with the pattern area and the scroll bar directly, so both are handed over
    // once they exist and before any text can be evaluated.
    mCanvas->setPatternArea(mInputTextArea);
    mCanvas->setScrollBar(mScrollBar);

    // The focus moves in the order the controls were made; the labels and the canvas take none.
    setTabOrder(mInputTextArea, mExampleTextArea);
    setTabOrder(mExampleTextArea, mScrollBar);
    setTabOrder(mScrollBar, mCheatSheetButton);
    applyCaptionColours();
}

void RegexDesignerWindow::applyCaptionColours()
{
    // Captions stand on the window's own background: fixed black would vanish on a dark one.
    const bool dark = DarkAppearance::isDarkMode();
    for (QLabel* label : {mLabel1, mLabel2, mLabel3}) {
        // A fresh palette sets no colours of its own. In dark mode the label therefore takes the
        // inherited text colour, and a black set earlier in light mode is dropped.
        QPalette palette = QPalette();
        if (!dark)
            palette.setColor(QPalette::WindowText, QColor(kCaptionText));
        label->setPalette(palette);
    }
}

void RegexDesignerWindow::changeEvent(QEvent* event)
{
    guardedEvent("RegexDesignerWindow::changeEvent", [&] {
        QWidget::changeEvent(event);
        // Recolouring the labels sends them a palette change of their own, not this
        // application-wide event, so the handler does not trigger itself.
        if (event->type() == QEvent::ApplicationPaletteChange)
            applyCaptionColours();
    });
}

void RegexDesignerWindow::evaluate()
{
    // Colouring the pattern never changes its text, but should a toolkit report it as a change,
    // it must not start a second evaluation from within the first.
    if (mEvaluating)
        return;
    mEvaluating = true;
    // Clears the flag on every way out, including an exception from the canvas. Left set, it would
    // make each later evaluation return at once and the result would stop following the text.
    struct Reset
    {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{mEvaluating};

    RegexResultTextAreaCanvas* canvas = RegexResultTextAreaCanvas1();
    if (!canvas)
        throw NilObjectException(QStringLiteral("RegexDesignerWindow: no result canvas"));
    const QString pattern = typedText(inputTextArea());
    const QString example = typedText(exampleTextArea());
    // Starts empty on each run and is shown without a test, so a run that reports nothing also
    // wipes the previous message.
    QString errorText;
    canvas->regexTextChanged(pattern, example, errorText);
    compErrorLabel()->setText(errorText);
}

// Either area's change evaluates both texts again, since the result depends on the pattern and the
// example together.
void RegexDesignerWindow::inputTextArea_TextChanged()
{
    evaluate();
}

void RegexDesignerWindow::exampleTextArea_TextChanged()
{
    evaluate();
}

void RegexDesignerWindow::inputTextArea_Opening(DesktopTextArea* area)
{
    if (!area)
        throw NilObjectException(QStringLiteral("RegexDesignerWindow::inputTextArea_Opening: no area"));
    // Lets text be dragged into the pattern area.
    area->setAcceptDrops(true);
    if (DarkAppearance::isDarkMode())
        setAreaColours(area, Qt::black, Qt::white);
    else
        setAreaColours(area, Qt::white, Qt::black);
}

void RegexDesignerWindow::exampleTextArea_Opening(ExampleTextArea* area)
{
    if (!area)
        throw NilObjectException(QStringLiteral("RegexDesignerWindow::exampleTextArea_Opening: no area"));
    if (DarkAppearance::isDarkMode())
        setAreaColours(area, Qt::black, Qt::white);
    else
        setAreaColours(area, Qt::white, Qt::black);
}

void RegexDesignerWindow::RegexResultCanvasScrollbar_ValueChanged(QScrollBar* scrollBar)
{
    RegexResultTextAreaCanvas* canvas = RegexResultTextAreaCanvas1();
    if (!canvas || !scrollBar)
        throw NilObjectException(QStringLiteral("RegexDesignerWindow: no result canvas or scroll bar"));
    // The canvas is given the new position before the repaint is asked for. update() only
    // schedules painting, so several quick moves of the bar can end in a single repaint at the
    // latest value.
    canvas->setCurrentScrollValue(scrollBar->value());
    canvas->update();
}

// Keeps to one sheet per designer: a second press brings the open one back. A new sheet loads its
// pages and shows itself as it is built, so no show() is needed here.
void RegexDesignerWindow::cheatSheetButton_Pressed()
{
    if (mCheatSheetWindow) {
        mCheatSheetWindow->Restore();
        return;
    }
    mCheatSheetWindow = new CheatSheetWindow(this);
}

CheatSheetWindow* RegexDesignerWindow::cheatSheetWindow() const
{
    return mCheatSheetWindow;
}

// Despite its name it closes and deletes nothing; it only drops the pointer, so that the next
// press of the button builds a new sheet.
void RegexDesignerWindow::destroyCheatSheetWindow()
{
    mCheatSheetWindow = nullptr;
}

void RegexDesignerWindow::Event_Closing()
{
    // Held in a local QPointer, because closing the sheet may clear the member through
    // destroyCheatSheetWindow().
    if (QPointer<CheatSheetWindow> sheet = mCheatSheetWindow)
        sheet->close();
    ExampleTextArea* area = exampleTextArea();
    if (!area)
        throw NilObjectException(QStringLiteral("RegexDesignerWindow::Event_Closing: no example area"));
    // The popup is optional: the area's pointer is empty when none was opened or when it has
    // already been deleted.
    if (QPointer<SuggestionsPopupWindow> popup = area->regexSuggestionsPopup) {
        popup->close();
        area->regexSuggestionsPopup = nullptr;
    }
}

void RegexDesignerWindow::Event_Resizing()
{
    RegexResultTextAreaCanvas* canvas = RegexResultTextAreaCanvas1();
    if (!canvas)
        throw NilObjectException(QStringLiteral("RegexDesignerWindow::Event_Resizing: no result canvas"));
    // Passes the width of the whole window, not that of the canvas. The width is handed over
    // before the repaint is asked for, so the paint that follows uses the new one.
    canvas->recalcWidth(double(width()));
    canvas->update();
}

void RegexDesignerWindow::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter carries KeypadModifier even when nothing else is held, so it is let
    // through as plain. Shift+Return is not plain and goes to the base class. Keys that the
    // focused control handles itself do not get here: Return typed in a text area inserts a line
    // break.
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && plain) {
        event->accept();
        mCheatSheetButton->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void RegexDesignerWindow::closeEvent(QCloseEvent* event)
{
    // The sheet and popup are closed while the controls still exist; once the event is accepted,
    // WA_DeleteOnClose has the window deleted.
    EventGuard::run(QStringLiteral("RegexDesignerWindow::Event_Closing"), [this] { Event_Closing(); });
    event->accept();
}

void RegexDesignerWindow::resizeEvent(QResizeEvent* event)
{
    // By the time this event arrives the window already has its new size, so width() in
    // Event_Resizing() is the new width.
    QWidget::resizeEvent(event);
    EventGuard::run(QStringLiteral("RegexDesignerWindow::Event_Resizing"), [this] { Event_Resizing(); });
}
