// Times the analysis window: opening one, and saving and loading an analysis of 500 searches with
// 5 000 mapping nodes (the file is built here), and the look for unsaved changes that closing makes
// (the whole analysis is compared when nothing changed). Each figure is the median of several
// passes, printed next to a reference of the same run: a token pass of Qt's XML reader over the
// same bytes for the file, and a bare main window with a menu bar for the opening.
#include "BenchSupport.h"
#include "actions/ValueActions.h"
#include "analysis/AnalysisFile.h"
#include "analysis/RegexCmdTreeView.h"
#include "analysis/RegexWindowFast.h"
#include "model/ActionRegistry.h"
#include "model/GrpTreeViewNode.h"
#include "model/MappingActionTreeNode.h"
#include "model/OperationDescriptor.h"
#include "model/ViewNode.h"
#include "platform/widgets/TestModalService.h"
#include "vars/VariableTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Top searches and their children give 100 * (1 + 4) = 500 searches, at ten nodes each 5000
// mapping nodes. The printed totals are multiplied from these constants, not counted in the tree,
// so a change to what search() builds has to be matched here.
constexpr int kTopSearches = 100;
constexpr int kChildrenPerSearch = 4;
// Per search: the root, three groups and six actions.
constexpr int kMappingNodesPerSearch = 10;

// Offers a view item to each prototype in turn and returns the node of the first that accepts it.
// The text carries the action with its arguments, while amount goes separately into the item's
// record: "prfx(<1>)" comes with "<1>".
ActionTreeNode::Ptr action(const QString& text, const QString& amount, const ActionTreeNode::List& kinds)
{
    ViewNode item(text);
    auto record = std::make_shared<OperationDescriptor>();
    record->amount = amount;
    item.itemData = QVariant::fromValue(record);
    for (const auto& kind : kinds) {
        ActionTreeNode::Ptr node;
        if (kind->handlePopulateMappingTreeFromTreeView(item, node))
            return node;
    }
    // With no taker the text becomes a plain group node, so the tree keeps its ten nodes per
    // search.
    return std::make_shared<GrpTreeViewNode>(text);
}

// The number goes into both summary and pattern, so no two searches of the tree are alike. The
// pattern's three capture groups are the $1 to $3 that the mapping nodes hang under.
std::shared_ptr<MyTreeViewNode> search(int number, const ActionTreeNode::List& kinds)
{
    auto descriptor = std::make_shared<RegexDescriptor>();
    descriptor->setSummary(QStringLiteral("search %1").arg(number));
    descriptor->setSearchDetails(QStringLiteral("(\\w+) id=(\\d+) code=([0-9a-f]+) #%1").arg(number));
    descriptor->setReplaceDetails(QString());
    auto root = std::make_shared<MappingActionTreeNode>(QStringLiteral("Mappings"));
    for (int group = 1; group <= 3; ++group) {
        auto node = std::make_shared<GrpTreeViewNode>(QStringLiteral("$%1").arg(group));
        node->addSubNode(
            action(QStringLiteral("prfx(<%1>)").arg(group), QStringLiteral("<%1>").arg(group), kinds));
        // Each group gets a prefix and one more action, 3 * 2 = 6 in all. The third captures hex
        // digits, hence h2d there in place of the postfix.
        if (group != 3)
            node->addSubNode(action(QStringLiteral("pofx(;)"), QStringLiteral(";"), kinds));
        else
            node->addSubNode(action(QStringLiteral("h2d"), QString(), kinds));
        root->addSubNode(node);
    }
    descriptor->setActionDetails(root);
    auto node = std::make_shared<MyTreeViewNode>(descriptor->getSummary());
    node->searchDescriptor = descriptor;
    return node;
}

AnalysisTree bigTree(const ActionTreeNode::List& kinds)
{
    AnalysisTree tree = AnalysisTreeConverter::makeFixedNodes();
    // One counter runs through parents and children: the first top search is 0 with children 1 to
    // 4, the next is 5, and the last child is 499.
    int number = 0;
    for (int top = 0; top < kTopSearches; ++top) {
        auto parent = search(number++, kinds);
        AnalysisTreeConverter::attach(tree.rootFile, parent);
        for (int child = 0; child < kChildrenPerSearch; ++child)
            AnalysisTreeConverter::attach(parent, search(number++, kinds));
    }
    return tree;
}

// Walks the tokens and keeps nothing but a count of start elements, which is the least a reader of
// the file has to do. atEnd() also turns true on a parse error, so malformed input ends the loop
// with the count so far.
int xmlTokenPass(const QByteArray& bytes)
{
    QXmlStreamReader reader(bytes);
    int elements = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement)
            ++elements;
    return elements;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ScopedModalService modal;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("big-analysis.xml"));

    // Comes before createPrototypes(), whose list action() searches for prfx, pofx and h2d.
    ValueActions::ensureRegistered();
    const ActionTreeNode::List kinds = ActionRegistry::instance().createPrototypes();

    // Opening a window, against a bare main window with a menu bar.
    const double bareMs = medianMs([] {
        QMainWindow bare;
        bare.setMenuBar(new QMenuBar(&bare));
        bare.menuBar()->addMenu(QStringLiteral("File"));
        bare.resize(960, 640);
        bare.show();
        // Handles the events that show() queued inside the timed work, so the figure covers more
        // than the call itself.
        QCoreApplication::processEvents();
    });
    // The first window of a process also reads the font list; later ones do not.
    QElapsedTimer first;
    first.start();
    {
        // The block destroys the window before the clock is read, so its teardown counts here just
        // as it does in the lambdas passed to medianMs.
        RegexWindowFast window;
        window.show();
        QCoreApplication::processEvents();
    }
    const double firstOpenMs = double(first.nsecsElapsed()) / 1.0e6;
    std::printf("open first window      %8.1f ms   (target 200 ms)\n", firstOpenMs);
    const double openMs = medianMs([] {
        RegexWindowFast window;
        window.show();
        QCoreApplication::processEvents();
    });
    std::printf("open window            %8.1f ms   (bare main window %.1f ms; target 200 ms)\n", openMs,
                bareMs);

    // This window stays open to the end: the save, the unsaved check and the loads all work on it,
    // and the rebuild borrows its handlers.
    RegexWindowFast window;
    window.show();
    window.getRegexCmdTree()->setAnalysisTree(bigTree(kinds));
    // The tree is built before the timing starts. Each pass writes the same path, and the file
    // left by the last one is what the later steps read.
    const double saveMs = medianMs([&] { window.saveXmlSearchFile(path); });
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    // Held in memory so that the token pass times parsing without disk access.
    const QByteArray bytes = file.readAll();
    int elements = 0;
    const double tokenMs = medianMs([&] { elements = xmlTokenPass(bytes); });
    std::printf("file                   %8lld bytes, %d elements, %d searches, %d mapping nodes\n",
                static_cast<long long>(bytes.size()), elements, kTopSearches * (1 + kChildrenPerSearch),
                kTopSearches * (1 + kChildrenPerSearch) * kMappingNodesPerSearch);
    std::printf("save (window)          %8.1f ms   (XML token pass %.1f ms; target 300 ms)\n", saveMs,
                tokenMs);
    bool unsaved = true;
    // Has to follow the save with no change between them, since only then is the whole analysis
    // compared.
    const double unsavedMs = medianMs([&] { unsaved = window.hasUnsavedChanges(); });
    std::printf("unsaved check (close)  %8.1f ms   (save %.1f ms; target 50 ms)\n", unsavedMs, saveMs);
    // A difference could end the comparison early, and the time would then not stand for a full
    // one, so the run fails.
    if (unsaved) {
        std::fprintf(stderr, "the analysis just saved counts as unsaved\n");
        return 1;
    }

    // Reads and rebuilds without touching the window's own tree, so the gap to the window load
    // below shows what the window adds. The loaded tree is dropped within each pass, and its
    // destruction is part of the time. The check counts direct children of rootFile, 100 here, not
    // the 400 nested searches.
    const double readMs = medianMs([&] {
        const auto state = AnalysisFile::read(path);
        const LoadedAnalysis loaded = AnalysisFile::build(*state, window.commandHandlers);
        if (loaded.tree.rootFile->childCount() != kTopSearches)
            std::fprintf(stderr, "loaded %lld top searches\n",
                         static_cast<long long>(loaded.tree.rootFile->childCount()));
    });
    std::printf("read and rebuild       %8.1f ms   (XML token pass %.1f ms)\n", readMs, tokenMs);
    const double loadMs = medianMs([&] { window.loadXmlSearchFile(path); });
    std::printf("load (window)          %8.1f ms   (XML token pass %.1f ms; target 500 ms)\n", loadMs,
                tokenMs);
    // The timed saves and loads have no result checked where they are called; a failure they
    // report through the modal service is caught here, after the figures are printed, and turns
    // the exit code to 1.
    if (!modal->messages.isEmpty() || !modal->modalWindows.isEmpty()) {
        std::fprintf(stderr, "the benchmark's load or save reported a failure\n");
        return 1;
    }
    return 0;
}
