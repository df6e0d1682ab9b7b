#pragma once

#include "platform/widgets/DesktopTextArea.h"

#include <QPointer>
#include <QWidget>

class CheatSheetWindow;
class ExampleTextArea;
class QLabel;
class QPushButton;
class QScrollBar;
class RAWWestTopContainer;
class RegexResultTextAreaCanvas;

// The regex designer: a pattern tried live against example text. Every edit of either text
// evaluates the pattern again and draws its first match with coloured, labelled capture groups;
// the error line says why a pattern fails. There is one designer in the application.
class RegexDesignerWindow : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Regex Designer");
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 529;

    // The open designer, built and shown when there is none; never nullptr.
    static RegexDesignerWindow* instance();
    // The open designer or nullptr, without building one.
    static RegexDesignerWindow* existingInstance();
    // Has the designer button of every analysis window's hierarchy pane show the one designer.
    static void installInAnalysisWindows();

    // A designer tied to a hierarchy pane. The application's designer belongs to no pane; this
    // one keeps the pane only as a note and never uses it.
    explicit RegexDesignerWindow(RAWWestTopContainer* pane);
    RAWWestTopContainer* parentPane() const;
    // A cheat sheet never outlives its designer.
    ~RegexDesignerWindow() override;

    DesktopTextArea* inputTextArea() const { return mInputTextArea; }
    ExampleTextArea* exampleTextArea() const { return mExampleTextArea; }
    QLabel* Label1() const { return mLabel1; }
    QLabel* Label2() const { return mLabel2; }
    QLabel* Label3() const { return mLabel3; }
    QLabel* compErrorLabel() const { return mCompErrorLabel; }
    RegexResultTextAreaCanvas* RegexResultTextAreaCanvas1() const { return mCanvas; }
    QScrollBar* RegexResultCanvasScrollbar() const { return mScrollBar; }
    QPushButton* cheatSheetButton() const { return mCheatSheetButton; }

    // The cheat sheet this designer opened, while it is open.
    CheatSheetWindow* cheatSheetWindow() const;

    void inputTextArea_TextChanged();
    void exampleTextArea_TextChanged();
    void inputTextArea_Opening(DesktopTextArea* area);
    void exampleTextArea_Opening(ExampleTextArea* area);
    void RegexResultCanvasScrollbar_ValueChanged(QScrollBar* scrollBar);
    // Brings back the open cheat sheet, or opens one for this designer.
    void cheatSheetButton_Pressed();
    // Closes the cheat sheet and the example area's suggestions popup.
    void Event_Closing();
    void Event_Resizing();
    // Forgets the cheat sheet; it calls this as it closes.
    void destroyCheatSheetWindow();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    // "Cheat Sheet" is the default button: Return where the focused control takes none presses it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    RegexDesignerWindow();

    void createControls();
    void evaluate();
    void applyCaptionColours();

    DesktopTextArea* mInputTextArea = nullptr;
    ExampleTextArea* mExampleTextArea = nullptr;
    QLabel* mLabel1 = nullptr;
    QLabel* mLabel2 = nullptr;
    QLabel* mLabel3 = nullptr;
    QLabel* mCompErrorLabel = nullptr;
    RegexResultTextAreaCanvas* mCanvas = nullptr;
    QScrollBar* mScrollBar = nullptr;
    QPushButton* mCheatSheetButton = nullptr;

    QPointer<CheatSheetWindow> mCheatSheetWindow;
    QPointer<RAWWestTopContainer> mParentPane;
    bool mEvaluating = false;

    static QPointer<RegexDesignerWindow> sInstance;
};
