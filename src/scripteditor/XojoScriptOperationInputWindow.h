#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

class OperationDescriptor;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class ScintillaControlMBS;
class ScintillaMarginMBS;
class XojoScriptMenuBar;
struct DragItem;

// The dialog of a script action: its name and its XojoScript source, in a code editor that
// colours and folds the language, indents new lines like the line above and completes keywords.
// It edits the record it is given in place, and only on OK: the name goes to amount, the source
// to inputBase, nothing else is touched. Cancel and the close box leave the record as it was.
//
// Callers (the mapping tree and the macro tree) use editScriptAction, or the steps it takes:
// construct on the record, ShowModal, then read valid.
class XojoScriptOperationInputWindow : public QMainWindow
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Xojo Script Operation Arguments");
    static inline const QString kHelpTitle = QStringLiteral("Deze Didazi Ravovi Ruza");
    // The help page: a file of this name in the application's resources folder, read each time
    // the help is asked for.
    static inline const QString kHelpPage = QStringLiteral("scriptActionHelp.html");
    static inline const QString kStatusText = QStringLiteral("Operation complete");
    static constexpr int kDesignWidth = 851;
    static constexpr int kDesignHeight = 707;
    // The bookmark marker, toggled by clicks in the bookmark margin.
    static constexpr int kBookmarkMarker = 1;
    static constexpr int kBookmarkMargin = 1;

    // Opens the dialog modally on a script node's record and answers whether OK was pressed. Then
    // the record holds the new name and source, and nodeText the node's new text
    // "script(" + name + ")"; otherwise neither the record nor nodeText has changed. A missing
    // record opens an empty dialog that changes nothing.
    static bool editScriptAction(const std::shared_ptr<OperationDescriptor>& record, QString& nodeText);
    // The text of a script action's tree node.
    static QString scriptNodeText(const OperationDescriptor& record);

    // Keeps the record (the caller's own object, not a copy), then builds and opens the window.
    explicit XojoScriptOperationInputWindow(std::shared_ptr<OperationDescriptor> record,
                                            QWidget* parent = nullptr);
    ~XojoScriptOperationInputWindow() override;

    // Shows the dialog modally (through the modal service); returns once it has closed.
    void ShowModal();

    QStringList AutoCompleteWords;
    std::shared_ptr<OperationDescriptor> operationDesc;
    bool valid = false;

    virtual void Layout();
    virtual void CreateControls();
    virtual void _CreateControls0();

    QPushButton* okButton() const;
    QPushButton* cancelButton() const;
    QLabel* Label1() const;
    QLineEdit* xojoScriptNameTextField() const;
    QLabel* Label2() const;
    ScintillaControlMBS* ScintillaControl() const;

    virtual void okButton_Pressed(QPushButton* button);
    virtual void cancelButton_Pressed(QPushButton* button);

    virtual void ScintillaControl_Open(ScintillaControlMBS* control);
    virtual void ScintillaControl_AutoCompleteCancelled(ScintillaControlMBS* control);
    virtual void ScintillaControl_AutoCompleteCharacterDeleted(ScintillaControlMBS* control);
    virtual void ScintillaControl_AutoCompleteSelection(ScintillaControlMBS* control, qint64 position,
                                                        qint64 ch, const QString& text, qint64 method);
    virtual void ScintillaControl_AutoCompleteSelectionChange(ScintillaControlMBS* control, qint64 id,
                                                              const QString& text, qint64 position);
    virtual void ScintillaControl_CallTipClick(ScintillaControlMBS* control, qint64 direction);
    virtual void ScintillaControl_CharacterAdded(ScintillaControlMBS* control, qint64 ch, qint64 source);
    virtual void ScintillaControl_Close(ScintillaControlMBS* control);
    virtual void ScintillaControl_DoubleClick(ScintillaControlMBS* control, qint64 position, qint64 line,
                                              qint64 modifiers);
    virtual bool ScintillaControl_DragEnter(ScintillaControlMBS* control, DragItem* item, qint64 action);
    virtual void ScintillaControl_DragExit(ScintillaControlMBS* control, DragItem* item, qint64 action);
    virtual bool ScintillaControl_DragOver(ScintillaControlMBS* control, qint64 x, qint64 y, DragItem* item,
                                           qint64 action);
    virtual void ScintillaControl_DropObject(ScintillaControlMBS* control, DragItem* item, qint64 action);
    virtual void ScintillaControl_DWellEnd(ScintillaControlMBS* control, qint64 position, qint64 x, qint64 y);
    virtual void ScintillaControl_DWellStart(ScintillaControlMBS* control, qint64 position, qint64 x,
                                             qint64 y);
    virtual void ScintillaControl_FocusIn(ScintillaControlMBS* control);
    virtual void ScintillaControl_FocusOut(ScintillaControlMBS* control);
    virtual void ScintillaControl_HotSpotClick(ScintillaControlMBS* control, qint64 position,
                                               qint64 modifiers);
    virtual void ScintillaControl_HotSpotDoubleCLick(ScintillaControlMBS* control, qint64 position,
                                                     qint64 modifiers);
    virtual void ScintillaControl_HotspotReleaseClick(ScintillaControlMBS* control, qint64 position,
                                                      qint64 modifiers);
    virtual void ScintillaControl_IndicatorClick(ScintillaControlMBS* control, qint64 position,
                                                 qint64 modifiers);
    virtual void ScintillaControl_IndicatorRelease(ScintillaControlMBS* control, qint64 position,
                                                   qint64 modifiers);
    virtual void ScintillaControl_Key(ScintillaControlMBS* control, qint64 key, qint64 modifiers);
    virtual void ScintillaControl_MacroRecord(ScintillaControlMBS* control, qint64 message, qint64 wParam,
                                              qint64 lParam);
    virtual void ScintillaControl_MarginClick(ScintillaControlMBS* control, qint64 position, qint64 modifiers,
                                              ScintillaMarginMBS* margin);
    virtual void ScintillaControl_MarginRightClick(ScintillaControlMBS* control, qint64 position,
                                                   qint64 modifiers, ScintillaMarginMBS* margin);
    virtual void ScintillaControl_Modified(ScintillaControlMBS* control, qint64 position, qint64 type,
                                           const QString& text, qint64 length, qint64 linesAdded, qint64 line,
                                           qint64 foldLevelNow, qint64 foldLevelPrev, qint64 token,
                                           qint64 annotationLinesAdded);
    virtual void ScintillaControl_ModifyAttemptReadOnly(ScintillaControlMBS* control);
    virtual void ScintillaControl_MouseEnter(ScintillaControlMBS* control);
    virtual void ScintillaControl_MouseExit(ScintillaControlMBS* control);
    virtual void ScintillaControl_MouseMove(ScintillaControlMBS* control, qint64 x, qint64 y);
    virtual bool ScintillaControl_MouseWheel(ScintillaControlMBS* control, qint64 x, qint64 y, qint64 deltaX,
                                             qint64 deltaY);
    virtual void ScintillaControl_NeedsShown(ScintillaControlMBS* control, qint64 position, qint64 length);
    virtual void ScintillaControl_Painted(ScintillaControlMBS* control);
    virtual void ScintillaControl_SavePointLeft(ScintillaControlMBS* control);
    virtual void ScintillaControl_SavePointReached(ScintillaControlMBS* control);
    virtual void ScintillaControl_ScaleFactorChanged(ScintillaControlMBS* control, double factor);
    virtual void ScintillaControl_StyleNeeded(ScintillaControlMBS* control, qint64 position);
    virtual void ScintillaControl_UpdateUI(ScintillaControlMBS* control, qint64 updated);
    virtual void ScintillaControl_URIDropped(ScintillaControlMBS* control, const QString& uri);
    virtual void ScintillaControl_UserListSelection(ScintillaControlMBS* control, qint64 id, qint64 ch,
                                                    const QString& text, qint64 method, qint64 position);
    virtual void ScintillaControl_Zoom(ScintillaControlMBS* control);
    virtual void ScintillaControl_FolderToggled(ScintillaControlMBS* control, qint64 line, qint64 position,
                                                ScintillaMarginMBS* margin);
    virtual void ScintillaControl_SelectionChanged(ScintillaControlMBS* control, qint64 position);
    virtual void ScintillaControl_TextChanged(ScintillaControlMBS* control, qint64 position, qint64 type,
                                              const QString& text, qint64 length, qint64 linesAdded,
                                              qint64 line);
    virtual void ScintillaControl_AutoCompleteCompleted(ScintillaControlMBS* control, qint64 position,
                                                        qint64 ch, const QString& text, qint64 method);

    QAction* HelpMenu(qint64 index) const;
    QAction* HelpScriptHelp() const;
    QAction* EditMenu() const;
    QAction* EditSelectAll() const;
    QAction* EditSeparator2() const;
    QAction* EditClear() const;
    QAction* EditPaste() const;
    QAction* EditCopy() const;
    QAction* EditCut() const;
    QAction* EditSeparator1() const;
    QAction* EditUndo() const;
    // The shared menu bar the window shows; nullptr before the window was laid out.
    XojoScriptMenuBar* MenuBar() const { return mMenuBar; }
    virtual void AddMenuHandlers(QObject* handlers);

    virtual void Event_MouseEnter();
    virtual void Event_MouseExit();
    virtual void Event_MouseMove(qint64 x, qint64 y);
    virtual bool Event_MouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY);
    virtual void Event_Opening();

    virtual bool _HelpScriptHelp_Action();

    virtual void AddWordsForAutoComplete(const QString& words);
    virtual void AutoCompleteCancelled();
    virtual void AutoCompleteCharacterDeleted();
    virtual void AutoCompleteCompleted(qint64 position, qint64 ch, const QString& text, qint64 method);
    virtual void AutoCompleteSelection(qint64 position, qint64 ch, const QString& text, qint64 method);

    virtual void populateOpDesc();
    virtual void SetupXojo();
    virtual void StartAutoComplete();
    virtual void Zoom();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void attachEditorEvents(ScintillaControlMBS* editor);
    // A name or script holding a character that a saved analysis cannot store is refused, with a
    // message, and the character selected: the node would take it, and no save would succeed.
    bool refusedUnsavableText();
    QAction* menuItem(const QString& name) const;

    XojoScriptMenuBar* mMenuBar = nullptr;
    QWidget* mContent = nullptr;
    QPointer<QPushButton> mOkButton;
    QPointer<QPushButton> mCancelButton;
    QPointer<QLabel> mLabel1;
    QPointer<QLineEdit> mNameField;
    QPointer<QLabel> mLabel2;
    QPointer<ScintillaControlMBS> mEditor;
};
