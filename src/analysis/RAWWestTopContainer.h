#pragma once

#include <QPointer>
#include <QWidget>

class DesktopBevelButton;
class QLabel;
class QMenu;
class QScrollBar;
class RegexCmdTreeView;
class RegexWindowFast;
class RAWWestContainer;

// The "Regex Hierarchy" pane: the analysis tree with its fixed nodes, the Apply button whose
// colour tells whether edits wait, the button that maximises the pane over the editing panes, a
// hidden scroll bar that follows the tree, and the regex designer button.
class RAWWestTopContainer : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{386, 200};
    static inline const QString kCaption = QStringLiteral("Regex Hierarchy");
    // The font of the tree and of the Apply and maximise buttons.
    static inline const QString kFontName = QStringLiteral("Consolas");
    static inline const QString kMaximizeTooltip = QStringLiteral("Maximize the regex hierarchy pane.");
    static inline const QString kDesignerTooltip = QStringLiteral("Regex Designer");
    static inline const QString kApplyCaption = QStringLiteral("Apply");
    static inline const QString kRunItem = QStringLiteral("Run");
    static inline const QString kAddItem = QStringLiteral("Add");
    static inline const QString kDeleteItem = QStringLiteral("Delete");

    explicit RAWWestTopContainer(QWidget* parent = nullptr);

    RegexCmdTreeView* RegexCmdTree() const { return mTree; }
    QLabel* Label1() const { return mLabel; }
    DesktopBevelButton* ApplyButton() const { return mApply; }
    DesktopBevelButton* regexSearchTreeMaxButton() const { return mMaximize; }
    QScrollBar* regexHierVScrollbar() const { return mScrollBar; }
    DesktopBevelButton* regexDesignerButton() const { return mDesigner; }

    // The pane's handlers, callable directly.
    void RegexCmdTree_Opening();
    void RegexCmdTree_SelectionChanged();
    bool RegexCmdTree_ConstructContextualMenu(QMenu* menu);
    bool RegexCmdTree_ContextualMenuItemSelected(QAction* item);
    void ApplyButton_Pressed();
    void ApplyButton_Opening();
    void regexSearchTreeMaxButton_Pressed();
    void regexHierVScrollbar_ValueChanged();
    void regexDesignerButton_Pressed();
    // Shows the Apply button applied (green, no caption) or pending (red, "Apply").
    void setApplyPending(bool pending);
    bool applyPending() const { return mApplyPending; }
    // The window's resize handling while the pane is maximised: keeps the height to restore in
    // step with the column's height.
    void followColumnHeight(double columnHeight);
    // Closes the designer window held, if any, and forgets it.
    void Closing();

    // Shows the regex designer, when this build has one; set by start-up.
    static std::function<void()> regexDesignerHook;

    double originalWindowHeight = 0;
    QPointer<QWidget> regexDesigner;
    double westTopContainerDefaultHeight = 0;
    bool westTopContainerExpanded = false;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RAWWestContainer* column() const;
    RegexWindowFast* window() const;
    void followTree();

    RegexCmdTreeView* mTree;
    QLabel* mLabel;
    DesktopBevelButton* mApply;
    DesktopBevelButton* mMaximize;
    QScrollBar* mScrollBar;
    DesktopBevelButton* mDesigner;
    bool mApplyPending = false;
};
