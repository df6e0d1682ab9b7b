/*
 * Shows a scrollable window onto a log source and turns user input into scroll steps, clipboard
 * copies and dialogs. Changes to font or position end in Refresh(), which asks for a relayout();
 * that gathers the view's state and the visible lines into one layout input and keeps the
 * resulting frame. Painting and mouse hit tests read only that stored frame, so both agree on
 * where a line is. The vertical position has two parts: the top line, and microStart, the rows
 * already stepped past inside it when it wraps. Event_Opening() must run before rows can appear,
 * as it sets the font the row height comes from.
 */
#include "logview/LogViewCanvas.h"

#include "app/FontUtils.h"
#include "logview/GotoLineWindow.h"
#include "logview/LineScrollBar.h"
#include "logview/LogViewFramePainter.h"
#include "logview/LogViewPreferences.h"
#include "logview/ZoomCanvas.h"
#include "logview/mainWindow.h"
#include "platform/Exceptions.h"
#include "platform/widgets/ContextMenuPopup.h"
#include "platform/widgets/GuardedConnect.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace {

// The menu is built from these captions and its choices are recognised by comparing against them,
// so both sides must keep using the same constants.
const QString kGotoTop = QStringLiteral("Goto Top");
const QString kGotoEnd = QStringLiteral("Goto End");
const QString kGotoLine = QStringLiteral("Goto Line/Mark");
const QString kCreateMark = QStringLiteral("Create Mark");
const QString kCopy = QStringLiteral("Copy to Clipboard");

} // namespace

LogViewCanvas::LogViewCanvas(mainWindow* owner, QWidget* parent) : QWidget(parent), mOwner(owner)
{
    setObjectName(QStringLiteral("LogViewCanvas1"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

LogViewCanvas::~LogViewCanvas()
{
    // The listener's callback captures this, so it must be gone before the object is.
    LogViewPreferences::removeListener(this);
    if (gotoLineWindow)
        gotoLineWindow->close();
}

const QStringList& LogViewCanvas::contextualMenuCaptions()
{
    static const QStringList captions = {kGotoTop, kGotoEnd, kGotoLine, kCreateMark, QStringLiteral("-"),
                                         kCopy};
    return captions;
}

void LogViewCanvas::Event_Opening()
{
    if (!gotoLineWindow)
        gotoLineWindow = new GotoLineWindow(mOwner);
    // Registered under this as the key, which is what the destructor removes it by.
    LogViewPreferences::addListener(this, [this]() { processChange(); });
    setFont(LogViewPreferences::fontName(), LogViewPreferences::fontSize());
}

Color LogViewCanvas::getForeColor() const
{
    return LogViewPreferences::foreColor();
}

Color LogViewCanvas::getBackColor() const
{
    return LogViewPreferences::backColor();
}

void LogViewCanvas::decrementMicroStart()
{
    if (microStart > 0)
        --microStart;
}

void LogViewCanvas::setColor(Color fore, Color back)
{
    foreColor = fore;
    backColor = back;
}

void LogViewCanvas::setFont(const QString& name, qint64 size)
{
    fontName = name;
    fontSize = size;
    // Measured before the refresh, because the layout divides the view's height by lineHeight and
    // gets no rows while that is 0.
    recalculatePaintProperties();
    Refresh();
}

void LogViewCanvas::processChange()
{
    setFont(LogViewPreferences::fontName(), LogViewPreferences::fontSize());
}

QFont LogViewCanvas::viewFont() const
{
    return FontUtils::lineViewFont(QWidget::font(), fontName, fontSize);
}

void LogViewCanvas::recalculatePaintProperties()
{
    const FontUtils::LineCell cell = FontUtils::lineCell(viewFont(), lineSpacing);
    lineHeight = cell.height;
    textWidth = cell.width;
}

void LogViewCanvas::fileTextChanged()
{
    // A reread file may have as many lines as before and other text: its last lines are read
    // afresh. A resize keeps them, as they can be huge.
    mTail.clear();
    // The cache is matched by address, and a new source could be allocated where the old one was;
    // a null never matches.
    mTailSource = nullptr;
    recalculatePaintProperties();
}

const WrapMeasure& LogViewCanvas::wrapMeasure()
{
    const QFont font = viewFont();
    // The null character keeps the font key and the tab text apart, so two different pairs cannot
    // join into the same key.
    const QString key = font.key() + QChar(0) + tabSpaces;
    if (!mMeasure.isValid() || key != mMeasureFor) {
        mMeasure = WrapMeasure::forFont(font, tabSpaces);
        mMeasureFor = key;
    }
    return mMeasure;
}

const QList<LogLine>& LogViewCanvas::tailLines(LogLineSource& source, qint64 lineCount, qint64 count)
{
    if (&source != mTailSource || lineCount != mTailLineCount || mTail.size() != count) {
        mTail.clear();
        // Forgotten before the read: if peekLines throws, the next call finds no match and reads
        // again.
        mTailSource = nullptr;
        // Both ends are included. With 1000 lines and 40 rows the caller asks for 21 lines, so
        // this reads 979 to 999.
        if (count > 0)
            mTail = source.peekLines(lineCount - count, lineCount - 1);
        // No screen holds a row of thousands of characters: a line cut here still needs more
        // rows than the count goes to, and a huge last line is not kept twice.
        constexpr qsizetype kKeptCharacters = qsizetype(1) << 20;
        for (LogLine& line : mTail)
            if (line.lineText.size() > kKeptCharacters)
                line.lineText = line.lineText.left(kKeptCharacters);
        mTailSource = &source;
        mTailLineCount = lineCount;
        // A short read leaves the count unmatched, so it is tried again next frame.
    }
    return mTail;
}

// The pointer leads into displayedLineBounds and holds only until the next relayout replaces that
// list; it is null where no line lies.
const LineXYBounds* LogViewCanvas::getLineForXY(double x, double y) const
{
    return LogViewLayout::lineAt(displayedLineBounds, x, y);
}

void LogViewCanvas::Refresh()
{
    mRelayout.request(this, [this]() { relayout(); });
}

void LogViewCanvas::relayout()
{
    mRelayout.settle();
    LogViewLayout::Input input;
    input.width = width();
    input.height = height();
    input.coveredRight = mOwner->logViewCoveredRight();
    input.lineHeight = lineHeight;
    input.textWidth = textWidth;
    input.lineSpacing = lineSpacing;
    input.previousLineNumberWidth = lineNumberWidth;
    input.tabSpaces = tabSpaces;
    input.hScroll = currentHScrollValue;
    input.microStart = microStart;
    input.lineNumbers = mOwner->lineNumberCheckBox() && mOwner->lineNumberCheckBox()->isChecked();
    input.wrap = mOwner->wrapCheckBox() && mOwner->wrapCheckBox()->isChecked();

    // Needed first, as both the fetched range and the wrapped tail are sized from it: a height of
    // 600 with rows of 18 gives 33.
    const qint64 rows = LogViewLayout::displayableRows(input.height, lineHeight);
    setPossibleDisplayableLines(rows);
    // This copy keeps the source alive to the end of the block, even if the window lets go of its
    // own.
    const std::shared_ptr<LogLineSource> source = mOwner->fileSource;
    if (source) {
        input.fileOpen = true;
        input.lineCount = source->lineCount();
        try {
            lineDescList =
                source->lines(currentVScrollValue, currentVScrollValue + getPossibleDisplayableLines());
        } catch (const RuntimeException& e) {
            // Shown later, on the UI thread's own turn: never from inside a layout or a paint.
            lineDescList.clear();
            // The window may be destroyed before the timer fires, so it is tracked weakly; the
            // message is copied because the exception ends with this handler.
            QPointer<mainWindow> owner(mOwner);
            const QString message = e.message();
            guardedSingleShot(0, mOwner, QStringLiteral("LogViewCanvas::reportReadError"),
                              [owner, message]() {
                                  if (owner)
                                      owner->reportReadError(message);
                              });
        }
        // Only the wrapped scroll bound depends on the text of the last lines; the unwrapped one
        // needs just the line count.
        if (input.wrap) {
            try {
                input.tail = tailLines(*source, input.lineCount,
                                       LogViewLayout::wrappedTailLines(input.lineCount, rows));
            } catch (const RuntimeException&) {
                // The lines on screen report a read failure; the bound is then the unwrapped one.
                input.tail.clear();
            }
        }
    }
    input.lines = lineDescList;
    input.hasHits = !mOwner->searchResultList.empty();
    input.isHit = [this](qint64 line) { return mOwner->isSearchHit(line); };
    // Taken from the same font that paintEvent sets, so a text shortened to a width here also fits
    // it when drawn.
    const QFontMetricsF metrics(viewFont());
    input.elide = [metrics](const QString& text, double maxWidth) {
        return metrics.elidedText(text, Qt::ElideRight, maxWidth);
    };
    input.measure = wrapMeasure();
    // Passed by address so the pieces found for a long top line survive into the next frame; the
    // layout resets them when the line or the measure changes.
    input.topLineWrap = &mTopLineWrap;

    mFrame = LogViewLayout::layoutLogView(input);
    if (input.fileOpen)
        if (LineScrollBar* bar = mOwner->VScrollBar())
            bar->setLastLine(mFrame.vScrollMaximum);
    possibleDisplayLineWidth = mFrame.possibleDisplayLineWidth;
    lineNumberWidth = mFrame.lineNumberWidth;
    // Only a top line of two rows or more sets the count; otherwise it keeps the last one.
    if (mFrame.topLineWrapped)
        currentMidStep = mFrame.midStep;
    // Replaced together with the frame, so a click is tested against the rows last laid out.
    displayedLineBounds = mFrame.bounds;
}

void LogViewCanvas::paintEvent(QPaintEvent*)
{
    guardedPaint(this, "LogViewCanvas::paintEvent", [&] {
        QPainter painter(this);
        painter.setFont(viewFont());
        painter.fillRect(rect(), getBackColor().toQColor());
        const QColor text = getForeColor().toQColor();
        // Both colours are the same, so the first line does not stand out in this view.
        LogViewFramePainter::paint(painter, mFrame, text, text);
    });
}

void LogViewCanvas::resizeEvent(QResizeEvent* event)
{
    guardedEvent("LogViewCanvas::resizeEvent", [&] {
        QWidget::resizeEvent(event);
        // Laid out at once rather than requested, so the paint that follows a resize already has a
        // frame of the new size.
        relayout();
    });
}

void LogViewCanvas::keyPressEvent(QKeyEvent* event)
{
    guardedEvent("LogViewCanvas::keyPressEvent", [&] {
        // Arrow keys produce no text, so they are passed on as the control characters 28 to 31:
        // left, right, up, down.
        QString key = event->text();
        switch (event->key()) {
        case Qt::Key_Left:
            key = QString(QChar(28));
            break;
        case Qt::Key_Right:
            key = QString(QChar(29));
            break;
        case Qt::Key_Up:
            key = QString(QChar(30));
            break;
        case Qt::Key_Down:
            key = QString(QChar(31));
            break;
        default:
            break;
        }
        if (!mOwner->LogViewCanvas1_KeyDown(key))
            QWidget::keyPressEvent(event);
    });
}

// A positive deltaY moves down the file, and 0 moves nothing. Rows inside a wrapped top line are
// used up before whole lines move: with microStart at 1, an upward turn makes it 0 and the next
// one calls scrollUpOne().
bool LogViewCanvas::Event_MouseWheel(qint64, qint64, qint64, qint64 deltaY)
{
    if (deltaY > 0) {
        if (getMicroStart() < currentMidStep) {
            incrementMicroStart();
            Refresh();
        } else {
            // The offset counts rows of the current top line; carried over, it would hide the
            // first rows of the next one.
            resetMicroStart();
            mOwner->scrollDownOne();
        }
    } else if (deltaY < 0) {
        if (getMicroStart() > 0) {
            decrementMicroStart();
            Refresh();
        } else {
            resetMicroStart();
            mOwner->scrollUpOne();
        }
    }
    return false;
}

void LogViewCanvas::wheelEvent(QWheelEvent* event)
{
    guardedEvent("LogViewCanvas::wheelEvent", [&] {
        // Qt counts a turn towards the user (down the file) as negative.
        const int delta = event->angleDelta().y();
        // Only the direction is kept, so each event is one step whatever its size: -240 becomes 1
        // and 120 becomes -1.
        Event_MouseWheel(qint64(event->position().x()), qint64(event->position().y()),
                         event->angleDelta().x(), delta < 0 ? 1 : (delta > 0 ? -1 : 0));
        event->accept();
    });
}

void LogViewCanvas::Event_DoublePressed(qint64 x, qint64 y)
{
    // Copies the line as it was fetched, not the wrapped or shortened row under the pointer.
    if (const LineXYBounds* box = getLineForXY(double(x), double(y)))
        LogViewPreferences::setClipboardText(box->lineDesc.lineText);
}

void LogViewCanvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    guardedEvent("LogViewCanvas::mouseDoubleClickEvent",
                 [&] { Event_DoublePressed(qint64(event->position().x()), qint64(event->position().y())); });
}

bool LogViewCanvas::Event_ConstructContextualMenu(QMenu* base, qint64 x, qint64 y)
{
    if (!mOwner->fileSource)
        return false;
    ContextMenuPopup::addItems(base, contextualMenuCaptions());
    // Remembered because the copy happens later, when an item is chosen and the pointer has moved
    // away from the line.
    contextualMenuX = x;
    contextualMenuY = y;
    return true;
}

GotoLineWindow* LogViewCanvas::showGotoLineWindow()
{
    // The guarded pointer turns null once the dialog is destroyed, so a fresh one is made then;
    // one still open is brought to the front.
    if (!gotoLineWindow)
        gotoLineWindow = new GotoLineWindow(mOwner);
    gotoLineWindow->show();
    gotoLineWindow->raise();
    gotoLineWindow->activateWindow();
    return gotoLineWindow;
}

bool LogViewCanvas::Event_ContextualMenuItemSelected(QAction* item)
{
    if (!item)
        return false;
    const QString caption = item->text();
    if (caption.compare(kGotoTop, Qt::CaseInsensitive) == 0) {
        mOwner->gotoLine(0);
    } else if (caption.compare(kGotoEnd, Qt::CaseInsensitive) == 0) {
        // Lines are counted from 0, so the last one is the count less one.
        if (mOwner->fileSource)
            mOwner->gotoLine(mOwner->fileSource->lineCount() - 1);
    } else if (caption.compare(kGotoLine, Qt::CaseInsensitive) == 0) {
        showGotoLineWindow();
    } else if (caption.compare(kCreateMark, Qt::CaseInsensitive) == 0) {
        // Nothing keeps marks.
    } else if (caption.compare(kCopy, Qt::CaseInsensitive) == 0) {
        if (const LineXYBounds* box = getLineForXY(double(contextualMenuX), double(contextualMenuY)))
            LogViewPreferences::setClipboardText(box->lineDesc.lineText);
    }
    return false;
}

void LogViewCanvas::contextMenuEvent(QContextMenuEvent* event)
{
    guardedEvent("LogViewCanvas::contextMenuEvent", [&] {
        ContextMenuPopup::showFor(this, event,
                                  QStringLiteral("LogViewCanvas::Event_ContextualMenuItemSelected"));
    });
}
