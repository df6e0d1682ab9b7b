/*
 * Ties one analysis window together: selecting a node in the analysis tree fills the search
 * fields, the mapping pane and the results pane, and applying builds a new search from the fields
 * and the mapping pane and stores it in that node. The tree's nodes, varTable and macroTable are
 * the live state. stateToSave() turns them into records, which a save writes and which are
 * compared with the last remembered ones to find unsaved work. A load reads and builds the whole
 * file before it replaces anything shown. The controls must exist before the menu handlers and
 * Event_Opening(), and a close settles unsaved work before Event_Closing() takes the child windows
 * down.
 */
#include "analysis/RegexWindowFast.h"

#include "analysis/AnalysisFile.h"
#include "analysis/AnalysisOutputsHost.h"
#include "analysis/AnalysisRunHost.h"
#include "analysis/ApplyStateRule.h"
#include "analysis/RAWEastContainerFast.h"
#include "analysis/RAWMainMenuBar.h"
#include "analysis/RAWSearchMappingContainer.h"
#include "analysis/RAWSearchReplaceInputContainer.h"
#include "analysis/RAWWestContainer.h"
#include "analysis/RAWWestTopContainer.h"
#include "analysis/RegexCmdTreeView.h"
#include "analysis/TreeViewItems.h"
#include "analysis/regexSearchReplaceWestBottomContainer.h"
#include "app/FontUtils.h"
#include "app/FormatDesc.h"
#include "app/widgets/ErrorMsgDialog.h"
#include "app/widgets/UnsavableText.h"
#include "app/widgets/UserErrorMessageDialog.h"
#include "app/widgets/Xojo_Splitter.h"
#include "logfile/DynamicBuffer.h"
#include "logview/mainWindow.h"
#include "model/MacroTableConverter.h"
#include "model/MappingTreeConverter.h"
#include "outputs/widgets/PostRunOutputs.h"
#include "outputs/widgets/ReportEditorWindow.h"
#include "platform/Exceptions.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopBevelButton.h"
#include "platform/widgets/DesktopTreeView.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/LongTextCut.h"
#include "platform/widgets/ModalService.h"
#include "platform/widgets/RadioGroup.h"
#include "platform/widgets/TreeViewViewDropTracking.h"
#include "platform/widgets/TypedText.h"
#include "platform/widgets/WindowPlacement.h"
#include "results/widgets/ResultsView.h"
#include "run/AnalysisRun.h"
#include "run/CommandHandlers.h"
#include "run/ResultLines.h"
#include "run/widgets/RunCommand.h"
#include "vars/MacroTable.h"
#include "vars/VariableTable.h"
#include "xmlser/XmlSerializer.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <algorithm>

// Empty unless something assigns it. AddMenuHandlers() reads it while a window is constructed, so
// it has to be set before that for the window's menu item to be available.
RegexWindowFast::ChildWindowFactory RegexWindowFast::macroEditorWindowFactory;
// The editor works on the outputs host this window owns. Event_Closing() closes an open editor,
// and that runs before the window's members, the host among them, are destroyed.
RegexWindowFast::ChildWindowFactory RegexWindowFast::reportEditorWindowFactory = [](RegexWindowFast& window) {
    return new ReportEditorWindow(&window.outputsHost());
};
// Returns true when the values it put into the FormatDesc are to be applied; on false the window's
// font and colours stay as they are.
std::function<bool(RegexWindowFast&, FormatDesc&)> RegexWindowFast::fontDialog;

namespace {

// The first lines of a list a dialog shows, and a count of the others.
QStringList listedLines(const QStringList& lines)
{
    // A list of exactly the limit is returned whole; the counting line appears from one line more.
    if (lines.size() <= RegexWindowFast::kMostUnknownRecordsListed)
        return lines;
    QStringList listed = lines.first(RegexWindowFast::kMostUnknownRecordsListed);
    // The count is worked out before the line is appended, while listed still has just the limit's
    // worth of lines. Were the limit 10, 13 lines would give the first 10 and a line that counts 3
    // more.
    listed.append(RegexWindowFast::kMoreUnknownRecords.arg(lines.size() - listed.size()));
    return listed;
}

// Blocks until the user has dealt with the dialog, so callers change their state before or after
// it, not during it. init() gets the number of detail entries: one entry with several line breaks
// in it still counts as one.
void showErrorDialog(const QString& summary, const QStringList& details)
{
    ErrorMsgDialog dialog;
    dialog.setSummary(summary);
    dialog.setDetails(details);
    dialog.init(details.size());
    dialog.ShowModal();
}

// Shared by the Save command and the unsaved-work question, so both open the same dialog with the
// same suggested name.
FileDialogRequest saveFileRequest()
{
    FileDialogRequest request;
    request.caption = QStringLiteral("Save Search");
    request.initialPath = AnalysisFile::kDefaultFileName;
    return request;
}

} // namespace

// Both hosts receive the window while it is still being built and no control exists yet, so their
// constructors must not reach for the panes.
RegexWindowFast::RegexWindowFast(QWidget* parent)
    : QMainWindow(parent), mRunHost(std::make_unique<AnalysisRunHost>(*this)),
      mOutputsHost(std::make_unique<AnalysisOutputsHost>(*this))
{
    setObjectName(QStringLiteral("RegexWindowFast"));
    setWindowTitle(kTitle);
    // Comes first because the two calls after it depend on it: AddMenuHandlers() uses mMenuBar,
    // and Event_Opening() goes through mWest and mEast.
    createControls();
    AddMenuHandlers();
    Event_Opening();
}

// The child widgets and the members still exist while this body runs, which Event_Closing() needs:
// it calls into mWest and closes the open child windows. After a normal close mClosed is set and
// the work is not done twice.
RegexWindowFast::~RegexWindowFast()
{
    // A window destroyed without closing still lets its children go.
    if (!mClosed)
        Event_Closing();
}

// The hook is static, so one assignment serves the whole program. The main window gets the
// analysis back as a plain QWidget and needs to know nothing of its class.
void RegexWindowFast::installInMainWindow()
{
    mainWindow::openRegexWindowHook = [](mainWindow& owner, const QString& path) -> QWidget* {
        return openOn(owner, path);
    };
}

// Constructing the dialog is what shows the message; the object is not used after that. What
// setCompileErrorReporter() returns is passed on to the caller.
RegexDescriptor::CompileErrorReporter RegexWindowFast::installCompileErrorBox()
{
    return RegexDescriptor::setCompileErrorReporter(
        [](const QString& message) { UserErrorMessageDialog shown(message); });
}

// An empty path opens an empty analysis. With a path, the file is loaded before the window is
// shown, so boxes about load problems come up first; after a failed load the window still opens,
// with the path already set as its file name. The window deletes itself on close, so a caller that
// keeps the returned pointer must guard it.
RegexWindowFast* RegexWindowFast::openOn(mainWindow& owner, const QString& path)
{
    auto* window = new RegexWindowFast();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setDynamicBuffer(owner.fileBuffer);
    if (!path.isEmpty()) {
        window->setRegexXmlFileName(path);
        window->loadXmlSearchFile(path);
    }
    window->mainFileWindow = &owner;
    // "Goto line in file view" of the results reaches the main window while it exists, and moves
    // it only while it shows the file this analysis searched (another file's line is not the hit).
    QPointer<mainWindow> main(&owner);
    // The link below can be used after either window has been deleted, so it holds guarded
    // pointers that turn null instead of the plain ones.
    QPointer<RegexWindowFast> self(window);
    window->EastContainerInst()->resultsView()->setFileViewLink(
        {[main] { return main && main->fileSource; },
         [main, self](qint64 line) {
             // self->fileBuffer is tested on its own because two windows without a log would
             // otherwise compare equal, null with null, and the jump would go to the main window.
             return main && self && self->fileBuffer && main->fileBuffer == self->fileBuffer &&
                    main->gotoLine(line);
         }});
    WindowPlacement::centerOnMainScreen(window);
    window->show();
    return window;
}

void RegexWindowFast::createControls()
{
    mMenuBar = new RAWMainMenuBar(this);
    setMenuBar(mMenuBar);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("RegexWindowFastContent"));
    setCentralWidget(content);
    content->resize(kDesignSize);
    // The menu bar's height is added so that the content area, not the whole window, comes out at
    // the design size that the layout's coordinates refer to.
    resize(kDesignSize.width(), kDesignSize.height() + mMenuBar->sizeHint().height());
    // The limits are the content area's, as its size is; the menu bar comes on top of them.
    setMinimumSize(kMinimumSize.width(), kMinimumSize.height() + mMenuBar->sizeHint().height());
    setMaximumSize(32000, 32000 + mMenuBar->sizeHint().height());

    mEast = new RAWEastContainerFast(content);
    mEast->setObjectName(QStringLiteral("EastContainerInst"));
    mWest = new RAWWestContainer(content);
    mWest->setObjectName(QStringLiteral("WestContainerInst"));
    mSplitter = new Xojo_Splitter(content);
    mSplitter->setObjectName(QStringLiteral("regexWindowSplitterInst"));

    // The coordinates below hold at the design size: the west pane ends at 386, the bar spans 390
    // to 396 and the east pane starts at 398. The west pane is locked to all edges and takes up a
    // change in width, while the other two keep their widths and follow the right edge. A window
    // 100 wider has a west pane of 486, the bar at 490 and the east pane at 498.
    auto* layout = new AnchorLayout(content, kDesignSize);
    const auto topRightBottom =
        AnchorLayout::Locks(AnchorLayout::LockTop | AnchorLayout::LockRight | AnchorLayout::LockBottom);
    layout->place(mEast, 398, 0, 560, 640, topRightBottom);
    layout->place(mWest, 0, 0, 386, 640, AnchorLayout::kAllEdges);
    layout->place(mSplitter, 390, 20, 6, 600, topRightBottom);
    // By default Qt tabs in the order of creation, which would put the results pane before the
    // editing pane.
    setTabOrder(mWest, mEast);

    // The editing pane before the bar and the results pane after it; the bar's own minimums stay.
    mSplitter->AddControlBefore(mWest, 0);
    mSplitter->AddControlAfter(mEast, 0);
    guardedConnect(mSplitter, &Xojo_Splitter::SplitterMoved, this,
                   QStringLiteral("RegexWindowFast::regexWindowSplitterInst_SplitterMoved"),
                   [this] { regexWindowSplitterInst_SplitterMoved(); });
}

// The order matters. The macro table must exist before the handlers that are made with it, and the
// variable table before the mapping pane is given it. The snapshot at the end needs both tables
// and comes after the tree's own opening, so that whatever this puts into the tree counts as
// saved.
void RegexWindowFast::Event_Opening()
{
    // The macro prototype runs the macros of this window's own table.
    macroTable = std::make_shared<MacroTable>();
    const CommandHandlers handlers = CommandHandlers::standard(macroTable);
    for (const ActionTreeNode::Ptr& prototype : handlers.commandHandlers())
        registerCommandHandler(prototype);
    varTable = std::make_shared<VariableTable>();
    setFont(FontUtils::getFixedSizeFont(), 0);
    showEditingControls(false);
    // The pane is handed a plain pointer, so varTable has to stay the same object for the window's
    // life. A load therefore refills it through populateFromStateRecord() and does not assign a
    // new table.
    mWest->regexSearchReplaceWestBottomContainerInst()->RAWSearchMappingContainer1()->setVariableTable(
        varTable.get());
    mWest->RAWWestTopContainerInst()->RegexCmdTree_Opening();
    // Read once, while the window opens: a hook installed later does not enable the button of a
    // window already open.
    mWest->RAWWestTopContainerInst()->regexDesignerButton()->setEnabled(
        bool(RAWWestTopContainer::regexDesignerHook));
    // A new window holds the empty analysis: closing it untouched asks nothing.
    rememberSaved(stateToSave());
}

// Appends without looking for a duplicate. The mapping converters are given this list to match
// items with commands, so handlers have to be registered before a tree is converted.
void RegexWindowFast::registerCommandHandler(const ActionTreeNode::Ptr& handler)
{
    commandHandlers.append(handler);
}

// The window's own flag is stored before the buffer is looked at, so it holds the new value even
// when the call throws for want of a log file.
void RegexWindowFast::setKillSearch(qint64 value)
{
    killSearch.store(value);
    if (!fileBuffer)
        throw NilObjectException(QStringLiteral("The analysis window has no log file to stop"));
    fileBuffer->setKillSearch(value);
}

// ---- editing-pane access

RegexCmdTreeView* RegexWindowFast::getRegexCmdTree() const
{
    return mWest->RAWWestTopContainerInst()->RegexCmdTree();
}

// Despite its name this hands out the mapping pane's tree view, not a text. The conversions below
// read its root number 0, which may be missing.
DesktopTreeView* RegexWindowFast::getRegexSearchActionText() const
{
    return mWest->regexSearchReplaceWestBottomContainerInst()
        ->RAWSearchMappingContainer1()
        ->regexActionDetailsTreeView();
}

QString RegexWindowFast::getRegexSearchDetailsText() const
{
    return typedText(mWest->regexSearchReplaceWestBottomContainerInst()
                         ->RAWSearchReplaceInputContainer1()
                         ->regexSearchDetailsTextArea());
}

QString RegexWindowFast::getRegexReplaceDetailsText() const
{
    return typedText(mWest->regexSearchReplaceWestBottomContainerInst()
                         ->RAWSearchReplaceInputContainer1()
                         ->regexSearchReplacementTextArea());
}

QString RegexWindowFast::getRegexSearchSummaryText() const
{
    return mWest->regexSearchReplaceWestBottomContainerInst()->RegexSearchSummaryTextField()->text();
}

RegexDescriptor::SearchTypeE RegexWindowFast::getRegexSearchType() const
{
    const int index = mWest->regexSearchReplaceWestBottomContainerInst()
                          ->RAWSearchReplaceInputContainer1()
                          ->serachTypeRadioButtons()
                          ->selectedIndex();
    // Index and search type are the same number. An index other than 1 or 2, -1 for instance,
    // reads as type 0, so an unexpected selection never reaches a search.
    return index == 1 || index == 2 ? index : 0;
}

void RegexWindowFast::setRegexSearchDetailsText(const QString& text)
{
    // A huge pattern is shown unwrapped, which the area sees to.
    mWest->regexSearchReplaceWestBottomContainerInst()
        ->RAWSearchReplaceInputContainer1()
        ->regexSearchDetailsTextArea()
        ->setPlainText(text);
}

void RegexWindowFast::setRegexReplaceDetailsText(const QString& text)
{
    mWest->regexSearchReplaceWestBottomContainerInst()
        ->RAWSearchReplaceInputContainer1()
        ->regexSearchReplacementTextArea()
        ->setPlainText(text);
}

void RegexWindowFast::setRegexSearchSummaryText(const QString& text)
{
    mWest->regexSearchReplaceWestBottomContainerInst()->RegexSearchSummaryTextField()->setText(text);
}

void RegexWindowFast::focusRegexSearchTextArea()
{
    mWest->regexSearchReplaceWestBottomContainerInst()
        ->RAWSearchReplaceInputContainer1()
        ->regexSearchDetailsTextArea()
        ->setFocus(Qt::OtherFocusReason);
}

// Covers the summary, pattern, replacement and mapping tree. The search type buttons are not
// hidden here; cmdTreeSelectionChanged() enables or disables them by a rule of its own.
void RegexWindowFast::showEditingControls(bool visible)
{
    regexSearchReplaceWestBottomContainer* lower = mWest->regexSearchReplaceWestBottomContainerInst();
    lower->RegexSearchSummaryTextField()->setVisible(visible);
    lower->RAWSearchReplaceInputContainer1()->regexSearchDetailsTextArea()->setVisible(visible);
    lower->RAWSearchReplaceInputContainer1()->regexSearchReplacementTextArea()->setVisible(visible);
    lower->RAWSearchMappingContainer1()->regexActionDetailsTreeView()->setVisible(visible);
}

// The separate scroll bar does not learn of new or removed rows by itself, so code that changes
// the number of rows calls this afterwards, as adding, deleting and loading do.
void RegexWindowFast::followHierarchyScrollRange()
{
    mWest->RAWWestTopContainerInst()->regexHierVScrollbar()->setMaximum(
        getRegexCmdTree()->VerticalScrollbarMax());
}

// ---- the analysis tree editor

void RegexWindowFast::addToHierarchyTreeView()
{
    RegexCmdTreeView* tree = getRegexCmdTree();
    TreeViewNode* selected = tree->SelectedNode();
    if (!selected)
        return;
    // The child goes under whichever node is selected, a fixed node included.
    TreeViewNode* item =
        tree->appendSearchNode(selected, std::make_shared<MyTreeViewNode>(AnalysisTreeConverter::kEmptyText));
    // The ancestors are opened first so that the new item is on a visible row when it is selected;
    // the scroll range is taken last, when the rows are final.
    tree->ExpandAncestorsOf(item, true);
    tree->SelectNode(item);
    followHierarchyScrollRange();
}

// Returns an empty string when all three fields can be saved, otherwise a message about the first
// one that cannot, looked at in the order summary, pattern, replacement. Apply calls it so that
// such a character is refused while the user still has the field in front of them, not at a later
// save.
QString RegexWindowFast::unsavableTextOfEditedSearch() const
{
    const std::pair<QString, QString> fields[] = {
        {QStringLiteral("summary"), getRegexSearchSummaryText()},
        {QStringLiteral("pattern"), getRegexSearchDetailsText()},
        {QStringLiteral("replacement"), getRegexReplaceDetailsText()},
    };
    for (const auto& [field, text] : fields) {
        // find() gives a zero-based index, or a negative number when it finds nothing. The message
        // counts from one: an index of 4 is shown as position 5.
        if (const qsizetype at = UnsavableText::find(text); at >= 0)
            return UnsavableText::message(QStringLiteral("The ") + field, text.at(at),
                                          QStringLiteral("at position %1").arg(at + 1),
                                          QStringLiteral("apply the search"));
    }
    return {};
}

// Builds a new descriptor and leaves the node's own one alone until the end, so a refused Apply
// changes nothing in the node. The checks form one chain: the first that fails shows its dialog
// and the rest are skipped.
void RegexWindowFast::applySearchToHierarchyTreeView()
{
    RegexCmdTreeView* tree = getRegexCmdTree();
    TreeViewNode* selected = tree->SelectedNode();
    const std::shared_ptr<MyTreeViewNode> node = tree->nodeOf(selected);
    if (node) {
        // A search without a summary goes by its pattern: an empty summary and the pattern "err"
        // give "err". The check for fixed names uses this text, so a pattern that equals a fixed
        // name is refused too when there is no summary.
        const QString newText =
            getRegexSearchSummaryText().isEmpty() ? getRegexSearchDetailsText() : getRegexSearchSummaryText();
        // Nothing is applied to a "Root File". Nor to the "Reports" node: renamed, its reports would
        // load back as searches of the file. And no search may take the fixed nodes' names.
        if (!selected->ParentNode() || AnalysisTreeConverter::isRootFileText(selected->Text())) {
            showErrorDialog(kApplyToRootSummary, {kApplyToRootDetail});
        } else if (AnalysisTreeConverter::isFixedNodeText(newText)) {
            showErrorDialog(kFixedNameSummary, {kFixedNameDetail});
        } else if (const QString unsavable = unsavableTextOfEditedSearch(); !unsavable.isEmpty()) {
            showErrorDialog(kUnsavableSummary, {unsavable});
        } else {
            auto search = std::make_shared<RegexDescriptor>();
            search->setSummary(getRegexSearchSummaryText());
            search->setSearchType(getRegexSearchType());
            {
                // Apply reports its own compile failure once, in the window's message box.
                RegexDescriptor::QuietCompileErrors quiet;
                // The quiet scope ends right after this call. The failure is still recorded in the
                // search, and hasCompileError() finds it once the search has been stored.
                search->setSearchDetails(getRegexSearchDetailsText());
            }
            search->setReplaceDetails(getRegexReplaceDetailsText());
            // Read before the node gets the new search, because the old one may have to supply the
            // mapping tree and, under "Reports", the results. It is null for a node that has had
            // no search.
            const std::shared_ptr<RegexDescriptor> former = node->getSearchDescriptor();
            // The mapping pane holds no root only where the search's mapping tree failed to show:
            // the search keeps that tree rather than take an empty one.
            search->setActionDetails(former && !getRegexSearchActionText()->RootNode(0)
                                         ? former->getActionDetails()
                                         : generateActionTreeFromTreeView());
            // A search finds its hits again at its next run; the lines a report holds were put there
            // by the reports of earlier runs, and nothing would find them again.
            if (former && selected->ParentNode() &&
                AnalysisTreeConverter::isReportsText(selected->ParentNode()->Text()))
                search->setResults(former->getResults());
            // A pattern that does not compile is stored all the same, so the user's text is kept,
            // and the message comes afterwards. The tree is passed along as the refresher for the
            // changed node.
            node->setSearchDescriptor(search, tree);
            if (search->hasCompileError())
                UserErrorMessageDialog(search->getCompileError());
        }
    }
    repaint();
}

void RegexWindowFast::delFromHierarchyTreeView()
{
    RegexCmdTreeView* tree = getRegexCmdTree();
    TreeViewNode* selected = tree->SelectedNode();
    if (!selected) {
        // The braces matter: with parentheses this statement would be read as the declaration of a
        // variable named kRootNotRemovable, and the message would not be passed to the dialog.
        UserErrorMessageDialog{kRootNotRemovable};
        return;
    }
    // A "Root File" stays, without a word; "Reports" has no parent to take its place, and says so.
    if (AnalysisTreeConverter::isRootFileText(selected->Text()))
        return;
    TreeViewNode* parent = selected->ParentNode();
    if (!parent) {
        UserErrorMessageDialog{kReportsNotRemovable};
        return;
    }
    // The selection moves to the parent while the item still exists, so the tree is not left with
    // a removed item selected. removeSearchNode() takes the whole subtree with it, and the item is
    // not touched after that.
    tree->SelectNode(parent);
    tree->removeSearchNode(selected);
    followHierarchyScrollRange();
}

// Fills the panes from the selected node. Whatever was typed for the node selected before and not
// applied is overwritten. With nothing selected the panes keep what they show.
void RegexWindowFast::cmdTreeSelectionChanged()
{
    RegexCmdTreeView* tree = getRegexCmdTree();
    TreeViewNode* selected = tree->SelectedNode();
    if (!selected)
        return;
    const std::shared_ptr<MyTreeViewNode> node = tree->nodeOf(selected);
    const std::shared_ptr<RegexDescriptor> search = node ? node->getSearchDescriptor() : nullptr;
    // The fixed nodes are known by their text, and so is a search's parent; only the searches right
    // under "Root File" search the file, so only they choose how.
    const bool isRootFile = AnalysisTreeConverter::isRootFileText(selected->Text());
    const TreeViewNode* parent = selected->ParentNode();
    RadioGroup* types = mWest->regexSearchReplaceWestBottomContainerInst()
                            ->RAWSearchReplaceInputContainer1()
                            ->serachTypeRadioButtons();
    // For example, a search right under "Root File" can choose its type, while a search under that
    // search cannot, although its stored type is still shown.
    types->setEnabled(!AnalysisTreeConverter::isFixedNodeText(selected->Text()) && parent &&
                      AnalysisTreeConverter::isRootFileText(parent->Text()));
    // A node that carries no search gets empty but visible fields to type into. "Root File" gets
    // them hidden, even if it should carry a search.
    if (!search || isRootFile) {
        setRegexSearchSummaryText(QString());
        setRegexSearchDetailsText(QString());
        setRegexReplaceDetailsText(QString());
        // A null root leaves the mapping pane with a bare root item and not with an empty tree, so
        // there is an item to add mappings to.
        setRegexSearchActionText(nullptr);
        populateResultsListBox(ResultLines::none());
        showEditingControls(!isRootFile);
        types->setSelectedIndex(0);
        fieldsFilled();
        return;
    }
    showEditingControls(true);
    // The same rule as in getRegexSearchType(): a stored type of 7, say, selects button 0.
    types->setSelectedIndex(
        int(search->getSearchType() == 1 || search->getSearchType() == 2 ? search->getSearchType() : 0));
    setRegexSearchSummaryText(search->getSummary());
    setRegexSearchDetailsText(search->getSearchDetails());
    setRegexReplaceDetailsText(search->getReplaceDetails());
    setRegexSearchActionText(search->getActionDetails());
    populateResultsListBox(ResultLines::fromHits(search->getResults()));
    fieldsFilled();
}

void RegexWindowFast::fieldsFilled()
{
    // A field set to the text it already held raises no change, and the search type may be set
    // after the texts: the replacement area's handler, the last to run, runs once more now, so the
    // button and the mapping pane follow the fields as they were filled.
    mWest->regexSearchReplaceWestBottomContainerInst()
        ->RAWSearchReplaceInputContainer1()
        ->regexSearchReplacementTextArea_TextChanged();
}

// The dialog also opens for a node without errors, with an empty list of details.
void RegexWindowFast::viewErrorsForSelectedNode()
{
    const auto node = getRegexCmdTree()->selectedSearchNode();
    if (!node)
        return;
    showErrorDialog(kErrorsOfNodeSummary, node->errList);
}

void RegexWindowFast::runCmdForSelectedNode()
{
    // A close while the progress window is up (its log's window closing, say) would delete the
    // window in the progress window's event loop, under the run that hands its outcome to it: the
    // deletion waits for the run's end.
    const bool deletesOnClose = testAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Runs on each way out of the method, an exception included. If the window was closed during
    // the run, mClosed is set but the window was merely hidden, as the attribute was off. It is
    // then deleted here through deleteLater(), which waits until control is back in the event
    // loop.
    const auto deleteAfterRun = qScopeGuard([this, deletesOnClose] {
        setAttribute(Qt::WA_DeleteOnClose, deletesOnClose);
        if (deletesOnClose && mClosed)
            deleteLater();
    });
    // Has to be set before the run starts, since the run gets its knowledge of this window through
    // the host.
    mRunHost->setEditsPendingAtRun(editsPending());
    RunCommand::runCmdForSelectedNode(*mRunHost);
}

void RegexWindowFast::generateSystemCmds(SearchResults& results)
{
    PostRunOutputs::generateSystemCmds(*mOutputsHost, results);
}

void RegexWindowFast::generateTables(SearchResults& results)
{
    PostRunOutputs::generateTables(*mOutputsHost, results);
}

void RegexWindowFast::generateReports(SearchResults& results, bool onlyAuto)
{
    PostRunOutputs::generateReports(*mOutputsHost, results, onlyAuto);
}

void RegexWindowFast::populateResultsListBox(const ResultLines& lines)
{
    mEast->populateResults(lines);
}

DynamicResultsViewer* RegexWindowFast::getSearchResultsListBox() const
{
    return mEast->dynamicResultsViewerInst();
}

// ---- the mapping tree and its undo history

ActionTreeNode::Ptr RegexWindowFast::populateMappingActionTree(const TreeViewNode& item)
{
    // The argument records are copied before the conversion, so that the resulting tree does not
    // share them with the items on screen, where a later edit would change both.
    std::shared_ptr<ViewNode> view = TreeViewItems::toViewNode(item);
    TreeViewItems::copyArgumentRecords(*view);
    return convertMappingItem(*view);
}

// Converts the item itself and then its children by calling itself, adding them in the order
// shown. Null children are skipped, and an item without children ends the descent.
ActionTreeNode::Ptr RegexWindowFast::convertMappingItem(const ViewNode& item) const
{
    ActionTreeNode::Ptr node =
        MappingTreeConverter::nodeFromItem(item, commandHandlers, reportUnknownMappingItem);
    for (const auto& child : item.children)
        if (child)
            node->addSubNode(convertMappingItem(*child));
    return node;
}

// Shows one box for each item the converter cannot match with a command, so it is passed just to
// conversions that may interrupt the user. shownMappingRecord(), which serves a comparison, leaves
// it out.
void RegexWindowFast::reportUnknownMappingItem(const QString& text)
{
    ModalService::instance().messageBox(MappingTreeConverter::unknownItemMessage(text));
}

ActionTreeNode::Ptr RegexWindowFast::generateActionTreeFromTreeView()
{
    DesktopTreeView* view = getRegexSearchActionText();
    TreeViewNode* root = view->RootNode(0);
    // With no root on screen the result is an empty mapping tree and not null. Apply tests for a
    // missing root itself, so that this empty tree does not replace a stored one.
    std::shared_ptr<ViewNode> tree = root ? TreeViewItems::toViewNode(*root)
                                          : std::make_shared<ViewNode>(AnalysisTreeConverter::kMappingsText);
    // The applied tree and every snapshot keep argument records of their own.
    TreeViewItems::copyArgumentRecords(*tree);
    return MappingTreeConverter::fromView(*tree, commandHandlers, reportUnknownMappingItem);
}

// The item returned is not part of a view yet; the caller has to insert it, as
// setRegexSearchActionText() does.
TreeViewNode* RegexWindowFast::generateTreeViewTreeFromActionTree(const ActionTreeNode& root)
{
    std::shared_ptr<ViewNode> tree = MappingTreeConverter::toView(root, commandHandlers);
    TreeViewItems::copyArgumentRecords(*tree);
    return TreeViewItems::toItem(*tree);
}

TreeViewNode* RegexWindowFast::populateMappingTreeViewTree(const ActionTreeNode& node)
{
    return generateTreeViewTreeFromActionTree(node);
}

void RegexWindowFast::setRegexSearchActionText(const ActionTreeNode::Ptr& root)
{
    DesktopTreeView* view = getRegexSearchActionText();
    // The signals are held while the rows are swapped, so that listeners do not react to the
    // emptied or half-built tree.
    view->withSignalsHeld([&] {
        view->RemoveAllNodes();
        TreeViewNode* shown = root ? generateTreeViewTreeFromActionTree(*root)
                                   : new TreeViewNode(AnalysisTreeConverter::kMappingsText);
        // A search loaded without a mapping tree has a nameless root; it shows as every root does.
        if (shown->Text().isEmpty() || shown->Text() == ActionTreeNode::kUnsetName)
            shown->setText(AnalysisTreeConverter::kMappingsText);
        view->InsertNode(0, shown);
        view->ExpandAll(true);
    });
}

void RegexWindowFast::clearActionHistory()
{
    actionTreeHistory.clear();
}

void RegexWindowFast::storeActionTreeHistory()
{
    // Made before the old entries are trimmed, so that a conversion that throws costs no history.
    ActionTreeNode::Ptr snapshot = generateActionTreeFromTreeView();
    // With a limit of 3 and the entries A, B, C, storing D drops A and leaves B, C, D. The test
    // for an empty list ends the loop when the limit is zero or less; the new snapshot is still
    // appended then.
    while (actionTreeHistory.size() >= maxActionTreeHistory && !actionTreeHistory.isEmpty())
        actionTreeHistory.removeFirst();
    actionTreeHistory.append(snapshot);
}

void RegexWindowFast::undoActionTreeHistory()
{
    // The last entry is the tree as it is shown now, so there must be two for a step back. From A,
    // B, C the undo drops C and shows B, which stays in the list as the current state. The dropped
    // entry is not kept, so it cannot be redone.
    if (actionTreeHistory.size() < 2)
        return;
    actionTreeHistory.removeLast();
    setRegexSearchActionText(actionTreeHistory.last());
}

void RegexWindowFast::mappingTreeChanged(bool undone)
{
    // Marked before the snapshot: a snapshot that fails leaves the change marked.
    markApplyPending();
    // After an undo the tree shown is already the last entry. Storing it again would put a copy on
    // top, and the next undo would seem to do nothing.
    if (!undone)
        storeActionTreeHistory();
}

std::shared_ptr<SimpleActionNode> RegexWindowFast::shownMappingRecord() const
{
    TreeViewNode* root = getRegexSearchActionText()->RootNode(0);
    if (!root)
        return nullptr;
    std::shared_ptr<ViewNode> view = TreeViewItems::toViewNode(*root);
    // No reporter is passed: editsPending() calls this to compare, and a comparison must not open
    // message boxes.
    return MappingTreeConverter::toSaved(*MappingTreeConverter::fromView(*view, commandHandlers));
}

// False with nothing selected or with "Root File" selected. Other nodes count as being edited,
// those without a stored search included, so callers must be ready for a null descriptor.
bool RegexWindowFast::editsASearch() const
{
    RegexCmdTreeView* tree = getRegexCmdTree();
    TreeViewNode* selected = tree ? tree->SelectedNode() : nullptr;
    return selected && !AnalysisTreeConverter::isRootFileText(selected->Text());
}

// Compares the three texts with the stored search. The search type and the mapping tree are not
// looked at here; editsPending() takes them in as well. Without a search being edited the button's
// state is left alone.
void RegexWindowFast::refreshApplyState()
{
    if (!editsASearch())
        return;
    RegexCmdTreeView* tree = getRegexCmdTree();
    const std::shared_ptr<MyTreeViewNode> node = tree->nodeOf(tree->SelectedNode());
    const std::shared_ptr<RegexDescriptor> stored = node ? node->getSearchDescriptor() : nullptr;
    mWest->RAWWestTopContainerInst()->setApplyPending(
        ApplyStateRule::fieldsPending(stored.get(), getRegexSearchSummaryText(), getRegexSearchDetailsText(),
                                      getRegexReplaceDetailsText()));
}

void RegexWindowFast::markApplyPending()
{
    mWest->RAWWestTopContainerInst()->setApplyPending(true);
}

// Works the answer out from the fields and the mapping tree and does not rely on the state of the
// Apply button, so it can be asked at any time. It changes nothing in the window.
bool RegexWindowFast::editsPending() const
{
    if (!editsASearch())
        return false;
    RegexCmdTreeView* tree = getRegexCmdTree();
    const std::shared_ptr<MyTreeViewNode> node = tree->nodeOf(tree->SelectedNode());
    const std::shared_ptr<RegexDescriptor> stored = node ? node->getSearchDescriptor() : nullptr;
    EditedSearch edited;
    edited.summary = getRegexSearchSummaryText();
    edited.pattern = getRegexSearchDetailsText();
    edited.replacement = getRegexReplaceDetailsText();
    edited.searchType = getRegexSearchType();
    edited.mapping = shownMappingRecord();
    return ApplyStateRule::applyWouldChange(stored.get(), edited);
}

// ---- the analysis tree's saved form

std::shared_ptr<RegexTreeNode> RegexWindowFast::generateRegexTreeFromTreeView() const
{
    return AnalysisTreeConverter::toRecords(getRegexCmdTree()->analysisTree());
}

void RegexWindowFast::generateTreeViewFromRegexTree(const RegexTreeNode* root)
{
    QStringList compileErrors;
    QStringList unknownRecords;
    const AnalysisTree tree =
        AnalysisTreeConverter::fromRecords(root, commandHandlers, &compileErrors, &unknownRecords);
    // The tree is shown before the problems are reported, so the user sees the searches the
    // messages are about. Variables and macros are not touched here, unlike in a file load.
    getRegexCmdTree()->setAnalysisTree(tree);
    reportLoadProblems(compileErrors, unknownRecords);
}

// Throws for an item this tree has no search node for, such as one that belongs to another tree
// view.
std::shared_ptr<RegexTreeNode> RegexWindowFast::populateRegexTree(const TreeViewNode& item) const
{
    const auto node = getRegexCmdTree()->nodeOf(&item);
    if (!node)
        throw NilObjectException(QStringLiteral("The node \"%1\" carries no search node").arg(item.Text()));
    return AnalysisTreeConverter::populateRegexTree(*node);
}

std::shared_ptr<MyTreeViewNode> RegexWindowFast::populateTreeViewFromRegexTree(const RegexTreeNode& record)
{
    return AnalysisTreeConverter::populateTreeViewFromRegexTree(record, commandHandlers, nullptr);
}

std::shared_ptr<SimpleActionNode> RegexWindowFast::populateSimpleActionTree(const ActionTreeNode& node) const
{
    return MappingTreeConverter::toSaved(node);
}

ActionTreeNode::Ptr
RegexWindowFast::populateActionDetailsFromSimpleActions(const SimpleActionNode& record) const
{
    return MappingTreeConverter::fromSaved(record, commandHandlers);
}

// ---- saving and loading

bool RegexWindowFast::_FileSaveSearch_Action()
{
    // The command returns true whatever happens: a cancelled dialog saves nothing, and a failed
    // save has already told the user why.
    const QString path = ModalService::instance().getSaveFileName(this, saveFileRequest());
    if (!path.isEmpty())
        saveXmlSearchFile(path);
    return true;
}

// Gathers what a save would drop from three places: the file as a whole, the macros and the tree's
// nodes. The lines of a macro count while a macro of that name is still in the table, so deleting
// the macro also removes its lines from the question.
QStringList RegexWindowFast::unreadElementsHeld() const
{
    QStringList held = mUnreadElementsOfFile;
    for (const auto& [macro, line] : mUnreadElementsOfMacros)
        if (macroTable && macroTable->macros.hasKey(macro))
            held.append(line);
    held.append(AnalysisTreeConverter::unreadElementsOf(getRegexCmdTree()->analysisTree()));
    return held;
}

// Needs both tables, which Event_Opening() creates. The variable records share their variables
// with the live table, so the result is good for writing or comparing at once; to keep it, pass it
// to rememberSaved(), which copies them.
RegexWindowState RegexWindowFast::stateToSave() const
{
    RegexWindowState state;
    state.regexState = generateRegexTreeFromTreeView();
    state.varTableState = varTable->generateStateRecord();
    state.macroState = MacroTableConverter::generateMacroState(*macroTable);
    return state;
}

// Returns true just when the file was written. The callers that close or load afterwards depend on
// this: false means the work has to stay open, whether the user cancelled or the write failed.
bool RegexWindowFast::saveXmlSearchFile(const QString& path)
{
    const QStringList unread = unreadElementsHeld();
    if (!unread.isEmpty()) {
        MessageDialogRequest question;
        question.icon = MessageDialogRequest::Icon::Caution;
        question.message = kDropUnreadQuestion;
        question.explanation = LongTextCut::shown(listedLines(unread).join(u'\n'));
        question.actionCaption = kDropUnreadAction;
        question.cancelCaption = kDropUnreadCancel;
        if (ModalService::instance().showMessage(question) != MessageDialogButton::Action)
            return false;
    }
    try {
        RegexWindowState state = stateToSave();
        AnalysisFile::write(state, path);
        // Reached when the write did not throw, so a failed save leaves the former saved state in
        // place and the changes still count as unsaved. The state is moved away and must not be
        // used after this.
        rememberSaved(std::move(state));
    } catch (const RuntimeException& e) {
        showErrorDialog(kSaveErrorSummary, {e.message()});
        return false;
    }
    if (!unread.isEmpty()) {
        // Saved without them: the analysis no longer holds them, and its marks show only what it keeps.
        mUnreadElementsOfFile.clear();
        mUnreadElementsOfMacros.clear();
        AnalysisTreeConverter::forgetUnreadElements(getRegexCmdTree()->analysisTree());
        // Changing the nodes does not change the widgets, so the marks would stay on screen
        // without this.
        getRegexCmdTree()->refresh();
    }
    return true;
}

void RegexWindowFast::rememberSaved(RegexWindowState state)
{
    // The table shares its variables with the records it makes; the kept ones are copies, so
    // nothing done to a live variable can reach what was saved.
    if (state.varTableState) {
        auto variables = std::make_shared<VarTableState>();
        // A null entry is kept as null, so that the copied list has the same length and order as
        // the one it is later compared with.
        for (const auto& variable : state.varTableState->varList)
            variables->varList.append(variable ? std::make_shared<VarDescriptor>(*variable) : nullptr);
        state.varTableState = variables;
    }
    mSavedState = std::make_shared<const RegexWindowState>(std::move(state));
}

// Compares whole contents and not a changed flag: a search renamed from "a" to "b" and back counts
// as unchanged. Text typed in the fields but not applied is not part of the records and does not
// count. Without a remembered state the answer is true.
bool RegexWindowFast::hasUnsavedChanges() const
{
    // Comes before the comparison because sameValues() goes through the records by reflection and
    // needs their types registered.
    RegexWindowState::registerRecords();
    try {
        return !mSavedState || !Reflection::sameValues(stateToSave(), *mSavedState);
    } catch (const RuntimeException&) {
        // What cannot be made into records now was not saved either.
        return true;
    }
}

// Returns true when the window may close. The answer is remembered in mCloseSettled, because the
// Quit command asks here first and then calls close(), whose closeEvent() asks again; the user
// would otherwise see the question twice.
bool RegexWindowFast::settleUnsavedWork()
{
    if (mCloseSettled || mClosed)
        return true;
    if (!offerToSaveChanges(kSaveChangesQuestion))
        return false;
    mCloseSettled = true;
    return true;
}

// Returns true when the caller may go on and drop the current state: nothing was unsaved, the user
// chose not to save, or the save succeeded. False means that everything must stay as it is.
bool RegexWindowFast::offerToSaveChanges(const QString& question)
{
    if (!hasUnsavedChanges())
        return true;
    // With several analyses open, the user sees which one the question is about.
    bringToFront();
    MessageDialogRequest request;
    request.icon = MessageDialogRequest::Icon::Caution;
    request.title = kTitle;
    request.message = question;
    request.explanation = kSaveChangesExplanation;
    request.actionCaption = kSaveCaption;
    request.alternateCaption = kDontSaveCaption;
    request.cancelCaption = kCancelCaption;
    switch (ModalService::instance().showMessage(request)) {
    case MessageDialogButton::Cancel:
        return false;
    case MessageDialogButton::Alternate:
        return true;
    case MessageDialogButton::Action: {
        // There is no current file: the save dialog asks for one every time.
        const QString path = ModalService::instance().getSaveFileName(this, saveFileRequest());
        // A save dialog cancelled, or a save that failed (it has said why), keeps the work open.
        return !path.isEmpty() && saveXmlSearchFile(path);
    }
    }
    // Reached if the dialog returns something other than the three buttons; this counts as a
    // cancel, so no work is lost.
    return false;
}

void RegexWindowFast::bringToFront()
{
    // Clears just the minimised bit, so a window that was maximised comes back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

bool RegexWindowFast::_FileLoadSearch_Action()
{
    // A load replaces the tree and the variables, so unsaved work there would be lost.
    if (!offerToSaveChanges(kSaveBeforeLoadQuestion))
        return true;
    FileDialogRequest request;
    request.caption = QStringLiteral("Load Search");
    request.filter = kLoadFilter;
    const QString path = ModalService::instance().getOpenFileName(this, request);
    if (!path.isEmpty())
        loadXmlSearchFile(path);
    return true;
}

void RegexWindowFast::loadXmlSearchFile(const QString& path)
{
    LoadedAnalysis loaded;
    try {
        const std::shared_ptr<RegexWindowState> state = AnalysisFile::read(path);
        // Reading and building both finish in a local value before anything of the window changes.
        // If either throws, the message is shown and the old tree, variables and macros are all
        // still there.
        loaded = AnalysisFile::build(*state, commandHandlers);
    } catch (const RuntimeException& e) {
        ModalService::instance().messageBox(kLoadErrorPrefix +
                                            LongTextCut::shortened(e.message(), kLongestShownReason, u"..."));
        return;
    }
    swapInLoadedAnalysis(loaded);
    // What was loaded is the file's analysis as a save would write it. The macros the window
    // already had stay beside the file's, and they are not in the file.
    try {
        // If the window had macro A and the file brings B, the remembered state holds B while the
        // window holds A and B. The analysis then counts as changed right after the load, because
        // a save would write a different file.
        RegexWindowState state = stateToSave();
        MacroTable fileMacros;
        for (const auto& macro : loaded.macros)
            fileMacros.storeMacro(macro);
        state.macroState = MacroTableConverter::generateMacroState(fileMacros);
        rememberSaved(std::move(state));
    } catch (const RuntimeException&) {
        // With no remembered state hasUnsavedChanges() answers true, so the user is asked once too
        // often rather than losing work silently.
        mSavedState.reset();
    }
}

void RegexWindowFast::swapInLoadedAnalysis(LoadedAnalysis& loaded)
{
    getRegexCmdTree()->setAnalysisTree(loaded.tree);
    varTable->populateFromStateRecord(loaded.variables);
    // The file's macros join the window's; one of the same name is replaced.
    for (const auto& macro : loaded.macros)
        macroTable->storeMacro(macro);
    // Sent after the macros have all been stored, so that a listener reads the complete table.
    emit macroTableLoaded();
    storeActionTreeHistory();
    followHierarchyScrollRange();
    if (openVarTableWindow)
        openVarTableWindow->refreshVarTable();
    // The file's variables replace the window's; its macros replace those of their names.
    mUnreadElementsOfFile = loaded.unreadElementsOfFile;
    // Names are compared without regard to case: a file that brings "foo" removes the lines kept
    // for "Foo". This has to come before the append below, or the file's own new lines would be
    // removed as well, since their macros match by name.
    mUnreadElementsOfMacros.removeIf([&loaded](const std::pair<QString, QString>& entry) {
        return std::any_of(loaded.macros.cbegin(), loaded.macros.cend(), [&entry](const auto& macro) {
            return macro && macro->name.compare(entry.first, Qt::CaseInsensitive) == 0;
        });
    });
    mUnreadElementsOfMacros.append(loaded.unreadElementsOfMacros);
    // Last on purpose: the boxes wait for the user, and by then the window's tree, tables and
    // lists all belong to the new analysis.
    reportLoadProblems(loaded.compileErrors, loaded.unknownRecords);
}

void RegexWindowFast::reportLoadProblems(const QStringList& compileErrors, const QStringList& unknownRecords)
{
    // The pattern's own box, as Apply shows it, for each search in tree order.
    for (qsizetype i = 0; i < compileErrors.size() && i < kMostCompileErrorBoxes; ++i)
        UserErrorMessageDialog(compileErrors.at(i));
    // Were the limit 3, five errors would give three boxes and then one dialog that lists the
    // fourth and fifth. listedLines() shortens that list again if it is long.
    if (compileErrors.size() > kMostCompileErrorBoxes)
        showErrorDialog(kMoreCompileErrorsSummary, listedLines(compileErrors.mid(kMostCompileErrorBoxes)));
    if (!unknownRecords.isEmpty())
        showErrorDialog(kUnknownRecordsSummary, listedLines(unknownRecords));
}

// ---- menu commands and child windows

void RegexWindowFast::AddMenuHandlers()
{
    mMenuBar->AddMenuHandler(QStringLiteral("FileLoadSearch"),
                             [this](qint64) { return _FileLoadSearch_Action(); });
    mMenuBar->AddMenuHandler(QStringLiteral("FileQuit"), [this](qint64) { return _FileQuit_Action(); });
    mMenuBar->AddMenuHandler(QStringLiteral("FileSaveSearch"),
                             [this](qint64) { return _FileSaveSearch_Action(); });
    mMenuBar->AddMenuHandler(QStringLiteral("FontMenuItem"),
                             [this](qint64) { return _FontMenuItem_Action(); });
    mMenuBar->AddMenuHandler(QStringLiteral("ReportEditor"),
                             [this](qint64) { return _ReportEditor_Action(); });
    mMenuBar->AddMenuHandler(QStringLiteral("VariablesMacroEditor"),
                             [this](qint64 index) { return _VariablesMacroEditor_Action(index); });
    mMenuBar->AddMenuHandler(QStringLiteral("VariableTableMenuItem"),
                             [this](qint64) { return _VariableTableMenuItem_Action(); });
    // These three items depend on a function that may not be installed. They are settled once,
    // when the window is constructed, so installing one later does not change the menu of an open
    // window.
    mMenuBar->setItemAvailable(QStringLiteral("FontMenuItem"), bool(fontDialog));
    mMenuBar->setItemAvailable(QStringLiteral("ReportEditor"), bool(reportEditorWindowFactory));
    mMenuBar->setItemAvailable(QStringLiteral("VariablesMacroEditor"), bool(macroEditorWindowFactory));
}

// Keeps at most one window per slot: an open one is brought forward and the factory is not called.
// Returns false when there is no factory or it made no window, and the slot then stays empty.
bool RegexWindowFast::showChildWindow(QPointer<QWidget>& slot, const ChildWindowFactory& factory)
{
    if (slot) {
        slot->show();
        slot->raise();
        slot->activateWindow();
        return true;
    }
    if (!factory)
        return false;
    QWidget* child = factory(*this);
    if (!child)
        return false;
    // Forgotten as soon as it has closed, whichever way it closes.
    child->setAttribute(Qt::WA_DeleteOnClose);
    // The slot is a guarded pointer and turns null when the child is deleted, so the next call
    // makes a new window and does not touch the old one.
    slot = child;
    child->show();
    child->raise();
    return true;
}

bool RegexWindowFast::_FileQuit_Action()
{
    // Asked before the Data Table goes, so that a Cancel leaves everything as it was.
    if (!settleUnsavedWork())
        return true;
    if (openVarTableWindow)
        openVarTableWindow->close();
    close();
    return true;
}

bool RegexWindowFast::_FontMenuItem_Action()
{
    if (!fontDialog)
        return true;
    FormatDesc format;
    if (fontDialog(*this, format)) {
        setFont(format.fontName, format.fontSize);
        setColor(format.fCol, format.bCol);
    }
    return true;
}

bool RegexWindowFast::_ReportEditor_Action()
{
    showChildWindow(openReportEditorWindow, reportEditorWindowFactory);
    return true;
}

bool RegexWindowFast::_VariablesMacroEditor_Action(qint64)
{
    showChildWindow(openMacroEditorWindow, macroEditorWindowFactory);
    return true;
}

bool RegexWindowFast::_VariableTableMenuItem_Action()
{
    if (openVarTableWindow) {
        openVarTableWindow->show();
        openVarTableWindow->raise();
        openVarTableWindow->activateWindow();
        return true;
    }
    auto* table = new DataTableWindow(this);
    table->setAttribute(Qt::WA_DeleteOnClose);
    // The window shares the live variable table and does not get a copy. Code that changes the
    // variables elsewhere, such as a load or deleteMappingVariables(), has to call
    // refreshVarTable() for the rows to follow.
    table->setVarTable(varTable);
    openVarTableWindow = table;
    table->show();
    return true;
}

void RegexWindowFast::deleteMappingVariables(const QStringList& names)
{
    if (varTable)
        for (const QString& name : names)
            varTable->removeVariable(name);
    // One refresh after all the names have been removed, so the open table is not rebuilt for each
    // of them.
    if (openVarTableWindow)
        openVarTableWindow->refreshVarTable();
}

// Called by a table window while it closes. The title is the key, so two open tables must not
// share one; a title that is not in the list is ignored.
void RegexWindowFast::closeActionTableWin(const QString& title)
{
    openActionTableWindows.remove(title);
}

// ---- results viewer settings

void RegexWindowFast::scrollDownOne()
{
    QScrollBar* bar = mEast->vertScrollBar();
    if (bar->value() < bar->maximum())
        bar->setValue(bar->value() + 1);
}

void RegexWindowFast::scrollUpOne()
{
    QScrollBar* bar = mEast->vertScrollBar();
    if (bar->minimum() < bar->value())
        bar->setValue(bar->value() - 1);
}

void RegexWindowFast::setColor(const Color& fore, const Color& back)
{
    // The viewer shows them at its next paint.
    getSearchResultsListBox()->setColor(fore, back);
}

void RegexWindowFast::setFont(const QString& name, qint64 size)
{
    mEast->resultsView()->setFont(name, size);
}

// ---- window events

void RegexWindowFast::Event_Closing()
{
    // Set before anything is closed, so that neither closeEvent() nor the destructor starts this
    // work again. The guard in runCmdForSelectedNode() also reads it to learn that the window was
    // closed during a run.
    mClosed = true;
    // Nothing of a run goes to a closed window but its hits: the rest of it need not run.
    if (mActiveRun)
        mActiveRun->stopRun();
    if (openVarTableWindow)
        openVarTableWindow->close();
    // Each table window forgets itself while it closes, so the walk goes over a copy.
    const QList<QPointer<QWidget>> tables = openActionTableWindows.values();
    // Each pointer is tested when its turn comes, since a table may have been deleted while an
    // earlier one was closing.
    for (const QPointer<QWidget>& table : tables)
        if (table)
            table->close();
    openActionTableWindows.clear();
    if (openMacroEditorWindow)
        openMacroEditorWindow->close();
    if (openReportEditorWindow)
        openReportEditorWindow->close();
    mWest->RAWWestTopContainerInst()->Closing();
    // A window that deletes itself on close is deleted later, from the event loop, so the guarded
    // pointers could still be set here. Clearing them makes the slots empty at once.
    openVarTableWindow = nullptr;
    openMacroEditorWindow = nullptr;
    openReportEditorWindow = nullptr;
}

void RegexWindowFast::closeEvent(QCloseEvent* event)
{
    if (!mClosed) {
        // Starts as false, so that if settling the work ends in an exception the window stays open
        // with its contents. A second close event for a window already closed skips all this and
        // is simply accepted.
        bool mayClose = false;
        EventGuard::run(QStringLiteral("RegexWindowFast::settleUnsavedWork"),
                        [&] { mayClose = settleUnsavedWork(); });
        if (!mayClose) {
            event->ignore();
            return;
        }
        EventGuard::run(QStringLiteral("RegexWindowFast::Event_Closing"), [this] { Event_Closing(); });
    }
    event->accept();
}

void RegexWindowFast::Event_Resized()
{
    // The results pane and the hierarchy pane follow their own sizes; nothing is left to the window.
}

void RegexWindowFast::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    EventGuard::run(QStringLiteral("RegexWindowFast::Event_Resized"), [this] { Event_Resized(); });
}

void RegexWindowFast::regexWindowSplitterInst_SplitterMoved()
{
    // Moving the bar shifts the space between the panes without resizing the window, so no resize
    // event of the window follows and the results pane has to be told directly.
    mEast->doResize();
    update();
}
