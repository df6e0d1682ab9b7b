// Times the macro editor on a macro of 1 000 actions: showing it when its name is selected, one
// menu command with its write-back into the macro table (an add, then the delete that takes it out
// again), and a drop of an action (a copy into the tree, which the macro takes at the next menu
// choice). Each figure is the median of several passes, printed next to a reference of the same
// run: the same tree converted to its view form without widgets, and one walk over the shown nodes.
#include "BenchSupport.h"
#include "analysis/RegexWindowFast.h"
#include "macroeditor/MacroTreeContainer.h"
#include "macroeditor/macroEditorWindow.h"
#include "model/MappingTreeConverter.h"
#include "model/OperationDescriptor.h"
#include "platform/widgets/TestModalService.h"
#include "platform/widgets/TreeViewViewDropTracking.h"
#include "vars/MacroTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kActions = 1000;

std::shared_ptr<ViewNode> bigMacro()
{
    auto root = std::make_shared<ViewNode>(QStringLiteral("Mappings"));
    for (int a = 0; a < kActions; ++a) {
        if (a % 2 == 0) {
            root->appendChild(std::make_shared<ViewNode>(QStringLiteral("d2h")));
            continue;
        }
        auto record = std::make_shared<OperationDescriptor>();
        record->inputBase = QStringLiteral("p%1").arg(a);
        auto item =
            std::make_shared<ViewNode>(QStringLiteral("prfx(") + record->getAsString() + QLatin1Char(')'));
        item->itemData = QVariant::fromValue(record);
        root->appendChild(item);
    }
    return root;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ScopedModalService quiet;
    macroEditorWindow::installInAnalysisWindow();
    RegexWindowFast window;
    const ActionTreeNode::Ptr tree = MappingTreeConverter::fromView(*bigMacro(), window.commandHandlers);
    window.macroTable->storeMacro(MacroTable::makeMacro(QStringLiteral("big"), tree));
    window.macroTable->storeMacro(MacroTable::makeMacro(QStringLiteral("small"), nullptr));
    // Opened on the table as it now is: the editor lists the macros it finds when it opens.
    window._VariablesMacroEditor_Action(1);
    auto* editor = qobject_cast<macroEditorWindow*>(window.openMacroEditorWindow.data());
    if (!editor)
        return 1;
    QListWidget* list = editor->macroEditorListBox();

    int row = 0;
    const double select = medianMs([&] {
        // Away and back, so each pass shows the big macro afresh.
        list->setCurrentRow(1);
        list->setCurrentRow(0);
        ++row;
    });
    const double viewForm = medianMs([&] {
        volatile qsizetype count = MappingTreeConverter::toView(*tree, window.commandHandlers)->childCount();
        (void)count;
    });

    TreeViewViewDropTracking* view = editor->macroTreeContainerInst()->regexActionDetailsTreeView();
    MacroTreeContainer* pane = editor->macroTreeContainerInst();
    const double command = medianMs([&] {
        view->SelectNode(view->RootNode(0));
        pane->perform(QStringLiteral("Dec2Hex"));
        view->SelectNode(view->RootNode(0)->Node(view->RootNode(0)->NodeCount() - 1));
        pane->perform(QStringLiteral("Delete"));
    });

    TreeViewNode* dragged = view->RootNode(0)->Node(1);
    TreeViewNode* target = view->RootNode(0)->Node(kActions - 1);
    TreeViewViewDropTracking::setDragRunner(
        [&](TreeViewViewDropTracking& drag, const QString& text) { drag.dropObject(target, text); });
    const double drop = medianMs([&] { view->beginDragNode(dragged); });
    TreeViewViewDropTracking::setDragRunner({});
    const double walk = medianMs([&] {
        volatile qsizetype count = view->allNodes().size();
        (void)count;
    });

    const qsizetype stored =
        window.macroTable->macros.value(QStringLiteral("big"))->node->getSubNodes().size();
    std::printf("macro of %d actions (%lld stored: drops wait for the next menu choice)\n", kActions,
                static_cast<long long>(stored));
    std::printf("select the macro (tree shown)            %8.3f ms   view form only %8.3f ms\n", select,
                viewForm);
    std::printf("add + delete, each written back          %8.3f ms   node walk      %8.3f ms\n", command,
                walk);
    std::printf("drop of an action into the tree          %8.3f ms   node walk      %8.3f ms\n", drop, walk);
    return 0;
}
