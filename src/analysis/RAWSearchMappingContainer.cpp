#include "analysis/RAWSearchMappingContainer.h"

#include "analysis/AnalysisTreeConverter.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopTreeView.h"

RAWSearchMappingContainer::RAWSearchMappingContainer(QWidget* parent)
    : QWidget(parent), mTree(new DesktopTreeView(this))
{
    setObjectName(QStringLiteral("RAWSearchMappingContainer"));
    setToolTip(QStringLiteral("Add mapping actions for match expressions given in the regex search."));
    mTree->setObjectName(QStringLiteral("regexActionDetailsTreeView"));
    auto* layout = new AnchorLayout(this, kDesignSize);
    layout->place(mTree, 0, 0, 386, 244, AnchorLayout::kAllEdges);
    mTree->AppendNode(new TreeViewNode(AnalysisTreeConverter::kMappingsText));
}
