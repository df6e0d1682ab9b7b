#include "analysis/RAWSearchReplaceInputContainer.h"

#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopRadioGroup.h"

#include <QLabel>
#include <QPlainTextEdit>

RAWSearchReplaceInputContainer::RAWSearchReplaceInputContainer(QWidget* parent)
    : QWidget(parent), mReplacement(new QPlainTextEdit(this)), mPattern(new QPlainTextEdit(this)),
      mReplacementLabel(new QLabel(QStringLiteral("Replacements"), this)),
      mPatternLabel(new QLabel(QStringLiteral("Regex command"), this)),
      mSearchType(new DesktopRadioGroup(kSearchTypes, true, this))
{
    setObjectName(QStringLiteral("RAWSearchReplaceInputContainer"));
    mReplacement->setObjectName(QStringLiteral("regexSearchReplacementTextArea"));
    mReplacement->setToolTip(
        QStringLiteral("Enter replacement pattern here, operations here negate the mapping actions."));
    mPattern->setObjectName(QStringLiteral("regexSearchDetailsTextArea"));
    mPattern->setToolTip(QStringLiteral("Enter regex search here."));
    for (QPlainTextEdit* area : {mReplacement, mPattern})
        area->setTabChangesFocus(true);
    mReplacementLabel->setObjectName(QStringLiteral("Label1"));
    mPatternLabel->setObjectName(QStringLiteral("Label2"));
    mSearchType->setObjectName(QStringLiteral("serachTypeRadioButtons"));
    mSearchType->setToolTip(QStringLiteral(
        "For searches of the root file, one can choose between: a regular PCRE2 based search; a RipGrep "
        "search or a RipGrep PCRE2 search.  Each has their own pros/cons from a functionality and "
        "performance "
        "standpoint.  See documentation for more details."));
    mSearchType->setSelectedIndex(0);

    auto* layout = new AnchorLayout(this, kDesignSize);
    const auto leftTopRight =
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight);
    layout->place(mReplacement, 0, 107, 384, 78, leftTopRight);
    layout->place(mPattern, 0, 20, 384, 67, leftTopRight);
    layout->place(mReplacementLabel, 8, 88, 332, 19, AnchorLayout::kLeftTop);
    // The caption stops where the search types begin, so the two do not overlap.
    layout->place(mPatternLabel, 8, 0, 128, 17, AnchorLayout::kLeftTop);
    layout->place(mSearchType, 136, 0, 248, 17, AnchorLayout::kLeftTop);
    setTabOrder(mPattern, mReplacement);
}
