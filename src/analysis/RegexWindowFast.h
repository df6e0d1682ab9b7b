#pragma once

#include "analysis/AnalysisTreeConverter.h"
#include "model/ActionTreeNode.h"
#include "model/RegexDescriptor.h"
#include "platform/Color.h"
#include "platform/widgets/UnsavedWork.h"
#include "vars/widgets/DataTableWindow.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class DesktopTreeView;
class AnalysisOutputsHost;
class AnalysisRun;
class AnalysisRunHost;
class DynamicBuffer;
class DynamicResultsViewer;
class ResultLines;
class MacroTable;
class RAWEastContainerFast;
class RAWMainMenuBar;
class RAWWestContainer;
class RegexCmdTreeView;
class RegexWindowState;
class TreeViewNode;
class VariableTable;
class ViewNode;
class Xojo_Splitter;
class mainWindow;
struct FormatDesc;
struct LoadedAnalysis;

// One analysis of the open log file: the tree of searches and the editing panes of the selected
// search on the left, the results of the last run on the right, the analysis's variables, macros
// and action prototypes behind them, and the child windows it has opened. Closing it with work
// not saved asks first.
class RegexWindowFast : public QMainWindow, public DataTableWindowOwner, public UnsavedWork
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Regex Analysis");
    static constexpr QSize kDesignSize{960, 640};
    static constexpr QSize kMinimumSize{64, 48};
    static constexpr qint64 kMaxActionTreeHistory = 10;

    static inline const QString kApplyToRootSummary =
        QStringLiteral("Regex commands can only be applied to sub-nodes of Root File");
    static inline const QString kApplyToRootDetail = QStringLiteral(
        "Regex commands cannot be applied to the root file, please add a subnode and apply the commands.");
    static inline const QString kFixedNameSummary =
        QStringLiteral("A search cannot be named \"Root File\" or \"Reports\"");
    static inline const QString kFixedNameDetail =
        QStringLiteral("Give the search a summary, or a pattern, of another text, then apply it again.");
    static inline const QString kUnsavableSummary =
        QStringLiteral("The search holds a character that cannot be saved");
    static inline const QString kRootNotRemovable = QStringLiteral("The File Root Node Cannot be removed");
    static inline const QString kReportsNotRemovable = QStringLiteral("The Reports Node Cannot be removed");
    static inline const QString kErrorsOfNodeSummary = QStringLiteral("Errors found in regex: ");
    static inline const QString kLoadErrorPrefix = QStringLiteral("error: ");
    // A message box needs about a minute to lay out megabytes; a reason quoting a huge text of
    // the file is cut after this many characters.
    static constexpr qsizetype kLongestShownReason = 1000;
    static inline const QString kSaveErrorSummary = QStringLiteral("The analysis could not be saved");
    // Loading shows one box for each of the first patterns that do not compile; a file with more lists
    // the others in one dialog rather than in a long row of boxes.
    static constexpr qsizetype kMostCompileErrorBoxes = 10;
    static inline const QString kMoreCompileErrorsSummary = QStringLiteral(
        "These patterns did not compile either; their searches find nothing until they are mended:");
    static inline const QString kUnknownRecordsSummary = QStringLiteral(
        "This analysis holds records this version does not know. They are marked in the tree and do "
        "nothing in a run. Unknown actions are saved back as they were read; saving asks before it "
        "drops an unknown element:");
    // A hostile file can hold a million; the dialog lists this many and counts the rest.
    static constexpr qsizetype kMostUnknownRecordsListed = 200;
    static inline const QString kMoreUnknownRecords = QStringLiteral("... and %1 more");
    static inline const QString kDropUnreadQuestion = QStringLiteral(
        "This analysis holds elements of its file that this version does not know and cannot save. "
        "Save it without them?");
    static inline const QString kDropUnreadAction = QStringLiteral("Save Without Them");
    static inline const QString kDropUnreadCancel = QStringLiteral("Cancel");
    static inline const QString kLoadFilter = QStringLiteral("XML files (*.xml);;All files (*)");
    static inline const QString kSaveChangesQuestion =
        QStringLiteral("Save changes to the analysis before closing?");
    static inline const QString kSaveBeforeLoadQuestion =
        QStringLiteral("Save changes to the analysis before loading another?");
    static inline const QString kSaveChangesExplanation =
        QStringLiteral("The searches, mappings, variables or macros changed since the analysis was last "
                       "loaded or saved. Without saving, the changes are lost.");
    static inline const QString kSaveCaption = QStringLiteral("Save");
    static inline const QString kDontSaveCaption = QStringLiteral("Don't Save");
    static inline const QString kCancelCaption = QStringLiteral("Cancel");

    explicit RegexWindowFast(QWidget* parent = nullptr);
    ~RegexWindowFast() override;

    // Installs the analysis window as the one the main window opens for "New Regex Analysis" and
    // "--rgx=".
    static void installInMainWindow();
    // Has a pattern that does not compile told in the "Uh-oh!" box, also when a run compiles it on
    // its worker, which waits for the Ok (Apply and loading tell theirs in their own way). The
    // program's start calls it. Returns the reporter it replaces.
    static RegexDescriptor::CompileErrorReporter installCompileErrorBox();
    // What the main window does to open one: the window, its buffer, the analysis file when the
    // path is not empty, then shown.
    static RegexWindowFast* openOn(mainWindow& owner, const QString& path);

    // Child windows that later parts of the program bring; without one the menu item is disabled.
    using ChildWindowFactory = std::function<QWidget*(RegexWindowFast&)>;
    static ChildWindowFactory macroEditorWindowFactory;
    static ChildWindowFactory reportEditorWindowFactory;
    // Shows the font dialog on the record; true when the user chose OK (only then is it filled).
    static std::function<bool(RegexWindowFast&, FormatDesc&)> fontDialog;

    // Panes.
    RAWEastContainerFast* EastContainerInst() const { return mEast; }
    RAWWestContainer* WestContainerInst() const { return mWest; }
    Xojo_Splitter* regexWindowSplitterInst() const { return mSplitter; }
    RAWMainMenuBar* menuBarOfWindow() const { return mMenuBar; }

    // Hand-over from the main window.
    void setDynamicBuffer(const std::shared_ptr<DynamicBuffer>& buffer) { fileBuffer = buffer; }
    void setRegexXmlFileName(const QString& path) { regexXmlFileName = path; }
    // Stores the kill flag and passes it to the buffer; NilObjectException without a buffer.
    void setKillSearch(qint64 value);

    // The analysis tree editor.
    void addToHierarchyTreeView();
    void applySearchToHierarchyTreeView();
    void delFromHierarchyTreeView();
    void cmdTreeSelectionChanged();
    void focusRegexSearchTextArea();
    void viewErrorsForSelectedNode();
    void clearActionHistory();
    void storeActionTreeHistory();
    void undoActionTreeHistory();
    // The mapping editor's commit hook: the mapping tree changed (by Undo: undone), so the Apply
    // button shows pending, without comparing anything, and the history gets the new state (not
    // after Undo).
    void mappingTreeChanged(bool undone);
    // Whether the editing panes edit a search: a node is selected, and it is not "Root File" (its
    // text in any letter case).
    bool editsASearch() const;
    // The rule of the edit fields: the Apply button shows pending when the summary, the pattern or
    // the replacement differs from the selected search, letter case ignored (on a node without a
    // search, when one holds any text), and applied otherwise. Leaves the button as it is unless
    // the panes edit a search.
    void refreshApplyState();
    // The Apply button shows pending, whatever the fields hold.
    void markApplyPending();
    // Whether Apply would change the selected search, texts compared exactly, the search type and
    // the mapping tree included; false unless the panes edit a search. Not what the button shows:
    // a run keeps what the panes hold while this is true.
    bool editsPending() const;
    // Runs the selected node and everything below it on a worker behind the modal progress window,
    // then shows the outcome: colours, results, the panes and the Data Table window.
    void runCmdForSelectedNode();
    // The run going on, none when there is none: the window's closing stops it.
    void setActiveRun(AnalysisRun* run) { mActiveRun = run; }
    // After a run, in this order, with the run's search's own results: the system commands (whose
    // output lines take the results' place), the table windows and the reports of the mapping tree
    // shown. Each reports its own problems; only the reports throw, for a report action that cannot
    // be read or a report that cannot be filled (PostRunOutputs::generateReports).
    void generateSystemCmds(SearchResults& results);
    void generateTables(SearchResults& results);
    void generateReports(SearchResults& results, bool onlyAuto);
    // What the table windows, the report editor and the post-run passes see of the window.
    AnalysisOutputsHost& outputsHost() const { return *mOutputsHost; }
    // Shows a list of result lines in the results pane; none empties it and keeps the count label.
    void populateResultsListBox(const ResultLines& lines);
    DynamicResultsViewer* getSearchResultsListBox() const;

    // The conversions of the mapping tree and of the analysis tree.
    ActionTreeNode::Ptr generateActionTreeFromTreeView();
    ActionTreeNode::Ptr populateMappingActionTree(const TreeViewNode& item);
    TreeViewNode* generateTreeViewTreeFromActionTree(const ActionTreeNode& root);
    TreeViewNode* populateMappingTreeViewTree(const ActionTreeNode& node);
    void setRegexSearchActionText(const ActionTreeNode::Ptr& root);
    std::shared_ptr<RegexTreeNode> generateRegexTreeFromTreeView() const;
    // Shows a loaded tree; throws (leaving the tree as it was) when the records cannot be rebuilt.
    void generateTreeViewFromRegexTree(const RegexTreeNode* root);
    std::shared_ptr<RegexTreeNode> populateRegexTree(const TreeViewNode& item) const;
    std::shared_ptr<MyTreeViewNode> populateTreeViewFromRegexTree(const RegexTreeNode& record);
    std::shared_ptr<SimpleActionNode> populateSimpleActionTree(const ActionTreeNode& node) const;
    ActionTreeNode::Ptr populateActionDetailsFromSimpleActions(const SimpleActionNode& record) const;

    // Editing-pane access.
    RegexCmdTreeView* getRegexCmdTree() const;
    DesktopTreeView* getRegexSearchActionText() const;
    QString getRegexSearchDetailsText() const;
    QString getRegexReplaceDetailsText() const;
    QString getRegexSearchSummaryText() const;
    RegexDescriptor::SearchTypeE getRegexSearchType() const;
    void setRegexSearchDetailsText(const QString& text);
    void setRegexReplaceDetailsText(const QString& text);
    void setRegexSearchSummaryText(const QString& text);

    // Saved analyses.
    bool _FileSaveSearch_Action();
    bool _FileLoadSearch_Action();
    // Reads the file into fresh objects and swaps them in only when all of it read cleanly; a
    // failure is shown as "error: " and its reason and leaves the window as it was.
    void loadXmlSearchFile(const QString& path);
    // Writes the whole analysis to the file, or nothing; a failure is shown in the error dialog.
    // When the analysis still holds elements of its file that cannot be written back, the user is
    // asked first and may keep them by not saving. Returns whether it was written.
    bool saveXmlSearchFile(const QString& path);
    // The elements of loaded files the analysis still holds and cannot save, each saying where.
    QStringList unreadElementsHeld() const;
    // Whether the analysis tree, the mappings, the variables or the macros differ from what was
    // last loaded or saved (from the empty analysis of a new window): the records a save would
    // write now are compared with those it wrote then, before any text is made of them.
    bool hasUnsavedChanges() const;
    // Closing with unsaved changes brings the window to the front and asks whether to save them
    // first; Save goes through the save dialog, as Save Search does. Cancel, in the question or in
    // the dialog, or a save that fails, keeps the window open.
    bool settleUnsavedWork() override;
    void unsettleUnsavedWork() override { mCloseSettled = false; }

    // Menu commands and child windows.
    void AddMenuHandlers();
    bool _FileQuit_Action();
    bool _FontMenuItem_Action();
    bool _ReportEditor_Action();
    bool _VariablesMacroEditor_Action(qint64 index);
    bool _VariableTableMenuItem_Action();
    void closeActionTableWin(const QString& title);
    void closeMacroEditorWindow() { openMacroEditorWindow = nullptr; }
    void closeReportEditorWindow() { openReportEditorWindow = nullptr; }
    void closeVariableTableWin() override { openVarTableWindow = nullptr; }
    // Removes the variables of those names that mapping actions made (the others stay), then
    // refills an open Data Table window.
    void deleteMappingVariables(const QStringList& names);
    void registerCommandHandler(const ActionTreeNode::Ptr& handler);

    // Results viewer settings.
    void scrollDownOne();
    void scrollUpOne();
    void setColor(const Color& fore, const Color& back);
    void setFont(const QString& name, qint64 size);

    // Window events.
    void Event_Opening();
    void Event_Closing();
    // Whether the window has closed (it may still exist while a run it started ends).
    bool isClosed() const { return mClosed; }
    void Event_Resized();
    void regexWindowSplitterInst_SplitterMoved();

    ActionTreeNode::List actionTreeHistory;
    ActionTreeNode::List commandHandlers;
    std::shared_ptr<DynamicBuffer> fileBuffer;
    std::atomic<qint64> killSearch{0};
    std::shared_ptr<MacroTable> macroTable;
    QPointer<mainWindow> mainFileWindow;
    qint64 maxActionTreeHistory = kMaxActionTreeHistory;
    QHash<QString, QPointer<QWidget>> openActionTableWindows;
    QPointer<QWidget> openMacroEditorWindow;
    QPointer<QWidget> openReportEditorWindow;
    QPointer<DataTableWindow> openVarTableWindow;
    QString regexXmlFileName;
    std::shared_ptr<VariableTable> varTable;

signals:
    // A loaded analysis has put its macros into macroTable; an open macro editor shows them.
    void macroTableLoaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void createControls();
    // Shows the child window held in slot, or makes it with factory; false when there is none.
    bool showChildWindow(QPointer<QWidget>& slot, const ChildWindowFactory& factory);
    void showEditingControls(bool visible);
    // The end of a selection's filling of the fields: their change handlers have the last word.
    void fieldsFilled();
    void followHierarchyScrollRange();
    // The first text of the search being applied that XML cannot carry, described; empty when none.
    QString unsavableTextOfEditedSearch() const;
    void swapInLoadedAnalysis(LoadedAnalysis& loaded);
    // What a load tells the user once the analysis is in place: a box for each pattern that did not
    // compile, in tree order, then the unknown records in the error dialog.
    void reportLoadProblems(const QStringList& compileErrors, const QStringList& unknownRecords);
    // The records a save writes now.
    RegexWindowState stateToSave() const;
    // With unsaved changes, asks the question with Save, Don't Save and Cancel; true when the work
    // may be let go (saved, or not wanted).
    bool offerToSaveChanges(const QString& question);
    // Shows the window in front of the others, restored when it was minimised.
    void bringToFront();
    // Keeps the records as what was last loaded or saved, apart from the live ones.
    void rememberSaved(RegexWindowState state);
    ActionTreeNode::Ptr convertMappingItem(const ViewNode& item) const;
    // The mapping tree as shown, in its saved form, converted without a word to the user.
    std::shared_ptr<SimpleActionNode> shownMappingRecord() const;
    static void reportUnknownMappingItem(const QString& text);

    RAWMainMenuBar* mMenuBar = nullptr;
    RAWEastContainerFast* mEast = nullptr;
    RAWWestContainer* mWest = nullptr;
    Xojo_Splitter* mSplitter = nullptr;
    std::unique_ptr<AnalysisRunHost> mRunHost;
    std::unique_ptr<AnalysisOutputsHost> mOutputsHost;
    bool mClosed = false;
    AnalysisRun* mActiveRun = nullptr;
    // Unread elements of loaded files outside the analysis tree: of the file and its variables, and,
    // with the name of its macro, of each macro (held while the window has a macro of that name).
    QStringList mUnreadElementsOfFile;
    QList<std::pair<QString, QString>> mUnreadElementsOfMacros;
    // What was last loaded or saved.
    std::shared_ptr<const RegexWindowState> mSavedState;
    // The user has answered for this close (or there was nothing to ask), so it goes on.
    bool mCloseSettled = false;
};
