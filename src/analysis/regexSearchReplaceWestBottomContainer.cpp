/*
 * Builds the lower-left pane from a summary field, the inputs, a draggable bar and the mapping
 * tree, then wires them together. The constructor creates and places the widgets, connects the
 * signals and finally calls the two opening handlers itself, because they need panes that already
 * exist. Afterwards control arrives through two signals: a changed summary asks the analysis
 * window to refresh its apply state, and a moved bar asks for a repaint.
 */
#include "analysis/regexSearchReplaceWestBottomContainer.h"

#include "analysis/RAWSearchMappingContainer.h"
#include "analysis/RAWSearchReplaceInputContainer.h"
#include "analysis/RegexWindowFast.h"
#include "app/widgets/Xojo_Splitter.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/GuardedConnect.h"

#include <QLabel>
#include <QLineEdit>
#include <limits>

// Every widget is created with this pane as its parent, so Qt deletes them with it and the raw
// member pointers need no clean-up.
regexSearchReplaceWestBottomContainer::regexSearchReplaceWestBottomContainer(QWidget* parent)
    : QWidget(parent), mSummaryLabel(new QLabel(QStringLiteral("Summary"), this)),
      mSummary(new QLineEdit(this)), mInput(new RAWSearchReplaceInputContainer(this)),
      mMapping(new RAWSearchMappingContainer(this)), mSplitter(new Xojo_Splitter(this))
{
    setObjectName(QStringLiteral("regexSearchReplaceWestBottomContainer"));
    mSummaryLabel->setObjectName(QStringLiteral("RegexSearchSummaryLabel"));
    QPalette caption = mSummaryLabel->palette();
    caption.setColor(QPalette::WindowText, Qt::black);
    mSummaryLabel->setPalette(caption);
    mSummary->setObjectName(QStringLiteral("RegexSearchSummaryTextField"));
    mSummary->setToolTip(kSummaryTooltip);
    // The summary has no length limit; Qt's default would cut a longer one short.
    mSummary->setMaxLength(std::numeric_limits<int>::max());
    // Background and text are set as a pair: a dark desktop palette could otherwise put light text
    // on the white field.
    QPalette field = mSummary->palette();
    field.setColor(QPalette::Base, Qt::white);
    field.setColor(QPalette::Text, Qt::black);
    mSummary->setPalette(field);
    mInput->setObjectName(QStringLiteral("RAWSearchReplaceInputContainer1"));
    mMapping->setObjectName(QStringLiteral("RAWSearchMappingContainer1"));
    mSplitter->setObjectName(QStringLiteral("MappingSpliiter"));
    mSplitter->setToolTip(kSplitterTooltip);
    // Without a focus policy the bar stays out of the tab chain, and dragging it leaves the
    // keyboard focus in the field being edited.
    mSplitter->setFocusPolicy(Qt::NoFocus);

    auto* layout = new AnchorLayout(this, kDesignSize);
    const auto leftBottom = AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockBottom);
    const auto leftRightBottom = leftBottom | AnchorLayout::LockRight;
    const auto leftTopRight =
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight);
    // In the design size the inputs end at 34 + 187 = 221, where the bar starts; the bar ends at
    // 227, and the mapping tree runs from 228 to 431, 5 above the pane's bottom of 436.
    layout->place(mSummaryLabel, 20, 9, 70, 16, leftBottom);
    layout->place(mSummary, 102, 3, 284, 22, leftRightBottom);
    layout->place(mInput, 0, 34, 384, 187, leftTopRight);
    layout->place(mSplitter, 0, 221, 384, 6, leftTopRight);
    layout->place(mMapping, 0, 228, 386, 203, leftRightBottom);
    // A raised mapping tree lies over the lower part of the inputs, so it is drawn in front.
    mMapping->raise();
    // Raised after the mapping tree, so the bar ends up in front of it; the other order would let
    // the tree cover the bar where they overlap.
    mSplitter->raise();
    setTabOrder(mSummary, mInput);
    setTabOrder(mInput, mMapping);

    // textChanged also fires when code sets the text, so filling the field from a program
    // refreshes the apply state just as typing does.
    guardedConnect(
        mSummary, &QLineEdit::textChanged, this,
        QStringLiteral("regexSearchReplaceWestBottomContainer::RegexSearchSummaryTextField_TextChanged"),
        [this] { RegexSearchSummaryTextField_TextChanged(); });
    guardedConnect(mSplitter, &Xojo_Splitter::SplitterMoved, this,
                   QStringLiteral("regexSearchReplaceWestBottomContainer::MappingSpliiter_SplitterMoved"),
                   [this] { MappingSpliiter_SplitterMoved(); });
    // The bar's set-up needs only the panes, which exist now.
    MappingSpliiter_Opening();
    Event_Opening();
}

void regexSearchReplaceWestBottomContainer::RegexSearchSummaryTextField_TextChanged()
{
    // The cast gives null when the pane sits in another kind of window or in none, and the change
    // is then ignored.
    if (auto* analysis = qobject_cast<RegexWindowFast*>(window()))
        analysis->refreshApplyState();
}

void regexSearchReplaceWestBottomContainer::MappingSpliiter_Opening()
{
    // Only the mapping tree moves; the inputs bound the drag from above and below.
    mSplitter->AddControlAfter(mMapping, 0);
    mSplitter->SetYMaxBoundingContainer(mInput);
    mSplitter->SetYMinBoundingContainer(mInput);
}

void regexSearchReplaceWestBottomContainer::MappingSpliiter_SplitterMoved()
{
    // update only schedules a repaint, so the many moves of one drag can merge into fewer paints.
    mInput->update();
    if (QWidget* top = window())
        top->update();
}

void regexSearchReplaceWestBottomContainer::Event_Opening()
{
    mInput->Resizeable = true;
}
