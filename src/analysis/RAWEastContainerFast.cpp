/*
 * Lays out the results side and connects its controls to one ResultsView, which owns the viewer,
 * find bar, splitter and scroll bars that the accessors hand out. Result lines come in through
 * populateResults, which passes them on with the current wrap setting. Arrow keys and the wrap
 * switch act on the scroll bars' values. The statistics labels follow the preferences, read once
 * at construction and again on each processChange.
 */
#include "analysis/RAWEastContainerFast.h"

#include "app/MainWindowPreferencesState.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "results/widgets/ResultsView.h"
#include "run/ResultLines.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>

namespace {

// The text colour is set on a copy of the label's palette, which must be put back with setPalette
// to take effect. The object name lets the label be found by name.
QLabel* makeLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

RAWEastContainerFast::RAWEastContainerFast(QWidget* parent)
    : QWidget(parent), mWrap(new QCheckBox(QStringLiteral("Wrap"), this)),
      mResults(makeLabel(kResultsCaption, QStringLiteral("ResultsLabel"), this)),
      mRegexOps(makeLabel(kRegexOpsCaption, QStringLiteral("totalRegexOpsLabel"), this)),
      mActionOps(makeLabel(kActionOpsCaption, QStringLiteral("totalActionsOpsLabel"), this)),
      mTime(makeLabel(kTimeCaption, QStringLiteral("deltaTimeLabel"), this)), mView(new ResultsView(this))
{
    setObjectName(QStringLiteral("RAWEastContainerFast"));
    setFocusPolicy(Qt::StrongFocus);
    mWrap->setObjectName(QStringLiteral("wrapCheckBox"));

    auto* layout = new AnchorLayout(this, kDesignSize);
    layout->place(mWrap, 490, 0, 70, 20,
                  AnchorLayout::Locks(AnchorLayout::LockTop | AnchorLayout::LockRight));
    layout->place(mResults, 0, 20, 204, 20, AnchorLayout::kLeftTop);
    layout->place(mRegexOps, 0, 0, 174, 20, AnchorLayout::kLeftTop);
    layout->place(mActionOps, 186, 0, 142, 20, AnchorLayout::kLeftTop);
    layout->place(mTime, 340, 0, 138, 20, AnchorLayout::kLeftTop);
    // The caption ends at 20 + 20 = 40. Starting the view kBarAboveFindBar higher puts the point
    // that far down inside it exactly at 40.
    layout->place(mView, 0, 40 - ResultsView::kBarAboveFindBar, ResultsView::kDesignWidth,
                  ResultsView::kDesignHeight, AnchorLayout::kAllEdges);
    setTabOrder(mWrap, mView);

    guardedConnect(mWrap, &QCheckBox::toggled, this,
                   QStringLiteral("RAWEastContainerFast::wrapCheckBox_ValueChanged"),
                   [this] { wrapCheckBox_ValueChanged(); });

    MainWindowPreferencesState::getInstance()->addListener(this);
    // Called directly so that the labels match the current preference from the start, not only
    // after the next change.
    processChange();
}

RAWEastContainerFast::~RAWEastContainerFast() = default;

DynamicResultsViewer* RAWEastContainerFast::dynamicResultsViewerInst() const
{
    return mView->viewer();
}

ResultsSummarySearchContainer* RAWEastContainerFast::ResultsSummarySearchContainerInst() const
{
    return mView->findBar();
}

QScrollBar* RAWEastContainerFast::vertScrollBar() const
{
    return mView->vertScrollBar();
}

QScrollBar* RAWEastContainerFast::horzScrollBar() const
{
    return mView->horzScrollBar();
}

Xojo_Splitter* RAWEastContainerFast::searchResultsSplitter() const
{
    return mView->splitter();
}

void RAWEastContainerFast::populateResults(const ResultLines& lines)
{
    // The wrap mode is set before the lines, so the view receives them with the mode the check box
    // shows.
    mView->setWrap(mWrap->isChecked());
    mView->setResultLines(lines);
    // Without a list the caption keeps the text it had.
    if (lines.hasList())
        mResults->setText(lines.resultsLabelText());
}

void RAWEastContainerFast::processChange()
{
    const bool show = MainWindowPreferencesState::getInstance()->getShowRegexStats();
    mActionOps->setVisible(show);
    mRegexOps->setVisible(show);
    mTime->setVisible(show);
}

bool RAWEastContainerFast::Event_KeyDown(int key)
{
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down)
        return false;
    // A step out of range is dropped, not clamped: with a range of 0 to 5 and the bar at 5, Down
    // gives 6 and the bar stays at 5.
    auto step = [](QScrollBar* bar, int delta) {
        const int next = bar->value() + delta;
        if (next >= bar->minimum() && next <= bar->maximum())
            bar->setValue(next);
    };
    if (key == Qt::Key_Left || key == Qt::Key_Right)
        step(horzScrollBar(), key == Qt::Key_Left ? -1 : 1);
    else
        step(vertScrollBar(), key == Qt::Key_Up ? -1 : 1);
    // An arrow key counts as handled even when the bar is at its end and did not move, so
    // keyPressEvent accepts it.
    return true;
}

void RAWEastContainerFast::wrapCheckBox_ValueChanged()
{
    mView->setWrap(mWrap->isChecked());
    // A row position from the former wrap mode need not fit the new layout, so the view goes back
    // to the top.
    vertScrollBar()->setValue(0);
}

void RAWEastContainerFast::doResize()
{
    mView->doResize();
}

void RAWEastContainerFast::Refresh()
{
    mView->viewer()->Refresh();
    horzScrollBar()->repaint();
    vertScrollBar()->repaint();
}

void RAWEastContainerFast::keyPressEvent(QKeyEvent* event)
{
    // Stays false unless Event_KeyDown completes and returns true. Unhandled keys go to QWidget,
    // whose default handling lets them pass on to the parent widget.
    bool handled = false;
    EventGuard::run(QStringLiteral("RAWEastContainerFast::Event_KeyDown"),
                    [&] { handled = Event_KeyDown(event->key()); });
    if (handled)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}
