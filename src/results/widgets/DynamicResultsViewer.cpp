/*
 * Lays out and draws the list of results and carries out the actions on it. layoutFrame hands
 * size, scroll position, colour and lines to ResultsFrameLayout and keeps the frame; doPaint draws
 * that frame without measuring anything. The contextual menu stores its click point, and the
 * chosen entry finds its line through the boxes of the frame. Copying, saving and HTML pages of
 * all lines read the whole list, not just the rows on screen. Searches run as tasks with their own
 * hold on the lines and on an index that a background job fills.
 */
#include "results/widgets/DynamicResultsViewer.h"

#include "app/MainWindowPreferencesState.h"
#include "app/widgets/ErrorMsgDialog.h"
#include "app/widgets/HtmlExperiment.h"
#include "app/widgets/UserErrorMessageDialog.h"
#include "platform/Exceptions.h"
#include "platform/MemoryLimit.h"
#include "platform/ParallelFor.h"
#include "platform/Pcre2Regex.h"
#include "platform/WholeFile.h"
#include "platform/widgets/ContextMenuPopup.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/ModalService.h"
#include "results/ResultsHtmlPage.h"
#include "results/ResultsSearch.h"
#include "results/ResultsSearchIndex.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <new>

namespace {

const QString kSeparator = QStringLiteral("-");

// The mean character width is measured over the printable keys of a keyboard, 94 characters; the
// quotes after ";" and ":" are the typographic ones (U+2019, U+201D).
const QString& referenceString()
{
    static const QString text =
        QStringLiteral("`1234567890-=~!@#$%^&*()_+qwertyuiop[]\\QWERTYUIOP{}|asdfghjkl;") + QChar(0x2019) +
        QStringLiteral("ASDFGHJKL:") + QChar(0x201D) + QStringLiteral("zxcvbnm,./ZXCVBNM<>?");
    return text;
}
constexpr double kReferenceLength = 94.0;

// The advance of each printable ASCII character when all have the same and a text of them all is
// as wide as their sum (no kerning or ligature changes a width), else 0: a part of only such
// characters is then as wide as its length times that, and is measured without being shaped.
double uniformAdvance(const QFontMetricsF& metrics)
{
    // The width of a space is the candidate that every other character has to equal. The negated
    // test below also turns away a width that is not a number.
    const double one = metrics.horizontalAdvance(QStringLiteral(" "));
    if (!(one > 0))
        return 0;
    QString all;
    // 0x20 to 0x7E are 95 characters, the same range printableAscii accepts; the two must stay
    // alike, or a text could be given a width that was never checked.
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        if (metrics.horizontalAdvance(QString(QChar(c))) != one)
            return 0;
        all.append(QChar(c));
    }
    // Reversed, the text brings each pair of neighbours in the other order too, "AB" as well as
    // "BA", since kerning can depend on the order.
    QString backwards = all;
    std::reverse(backwards.begin(), backwards.end());
    const QString both = all + backwards;
    // With an advance of 8 the 190 characters must measure exactly 1520. A rounding difference
    // yields 0, which costs speed but never a wrong width.
    return metrics.horizontalAdvance(both) == one * double(both.size()) ? one : 0;
}

bool printableAscii(const QString& text)
{
    // A tab or an accented letter sends the text to the full measurement. An empty text passes,
    // and its width comes out as 0.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() >= 0x7F)
            return false;
    return true;
}

// The scroll bars of the results pane's design, used while none is attached.
constexpr qint64 kDesignScrollBarSize = 20;

} // namespace

const QStringList& DynamicResultsViewer::contextualMenuCaptions()
{
    // The selection handler recognises an entry by its caption, so an entry added here also needs
    // a branch in Event_ContextualMenuItemSelected.
    static const QStringList captions = {kGotoLine,  kSeparator,   kShowLineHtml, kCopyLine,
                                         kSeparator, kShowAllHtml, kCopyAll,      kSaveAll};
    return captions;
}

DynamicResultsViewer::DynamicResultsViewer(QWidget* parent)
    : DynamicDataViewer(parent), lineMngr(std::make_unique<LineManager>())
{
    setObjectName(QStringLiteral("dynamicResultsViewerInst"));
    // Focus comes by Tab as well as by click, which keyPressEvent depends on.
    setFocusPolicy(Qt::StrongFocus);
    // No rows yet: nothing of the viewer's own is drawn (layoutFrame).
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // recalculatePaintProperties divides by kReferenceLength, so a change to the reference text
    // must change the constant with it. Q_ASSERT tells only in builds that keep assertions.
    Q_ASSERT(referenceString().size() == qsizetype(kReferenceLength));
}

DynamicResultsViewer::~DynamicResultsViewer() = default;

void DynamicResultsViewer::doOpening()
{
    // The base's opening without its go-to-line window: the results viewer has none.
    DynamicDataViewer::doOpening();
}

ManagedLines DynamicResultsViewer::getLineList() const
{
    // The results live in the line manager; the base's lineDescList is not consulted.
    return lineMngr->managedLines;
}

void DynamicResultsViewer::setScrollBars(QScrollBar* vertical, QScrollBar* horizontal)
{
    // Either bar may be null: its size then counts as kDesignScrollBarSize, and without a vertical
    // bar the wheel moves nothing.
    mVertScrollBar = vertical;
    mHorzScrollBar = horizontal;
}

qint64 DynamicResultsViewer::hScrollBarHeight() const
{
    return mHorzScrollBar ? mHorzScrollBar->height() : kDesignScrollBarSize;
}

qint64 DynamicResultsViewer::vScrollBarWidth() const
{
    return mVertScrollBar ? mVertScrollBar->width() : kDesignScrollBarSize;
}

void DynamicResultsViewer::recalculatePaintProperties()
{
    const QFontMetricsF metrics(viewFont());
    lineHeight = metrics.height() + double(lineSpacing);
    // The mean width of a character: a reference text 752 wide gives 752 / 94 = 8.
    textWidth = metrics.horizontalAdvance(referenceString()) / kReferenceLength;
    // The number of rows depends on the height of the horizontal bar. Until one is attached, the
    // count is left as it is and layoutFrame sets it with the first frame that has rows.
    if (mHorzScrollBar)
        possibleDisplayableLines =
            ResultsFrameLayout::displayableRows(height(), hScrollBarHeight(), lineHeight);
}

double DynamicResultsViewer::getPossibleDisplayWidth(qint64 n) const
{
    return ResultsFrameLayout::possibleDisplayWidth(width(), n, textWidth);
}

void DynamicResultsViewer::addLineDesc(std::shared_ptr<LineDescriptor> line)
{
    // Read before the move below, which leaves line empty. A null line counts as length 0 but is
    // still appended.
    const qint64 length = line ? line->lineText.size() : 0;
    lines.append(std::move(line));
    maxLineLen = std::max(maxLineLen, length);
}

void DynamicResultsViewer::layoutFrame()
{
    ResultsFrameLayout::Input input;
    input.width = width();
    input.height = height();
    input.lineHeight = lineHeight;
    input.textWidth = textWidth;
    input.hScrollBarHeight = hScrollBarHeight();
    input.vScrollBarWidth = vScrollBarWidth();
    input.vScroll = currentVScrollValue;
    input.hScroll = currentHScrollValue;
    input.fore = getForeColor();
    input.lines = lineMngr.get();
    const QFont font = viewFont();
    const QFontMetricsF metrics(font);
    // uniformAdvance measures about a hundred texts, so its result is kept for each font. A
    // negative value means not measured yet, while 0 is a valid result, "not uniform", and is not
    // measured again.
    if (mUniformAdvance < 0 || font != mMeasuredFont) {
        mMeasuredFont = font;
        mUniformAdvance = uniformAdvance(metrics);
    }
    // The function carries copies of the metrics and the advance. With an advance of 8, "ERROR" is
    // 40 wide without being shaped; a text with other characters goes to horizontalAdvance.
    input.measure = [metrics, advance = mUniformAdvance](const QString& text) {
        return advance > 0 && printableAscii(text) ? advance * double(text.size())
                                                   : metrics.horizontalAdvance(text);
    };
    mFrame = ResultsFrameLayout::layout(input);
    // An empty frame keeps no boxes, so a click on an emptied viewer finds no old line; the
    // figures stay those of the last frame that drew rows.
    displayedLineBounds = mFrame.bounds;
    // Without rows the viewer draws nothing: what lies behind it shows.
    setAttribute(Qt::WA_OpaquePaintEvent, !mFrame.rows.isEmpty());
    if (mFrame.rows.isEmpty())
        return;
    possibleDisplayableLines = mFrame.possibleDisplayableLines;
    possibleDisplayLineWidth = mFrame.possibleDisplayLineWidth;
    lineNumberWidth = mFrame.lineNumberWidth;
}

void DynamicResultsViewer::doPaint(QPainter& painter)
{
    if (mFrame.rows.isEmpty())
        return;
    painter.fillRect(rect(), getBackColor().toQColor());
    painter.setFont(viewFont());
    painter.setPen(getForeColor().toQColor());
    // The line numbers are drawn first, before the clip and the shift that apply to the text.
    for (const ResultsFrameRow& row : mFrame.rows) {
        if (!row.number.isEmpty())
            painter.drawText(QPointF(0, row.baseline), row.number);
    }
    // Takes the spacing back out of the row: a line height of 20 with a spacing of 5 leaves 15 for
    // the text.
    const double textHeight = lineHeight - double(lineSpacing);
    const double left = double(mFrame.lineNumberWidth);
    painter.save();
    // Text scrolled to the left has parts that begin before the text area; the clip keeps them off
    // the line numbers. It is set before the translation, so it is given in the viewer's own
    // coordinates, while part.x counts from the edge of the number column.
    painter.setClipRect(QRectF(left, 0, width() - left, height()));
    painter.translate(left, 0);
    for (const ResultsFrameRow& row : mFrame.rows) {
        for (const ResultsFramePart& part : row.parts) {
            // The background goes first, or it would cover the text. For a baseline at 100 and a
            // text height of 15 it runs from 85 to 104, the last 4 leaving room for what hangs
            // below the baseline.
            if (part.back)
                painter.fillRect(QRectF(part.x, row.baseline - textHeight, part.width, textHeight + 4),
                                 part.back->toQColor());
            painter.setPen(part.fore.toQColor());
            painter.drawText(QPointF(part.x, row.baseline), part.text);
        }
    }
    painter.restore();
}

void DynamicResultsViewer::resizeEvent(QResizeEvent* event)
{
    guardedEvent("DynamicResultsViewer::resizeEvent", [&] {
        DynamicDataViewer::resizeEvent(event);
        // Sent before the frame is requested, so that scroll values the receivers set at once are
        // in the frame laid out for the new size.
        emit resized();
        Refresh();
    });
}

bool DynamicResultsViewer::Event_MouseWheel(qint64, qint64, qint64, qint64 deltaY)
{
    QScrollBar* bar = mVertScrollBar;
    if (!bar)
        return false;
    // Only the sign of deltaY counts: each call moves the bar by one, and not past either end.
    if (deltaY > 0 && bar->value() + 1 <= bar->maximum())
        bar->setValue(bar->value() + 1);
    else if (deltaY < 0 && bar->value() - 1 >= bar->minimum())
        bar->setValue(bar->value() - 1);
    return false;
}

void DynamicResultsViewer::wheelEvent(QWheelEvent* event)
{
    // Qt counts a turn towards the user (down the list) as negative.
    const int delta = event->angleDelta().y();
    EventGuard::run(QStringLiteral("DynamicResultsViewer::Event_MouseWheel"), [&] {
        // Any turn becomes one step with its sign reversed: -120 gives 1 and moves the bar down,
        // 120 gives -1, and a purely sideways turn gives 0 and moves nothing.
        Event_MouseWheel(qint64(event->position().x()), qint64(event->position().y()),
                         event->angleDelta().x(), delta < 0 ? 1 : (delta > 0 ? -1 : 0));
    });
    // Accepted even at the end of the list, so the turn does not go on to scroll a parent widget.
    event->accept();
}

void DynamicResultsViewer::mousePressEvent(QMouseEvent* event)
{
    guardedEvent("DynamicResultsViewer::mousePressEvent", [&] {
        if (event->button() == Qt::LeftButton) {
            setFocus(Qt::MouseFocusReason);
            emit mouseDown(qint64(event->position().x()), qint64(event->position().y()));
        }
        DynamicDataViewer::mousePressEvent(event);
    });
}

void DynamicResultsViewer::keyPressEvent(QKeyEvent* event)
{
    guardedEvent("DynamicResultsViewer::keyPressEvent", [&] {
        bool handled = false;
        // The receiver answers through handled, so it must be connected directly: a queued call
        // would come after the test below.
        emit keyDown(event->key(), handled);
        if (handled)
            event->accept();
        else
            DynamicDataViewer::keyPressEvent(event);
    });
}

bool DynamicResultsViewer::Event_ConstructContextualMenu(QMenu* base, qint64 x, qint64 y)
{
    // A callback that was never set counts as no open file. The menu then gets no entries and the
    // stored click point stays as it was.
    if (!mFileView.fileOpen || !mFileView.fileOpen())
        return false;
    ContextMenuPopup::addItems(base, contextualMenuCaptions());
    // Kept for the selection, which comes later and is not told where the click was.
    contextualMenuX = x;
    contextualMenuY = y;
    return true;
}

QString DynamicResultsViewer::allLinesText(const ManagedLines& shown)
{
    // A first pass counts the characters so that the text is allocated once instead of growing
    // while it is built. The lines "ab" and "c" need 3 + 2 = 5, each with its line break.
    qsizetype characters = 0;
    ManagedLines::Reader counting(shown);
    for (qsizetype i = 0; i < shown.size(); ++i)
        characters += counting.text(i).size() + 1;
    QString text;
    text.reserve(characters);
    ManagedLines::Reader reader(shown);
    for (qsizetype i = 0; i < shown.size(); ++i) {
        text += reader.text(i);
        text += QLatin1Char('\n');
    }
    return text;
}

void DynamicResultsViewer::copyAllLines(const ManagedLines& shown)
{
    qint64 characters = 0;
    ManagedLines::Reader reader(shown);
    for (qsizetype i = 0; i < shown.size(); ++i)
        characters += reader.text(i).size() + 1;
    const qint64 bytes = characters * qint64(sizeof(QChar));
    // The size is rounded up to whole units of 2^20 bytes: 3,000,000 bytes are shown as 3, a
    // single byte as 1. Built up front because both ways of failing below show it.
    const QString tooLarge = kCopyAllTooLarge.arg(shown.size()).arg((bytes + (1 << 20) - 1) >> 20);
    // The kernel gives no warning before it kills a program out of memory: a text that would leave
    // less than a run leaves free is not built.
    const qint64 free = mFreeMemory ? mFreeMemory() : MemoryLimit::availableBytes();
    // A negative figure for free memory skips this test, which leaves the catch below as the only
    // guard.
    if (free >= 0 && free - bytes < MemoryLimit::stopBelow(free)) {
        UserErrorMessageDialog message(tooLarge);
        return;
    }
    try {
        // The text is complete before the clipboard is touched, so running out of memory while
        // building it leaves the old contents there.
        ModalService::instance().setClipboardText(allLinesText(shown));
    } catch (const std::bad_alloc&) {
        UserErrorMessageDialog message(tooLarge);
    }
}

QString DynamicResultsViewer::saveLines(const ManagedLines& shown, const QString& path)
{
    // A complete file or none: the old file stays as it was when anything fails.
    try {
        WholeFile file(path);
        file.open();
        QByteArray chunk;
        constexpr qsizetype kChunkBytes = 1 << 20;
        ManagedLines::Reader reader(shown);
        for (qsizetype i = 0; i < shown.size(); ++i) {
            chunk += reader.text(i).toUtf8();
            chunk += '\n';
            // Written in pieces of about a megabyte, so memory use does not grow with the number
            // of lines; a piece can exceed that by its last line. The second condition writes the
            // remainder, and an empty list writes nothing but is still committed.
            if (chunk.size() >= kChunkBytes || i + 1 == shown.size()) {
                file.write(chunk);
                chunk.clear();
            }
        }
        file.commit();
    } catch (const IOException& e) {
        // An I/O failure becomes the returned message, and an empty result means success. Other
        // exceptions pass through to the caller.
        return e.message();
    }
    return QString();
}

bool DynamicResultsViewer::Event_ContextualMenuItemSelected(QAction* item)
{
    if (!item)
        return false;
    const QString caption = item->text();
    const auto is = [&caption](const QString& action) {
        return caption.compare(action, Qt::CaseInsensitive) == 0;
    };
    // Handled ahead of the line lookup because saving needs no row under the click.
    if (is(kSaveAll)) {
        FileDialogRequest request;
        request.initialPath = kSaveFileName;
        const QString path = ModalService::instance().getSaveFileName(this, request);
        // An empty path means the dialog was cancelled.
        if (path.isEmpty())
            return false;
        const QString error = saveLines(getLineList(), path);
        // The lines read may have found the file changed: the rows drawn show it too.
        Refresh();
        if (!error.isEmpty()) {
            ErrorMsgDialog dialog;
            dialog.setSummary(kSaveErrorPrefix + error);
            dialog.init(0);
            dialog.ShowModal();
        }
        return false;
    }
    // Looked up in the boxes of the latest frame. The shared pointer keeps the line alive during
    // the action even if a new frame replaces those boxes. The entries below, those for all lines
    // included, do nothing when the point lies on no row.
    const std::shared_ptr<LineDescriptor> line =
        getLineForXY(double(contextualMenuX), double(contextualMenuY));
    if (!line)
        return false;
    if (is(kGotoLine)) {
        if (mFileView.gotoLine)
            mFileView.gotoLine(line->lineNumber);
    } else if (is(kShowLineHtml)) {
        // A list of one line, so that a single line and the whole list go through the same page
        // building.
        generateAndDisplayHtml(ManagedLines(LineList{line}));
    } else if (is(kCopyLine)) {
        ModalService::instance().setClipboardText(line->lineText);
    } else if (is(kShowAllHtml)) {
        generateAndDisplayHtml(getLineList());
        Refresh();
    } else if (is(kCopyAll)) {
        copyAllLines(getLineList());
        Refresh();
    }
    return false;
}

void DynamicResultsViewer::contextMenuEvent(QContextMenuEvent* event)
{
    guardedEvent("DynamicResultsViewer::contextMenuEvent", [&] {
        ContextMenuPopup::showFor(this, event,
                                  QStringLiteral("DynamicResultsViewer::Event_ContextualMenuItemSelected"));
    });
}

HtmlExperiment* DynamicResultsViewer::generateAndDisplayHtml(const ManagedLines& shown)
{
    return showHtmlWindow([this, &shown] {
        // Asked when the page is built, after the window is already shown, so the budget reflects
        // the memory left at that moment. mFreeMemory, when set, takes the place of the platform's
        // figure.
        const qint64 free = mFreeMemory ? mFreeMemory() : MemoryLimit::availableBytes();
        return ResultsHtmlPage::coloured(shown, ResultsHtmlPage::pageBudget(free));
    });
}

void DynamicResultsViewer::populateSearchResults(const QString& pattern, SearchHits& hits) const
{
    hits.clear();
    // The task runs right here on the calling thread; without a cancel flag it cannot be stopped,
    // and lines left unsearched are not reported.
    const std::vector<qint64> found = searchTask(pattern)(nullptr, nullptr);
    hits.reserve(qsizetype(found.size()));
    for (qint64 position : found)
        hits.append({position, 0});
}

DynamicResultsViewer::SearchTask DynamicResultsViewer::searchTask(const QString& pattern) const
{
    // The task holds its own lines, pattern and share of the index and does not use the viewer, so
    // a later startSearchIndex cannot take the index away from a running search. Without an index,
    // find is given a null pointer.
    const ManagedLines shown = lineMngr->managedLines;
    return
        [shown, index = mSearchIndex, pattern](const std::atomic<bool>* cancel, UnsearchedLines* unsearched) {
            return ResultsSearch::find(shown, pattern, index.get(), cancel, unsearched);
        };
}

void DynamicResultsViewer::startSearchIndex()
{
    // Job and index belong to the previous list and are dropped together. For an empty list both
    // stay null.
    mIndexJob.reset();
    mSearchIndex.reset();
    const ManagedLines shown = lineMngr->managedLines;
    if (shown.isEmpty())
        return;
    // Searched from now on: the parts made so far are used while the rest is made.
    auto index = std::make_shared<ResultsSearchIndex>(shown);
    mSearchIndex = index;
    // The job shares ownership of the index, so replacing mSearchIndex does not free it under the
    // threads that fill it. make looks at the cancel flag every 1024 lines, and parts finished
    // before a cancel stay usable.
    mIndexJob = std::make_unique<BackgroundJob>(this, [index, shown](BackgroundJob::State& state) {
        index->make(shown, &state.cancel);
        return std::function<void()>();
    });
}

void DynamicResultsViewer::waitForSearchIndex()
{
    // There is no job before the first start or after a start with an empty list; the call then
    // returns at once.
    if (mIndexJob)
        mIndexJob->wait();
}
