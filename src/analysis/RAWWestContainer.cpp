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
    layout->place(mTop, 0, 0, 386, 200, AnchorLayout::kAllEdges);
    layout->place(
        mBottom, 0, 204, 386, 436,
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockRight | AnchorLayout::LockBottom));
    setTabOrder(mTop, mBottom);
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
