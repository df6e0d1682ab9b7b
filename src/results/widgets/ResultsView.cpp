#include "results/widgets/ResultsView.h"

#include "app/widgets/Xojo_Splitter.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/GuardedConnect.h"
#include "results/widgets/ResultsSummarySearchContainer.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

namespace {

constexpr int kScrollPageStep = 20;
constexpr qint64 kSplitterMinimumBefore = 25;
constexpr qint64 kViewerMinimum = 25;

int toScrollValue(qint64 value)
{
    return int(std::clamp<qint64>(value, 0, INT_MAX));
}

// Qt's scroll bar steps a horizontal bar that has the focus backwards on Left and Right; these
// step it the way the results go, as the viewer's own arrow keys do.
class HorizontalArrowSteps : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Left && key != Qt::Key_Right)
            return false;
        static_cast<QScrollBar*>(watched)->triggerAction(key == Qt::Key_Left
                                                             ? QAbstractSlider::SliderSingleStepSub
                                                             : QAbstractSlider::SliderSingleStepAdd);
        return true;
    }
};

QScrollBar* makeScrollBar(Qt::Orientation orientation, const QString& name, QWidget* parent)
{
    auto* bar = new QScrollBar(orientation, parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setSingleStep(1);
    bar->setPageStep(kScrollPageStep);
    // A dragged thumb reports its value when it is let go.
    bar->setTracking(false);
    // Each bar takes the focus and is a tab stop, between the viewer and the find bar.
    bar->setFocusPolicy(Qt::StrongFocus);
    if (orientation == Qt::Horizontal)
        bar->installEventFilter(new HorizontalArrowSteps(bar));
    return bar;
}

} // namespace

ResultsView::ResultsView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ResultsView"));
    resize(kDesignWidth, kDesignHeight);
    auto* layout = new AnchorLayout(this, QSize(kDesignWidth, kDesignHeight));
    const auto leftTopRight =
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight);

    mViewer = new DynamicResultsViewer(this);
    layout->place(mViewer, 0, kBarAboveFindBar + 52, 540, 428, AnchorLayout::kAllEdges);
    mVertScrollBar = makeScrollBar(Qt::Vertical, QStringLiteral("vertScrollBar"), this);
    layout->place(
        mVertScrollBar, 540, 0, 20, kBarAboveFindBar + 480,
        AnchorLayout::Locks(AnchorLayout::LockTop | AnchorLayout::LockRight | AnchorLayout::LockBottom));
    mHorzScrollBar = makeScrollBar(Qt::Horizontal, QStringLiteral("horzScrollBar"), this);
    layout->place(
        mHorzScrollBar, 0, kBarAboveFindBar + 480, 540, 20,
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockRight | AnchorLayout::LockBottom));
    mSplitter = new Xojo_Splitter(this);
    mSplitter->setObjectName(QStringLiteral("searchResultsSplitter"));
    layout->place(mSplitter, 0, kBarAboveFindBar + 43, 540, 7, leftTopRight);
    mFindBar = new ResultsSummarySearchContainer(this);
    layout->place(mFindBar, 0, kBarAboveFindBar, ResultsSummarySearchContainer::kDesignWidth,
                  ResultsSummarySearchContainer::kDesignHeight, leftTopRight);

    mSplitter->MinBefore = kSplitterMinimumBefore;
    mSplitter->AddControlAfter(mViewer, kViewerMinimum);
    mSplitter->AddControlBefore(mFindBar, 0);

    mViewer->setScrollBars(mVertScrollBar, mHorzScrollBar);
    mFindBar->setResultsViewer(mViewer);
    mFindBar->setViewerVScrollBar(mVertScrollBar);

    guardedConnect(mVertScrollBar, &QScrollBar::valueChanged, this,
                   QStringLiteral("ResultsView::vertScrollBar_ValueChanged"), [this](int value) {
                       mViewer->currentVScrollValue = value;
                       mViewer->currentMidStep = 0;
                       mViewer->resetMicroStart();
                       mViewer->changeDetected = true;
                       mViewer->Refresh();
                   });
    guardedConnect(mHorzScrollBar, &QScrollBar::valueChanged, this,
                   QStringLiteral("ResultsView::horzScrollBar_ValueChanged"), [this](int value) {
                       mViewer->currentHScrollValue = value;
                       mViewer->changeDetected = true;
                       mViewer->Refresh();
                   });
    guardedConnect(mViewer, &DynamicResultsViewer::keyDown, this,
                   QStringLiteral("ResultsView::dynamicResultsViewerInst_KeyDown"),
                   [this](int key, bool& handled) { handled = viewerKeyDown(key); });
    guardedConnect(mViewer, &DynamicResultsViewer::mouseDown, this,
                   QStringLiteral("ResultsView::dynamicResultsViewerInst_MouseDown"),
                   [this](qint64 x, qint64 y) { viewerMouseDown(x, y); });
    // A resize (the window, the splitter) or a new font (the preferences) lays the lines out
    // again on the next turn of the event loop.
    const auto later = [this] {
        guardedSingleShot(0, this, QStringLiteral("ResultsView::doResize"), [this] { doResize(); });
    };
    guardedConnect(mViewer, &DynamicResultsViewer::resized, this, QStringLiteral("ResultsView::resized"),
                   later);
    guardedConnect(mViewer, &DynamicDataViewer::fontChanged, this, QStringLiteral("ResultsView::fontChanged"),
                   later);

    mViewer->Event_Opening();
}

void ResultsView::setResultLines(const SearchResults& hits)
{
    showHits(hits, -1);
}

void ResultsView::setResultLines(const LineList& lines)
{
    mViewer->lineMngr->clearManagedLines();
    mViewer->lineMngr->setManagedLines(lines);
    handOver();
}

void ResultsView::setResultLines(const ResultLines& handOver)
{
    if (!handOver.hasList()) {
        clearResultLines();
        return;
    }
    showHits(handOver.hits(), handOver.longestLength());
}

void ResultsView::showHits(const SearchResults& hits, qint64 longest)
{
    mViewer->lineMngr->clearManagedLines();
    mViewer->lineMngr->setManagedLines(hits);
    // A run found its longest line already: the view need not read every line for it again.
    if (longest >= 0)
        mViewer->lineMngr->managedLines.knowLongest(longest);
    handOver();
}

void ResultsView::clearResultLines()
{
    setResultLines(LineList());
}

qint64 ResultsView::resultCount() const
{
    return mViewer->lineMngr->managedLines.size();
}

void ResultsView::handOver()
{
    mViewer->clearLineDesc();
    LineManager& lines = *mViewer->lineMngr;
    // The rows on screen keep their boxes until the frame of the new lines replaces them; no lines
    // leave no boxes.
    if (lines.managedLines.isEmpty())
        mViewer->dropHitBoxes();
    // The find bar's hits are positions in the old lines.
    mFindBar->resultsChanged();
    // The layout walks every line once (when lines wrap); the longest line is found once for the
    // lines.
    relayoutLines();
    mLongestLine = lines.managedLines.maxLineLength();
    lines.maxLineWidth = mLongestLine;
    mHorzScrollBar->setMaximum(toScrollValue(mLongestLine));
    mViewer->startSearchIndex();
}

void ResultsView::relayoutLines()
{
    LineManager& lines = *mViewer->lineMngr;
    lines.wrappedEnabled = mWrap;
    mViewer->recalculatePaintProperties();
    lines.wrappedMaxLineWidth = ResultsFrameLayout::wrapWidth(
        mViewer->width(), mVertScrollBar->width(), lines.getMaxEntryLineNumWidth(), mViewer->textWidth);
    lines.breakDownLines();
    // No scroll value is set: with wrapping the same value may now show another line.
    updateVerticalRange();
    mViewer->changeDetected = true;
    mViewer->Refresh();
}

void ResultsView::updateVerticalRange()
{
    const qint64 rows =
        mViewer->lineMngr->getNumVScrollLines() - std::max<qint64>(0, mViewer->getPossibleDisplayableLines());
    // Below 0 Qt would move the minimum too.
    mVertScrollBar->setMaximum(toScrollValue(rows));
}

void ResultsView::doResize()
{
    relayoutLines();
}

void ResultsView::setWrap(bool on)
{
    if (mWrap == on)
        return;
    mWrap = on;
    // The lines are laid out at the wrap width the last resize or hand-over gave them.
    mViewer->changeDetected = true;
    LineManager& lines = *mViewer->lineMngr;
    lines.wrappedEnabled = on;
    lines.breakDownLines();
    mVertScrollBar->setValue(0);
    updateVerticalRange();
    mViewer->Refresh();
}

void ResultsView::setFont(const QString& name, qint64 size)
{
    mViewer->setFont(name, size);
    doResize();
}

void ResultsView::applyFormat(const QString& fontName, qint64 fontSize, Color fore, Color back)
{
    setFont(fontName, fontSize);
    mViewer->setColor(fore, back);
}

void ResultsView::setFileViewLink(FileViewLink link)
{
    mViewer->setFileViewLink(std::move(link));
}

bool ResultsView::viewerKeyDown(int key)
{
    QScrollBar* vertical = mVertScrollBar;
    QScrollBar* horizontal = mHorzScrollBar;
    const LineManager& lines = *mViewer->lineMngr;
    switch (key) {
    case Qt::Key_Left:
        if (horizontal->value() - 1 >= horizontal->minimum())
            horizontal->setValue(horizontal->value() - 1);
        return true;
    case Qt::Key_Right:
        if (horizontal->value() + 1 <= horizontal->maximum())
            horizontal->setValue(horizontal->value() + 1);
        return true;
    case Qt::Key_Up:
        if (vertical->value() - 1 < vertical->minimum()) {
            mFindBar->subShowLine();
        } else {
            vertical->setValue(vertical->value() - 1);
            mFindBar->showLine(lines.lineOfSubLine(vertical->value()));
        }
        return true;
    case Qt::Key_Down:
        if (vertical->value() + 1 > vertical->maximum()) {
            mFindBar->addShowLine();
        } else {
            vertical->setValue(vertical->value() + 1);
            mFindBar->showLine(lines.lineOfSubLine(vertical->value()));
        }
        return true;
    default:
        return false;
    }
}

void ResultsView::viewerMouseDown(qint64 x, qint64 y)
{
    mViewer->setFocus(Qt::MouseFocusReason);
    if (const std::shared_ptr<LineDescriptor> line = mViewer->getLineForXY(double(x), double(y)))
        mFindBar->showText(line->lineText);
}
