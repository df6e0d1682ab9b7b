/*
 * Stacks the hierarchy pane over the editing panes in one column. The anchor layout moves both
 * when the column changes size; the resize handler then has the two text areas repainted and tells
 * the hierarchy pane the new height, which that pane uses only while maximised.
 */
#include "analysis/RAWWestContainer.h"

#include "analysis/RAWSearchReplaceInputContainer.h"
#include "analysis/RAWWestTopContainer.h"
#include "analysis/regexSearchReplaceWestBottomContainer.h"
#include "platform/widgets/AnchorLayout.h"

#include <QPlainTextEdit>

RAWWestContainer::RAWWestContainer(QWidget* parent)
    : QWidget(parent), mTop(new RAWWestTopContainer(this)),
      mBottom(new regexSearchReplaceWestBottomContainer(this))
{
    setObjectName(QStringLiteral("RAWWestContainer"));
    mTop->setObjectName(QStringLiteral("RAWWestTopContainerInst"));
    mBottom->setObjectName(QStringLiteral("regexSearchReplaceWestBottomContainerInst"));
    auto* layout = new AnchorLayout(this, kDesignSize);
    layout->place(mTop, kHierarchyRect, AnchorLayout::kAllEdges);
    // With no top lock, the editing panes keep their height of 436 and the hierarchy pane takes
    // the rest: 300 of a column 740 high, with the gap of 4.
    layout->place(
        mBottom, 0, 204, 386, 436,
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockRight | AnchorLayout::LockBottom));
    setTabOrder(mTop, mBottom);
}

void RAWWestContainer::placeHierarchyPane(bool maximised)
{
    AnchorLayout* layout = AnchorLayout::of(this);
    if (!layout)
        return;
    layout->place(mTop, maximised ? QRect(QPoint(0, 0), kDesignSize) : kHierarchyRect,
                  AnchorLayout::kAllEdges);
}

void RAWWestContainer::Event_Resizing()
{
    RAWSearchReplaceInputContainer* input = mBottom->RAWSearchReplaceInputContainer1();
    input->regexSearchDetailsTextArea()->viewport()->update();
    input->regexSearchReplacementTextArea()->viewport()->update();
}

void RAWWestContainer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Event_Resizing();
    mTop->followColumnHeight(height());
}
