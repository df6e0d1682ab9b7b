// Times the mapping tree editor on a large mapping tree (100 capture groups, 1 000 action nodes):
// one keystroke in the pattern (which redraws the Apply state from a comparison of the whole
// search), building the root menu of a pattern with 40 groups, and a drop of a group with its
// actions (copy, history snapshot, Apply state). Each figure is the median of several passes,
// printed next to a reference of the same run: the same keystroke in a bare text area, a menu of as
// many plain items, and one walk over the tree's nodes.
#include "BenchSupport.h"
#include "analysis/RAWSearchMappingContainer.h"
#include "analysis/RAWSearchReplaceInputContainer.h"
#include "analysis/RAWWestContainer.h"
#include "analysis/RegexCmdTreeView.h"
#include "analysis/RegexWindowFast.h"
#include "analysis/mapping/MappingMenuBuilder.h"
#include "analysis/regexSearchReplaceWestBottomContainer.h"
#include "model/OperationDescriptor.h"
#include "platform/widgets/TestModalService.h"
#include "platform/widgets/TreeViewViewDropTracking.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kGroups = 100;
constexpr int kActionsPerGroup = 9;
constexpr int kMenuGroups = 40;

void fillMapping(TreeViewViewDropTracking& view)
{
    TreeViewNode* root = view.RootNode(0);
    for (int g = 1; g <= kGroups; ++g) {
        auto* group = new TreeViewNode(QStringLiteral("$%1 - (x)").arg(g));
        for (int a = 0; a < kActionsPerGroup; ++a) {
            auto record = std::make_shared<OperationDescriptor>();
            record->inputBase = QStringLiteral("p%1").arg(a);
            auto* action =
                new TreeViewNode(QStringLiteral("prfx(") + record->getAsString() + QLatin1Char(')'));
            action->setItemData(QVariant::fromValue(record));
            group->AppendNode(action);
        }
        root->AppendNode(group);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ScopedModalService quiet;
    RegexWindowFast window;
    window.show();
    RegexCmdTreeView* searches = window.getRegexCmdTree();
    searches->SelectNode(searches->RootNode(0));
    window.addToHierarchyTreeView();
    auto* lower = window.WestContainerInst()->regexSearchReplaceWestBottomContainerInst();
    TreeViewViewDropTracking* view = lower->RAWSearchMappingContainer1()->regexActionDetailsTreeView();
    fillMapping(*view);
    window.setRegexSearchDetailsText(QStringLiteral("(x)"));
    window.applySearchToHierarchyTreeView();

    QPlainTextEdit* pattern = lower->RAWSearchReplaceInputContainer1()->regexSearchDetailsTextArea();
    int key = 0;
    const double keystroke = medianMs([&] { pattern->insertPlainText(QString(QChar(u'a' + (key++ % 26)))); });
    QPlainTextEdit bare;
    const double bareKeystroke = medianMs([&] { bare.insertPlainText(QStringLiteral("a")); });

    QString groups;
    for (int g = 0; g < kMenuGroups; ++g)
        groups += QStringLiteral("(g%1\\d+)").arg(g);
    MappingMenuBuilder::RootMenuState state{groups, true, true, true};
    const double rootMenu = medianMs([&] {
        QMenu menu;
        MappingMenuBuilder::appendRootMenu(menu, state);
    });
    const double plainMenu = medianMs([&] {
        QMenu menu;
        for (int i = 0; i < kMenuGroups + 12; ++i)
            menu.addAction(QStringLiteral("item %1").arg(i));
    });

    TreeViewNode* dragged = view->RootNode(0)->Node(0);
    TreeViewNode* target = view->RootNode(0)->Node(1);
    TreeViewViewDropTracking::setDragRunner(
        [&](TreeViewViewDropTracking& tree, const QString& text) { tree.dropObject(target, text); });
    const double drop = medianMs([&] { view->beginDragNode(dragged); });
    const double walk = medianMs([&] {
        volatile qsizetype count = view->allNodes().size();
        (void)count;
    });
    TreeViewViewDropTracking::setDragRunner({});

    const int nodes = int(view->allNodes().size());
    std::printf("mapping tree: %d nodes after the drops\n", nodes);
    std::printf("keystroke in the pattern (Apply state)   %8.3f ms   bare text area %8.3f ms\n", keystroke,
                bareKeystroke);
    std::printf("root menu of %d groups                   %8.3f ms   plain menu     %8.3f ms\n", kMenuGroups,
                rootMenu, plainMenu);
    std::printf("drop of a group with %d actions           %8.3f ms   node walk      %8.3f ms\n",
                kActionsPerGroup, drop, walk);
    return 0;
}
