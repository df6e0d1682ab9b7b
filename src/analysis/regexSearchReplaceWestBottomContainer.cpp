#include "analysis/regexSearchReplaceWestBottomContainer.h"

#include "analysis/RAWSearchMappingContainer.h"
#include "analysis/RAWSearchReplaceInputContainer.h"
#include "app/widgets/Xojo_Splitter.h"
#include "platform/widgets/AnchorLayout.h"

#include <QLabel>
#include <QLineEdit>

regexSearchReplaceWestBottomContainer::regexSearchReplaceWestBottomContainer(QWidget* parent)
    : QWidget(parent), mSummaryLabel(new QLabel(QStringLiteral("Summary"), this)),
      mSummary(new QLineEdit(this)), mInput(new RAWSearchReplaceInputContainer(this)),
      mMapping(new RAWSearchMappingContainer(this)), mSplitter(new Xojo_Splitter(this))
{
    setObjectName(QStringLiteral("regexSearchReplaceWestBottomContainer"));
    mSummaryLabel->setObjectName(QStringLiteral("RegexSearchSummaryLabel"));
    mSummary->setObjectName(QStringLiteral("RegexSearchSummaryTextField"));
    mSummary->setToolTip(QStringLiteral("Optionally enter summary of search and actions here."));
    mInput->setObjectName(QStringLiteral("RAWSearchReplaceInputContainer1"));
    mMapping->setObjectName(QStringLiteral("RAWSearchMappingContainer1"));
    mSplitter->setObjectName(QStringLiteral("MappingSpliiter"));
    mSplitter->setToolTip(QStringLiteral("Mapping Window Slider"));

    auto* layout = new AnchorLayout(this, kDesignSize);
    const auto leftBottom = AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockBottom);
    const auto leftRightBottom = leftBottom | AnchorLayout::LockRight;
    const auto leftTopRight =
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight);
    layout->place(mSummaryLabel, 20, 9, 70, 16, leftBottom);
    layout->place(mSummary, 102, 3, 284, 22, leftRightBottom);
    layout->place(mInput, 0, 34, 384, 187, leftTopRight);
    layout->place(mSplitter, 0, 221, 384, 6, leftTopRight);
    layout->place(mMapping, 0, 228, 386, 203, leftRightBottom);
    mSplitter->AddControlBefore(mInput, 0);
    mSplitter->AddControlAfter(mMapping, 0);
    setTabOrder(mSummary, mInput);
    setTabOrder(mInput, mMapping);
}
