#include "analysis/RAWSearchReplaceInputContainer.h"

#include "analysis/RAWSearchMappingContainer.h"
#include "analysis/RegexWindowFast.h"
#include "analysis/regexSearchReplaceWestBottomContainer.h"
#include "app/widgets/Xojo_Splitter.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopTextArea.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/LongLineUnwrap.h"
#include "platform/widgets/RadioGroup.h"

#include <QLabel>
#include <QPlainTextEdit>

namespace {

// The areas show black on white and the captions black, in the light and the dark appearance.
void fixColours(QWidget* widget, QPalette::ColorRole background, QPalette::ColorRole text)
{
    QPalette palette = widget->palette();
    if (background != QPalette::NoRole)
        palette.setColor(background, Qt::white);
    palette.setColor(text, Qt::black);
    widget->setPalette(palette);
}

} // namespace

RAWSearchReplaceInputContainer::RAWSearchReplaceInputContainer(QWidget* parent)
    : QWidget(parent), mReplacement(new DesktopTextArea(this)), mPattern(new DesktopTextArea(this)),
      mReplacementLabel(new QLabel(QStringLiteral("Replacements"), this)),
      mPatternLabel(new QLabel(QStringLiteral("Regex command"), this)),
      mSearchType(new RadioGroup(kSearchTypes, RadioGroup::Arrangement::SideBySideAtStart, this))
{
    setObjectName(QStringLiteral("RAWSearchReplaceInputContainer"));
    mReplacement->setObjectName(QStringLiteral("regexSearchReplacementTextArea"));
    mReplacement->setToolTip(kReplacementTooltip);
    mPattern->setObjectName(QStringLiteral("regexSearchDetailsTextArea"));
    mPattern->setToolTip(kPatternTooltip);
    for (DesktopTextArea* area : {mReplacement, mPattern}) {
        // A paste keeps its styles; the selection shows only while the area has the focus.
        area->setAllowStyledText(true);
        area->setHideSelection(true);
        area->setTabChangesFocus(true);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        fixColours(area, QPalette::Base, QPalette::Text);
        LongLineUnwrap::install(area);
    }
    mReplacementLabel->setObjectName(QStringLiteral("Label1"));
    mPatternLabel->setObjectName(QStringLiteral("Label2"));
    for (QLabel* label : {mReplacementLabel, mPatternLabel})
        fixColours(label, QPalette::NoRole, QPalette::WindowText);
    mSearchType->setObjectName(QStringLiteral("serachTypeRadioButtons"));
    mSearchType->setToolTip(kSearchTypeTooltip);
    mSearchType->setSelectedIndex(0);

    auto* layout = new AnchorLayout(this, kDesignSize);
    const auto leftTopRight =
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight);
    layout->place(mReplacement, 0, 107, 384, 78, leftTopRight);
    layout->place(mPattern, 0, 20, 384, 67, leftTopRight);
    layout->place(mReplacementLabel, 8, 88, 332, 19, AnchorLayout::kLeftTop);
    // The caption's frame runs under the search types, which are made after it and so lie on top.
    layout->place(mPatternLabel, 8, 0, 380, 17, AnchorLayout::kLeftTop);
    layout->place(mSearchType, 136, 0, 248, 17, AnchorLayout::kLeftTop);
    // The replacement area comes first in the tab order although it stands below the pattern.
    setTabOrder(mReplacement, mPattern);
    setTabOrder(mPattern, mSearchType);

    guardedConnect(mPattern, &QPlainTextEdit::textChanged, this,
                   QStringLiteral("RAWSearchReplaceInputContainer::regexSearchDetailsTextArea_TextChanged"),
                   [this] { regexSearchDetailsTextArea_TextChanged(); });
    guardedConnect(
        mReplacement, &QPlainTextEdit::textChanged, this,
        QStringLiteral("RAWSearchReplaceInputContainer::regexSearchReplacementTextArea_TextChanged"),
        [this] { regexSearchReplacementTextArea_TextChanged(); });
    guardedConnect(mSearchType, &RadioGroup::SelectionChanged, this,
                   QStringLiteral("RAWSearchReplaceInputContainer::serachTypeRadioButtons_SelectionChanged"),
                   [this] { serachTypeRadioButtons_SelectionChanged(); });
}

RegexWindowFast* RAWSearchReplaceInputContainer::analysisWindow() const
{
    return qobject_cast<RegexWindowFast*>(window());
}

void RAWSearchReplaceInputContainer::regexSearchDetailsTextArea_TextChanged()
{
    if (RegexWindowFast* analysis = analysisWindow())
        analysis->refreshApplyState();
}

void RAWSearchReplaceInputContainer::regexSearchReplacementTextArea_TextChanged()
{
    if (RegexWindowFast* analysis = analysisWindow())
        analysis->refreshApplyState();
    // A replacement takes the place of the mapping: the mapping shows only while there is none.
    auto* lower = qobject_cast<regexSearchReplaceWestBottomContainer*>(parentWidget());
    if (!lower)
        return;
    const bool mappingShown = mReplacement->toPlainText().isEmpty();
    lower->RAWSearchMappingContainer1()->setVisible(mappingShown);
    lower->MappingSpliiter()->setVisible(mappingShown);
}

void RAWSearchReplaceInputContainer::serachTypeRadioButtons_SelectionChanged()
{
    // Any choice marks pending, the stored type chosen back included; nothing is compared.
    if (RegexWindowFast* analysis = analysisWindow(); analysis && analysis->editsASearch())
        analysis->markApplyPending();
}
