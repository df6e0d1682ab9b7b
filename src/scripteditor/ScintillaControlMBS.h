#pragma once

#include "platform/Color.h"
#include "platform/widgets/DragItem.h"
#include "scripteditor/ScintillaEvent.h"

#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <Qsci/qsciscintilla.h>
#include <array>
#include <memory>

class QLabel;
class QMimeData;
class XojoLexer;
class ScintillaControlMBS;

// One margin of the code editor, as the margin events hand it on: it knows its number and
// reads and sets that margin's settings.
class ScintillaMarginMBS
{
public:
    ScintillaMarginMBS(ScintillaControlMBS* control, int number) : mControl(control), mNumber(number) {}

    qint64 Margin() const { return mNumber; }

    int Type() const;
    void setType(int type);
    int Width() const;
    void setWidth(int pixels);
    quint32 Mask() const;
    void setMask(quint32 mask);
    bool Sensitive() const;
    void setSensitive(bool sensitive);

private:
    ScintillaControlMBS* mControl;
    int mNumber;
};


// The code editor control: a Scintilla editor with the operations the script editor needs, the
// events it raises (each to one attached handler), and an information bar under the text.
//
// Positions, columns and lengths are the editor's own: bytes of its UTF-8 text, lines from 0.
// Only Text()/AddText()/ReplaceSelection() take or give decoded text; the script locations of
// compiler errors (lines and columns of characters, from 1) convert through their own two calls,
// so byte and character counts never meet.
class ScintillaControlMBS : public QsciScintilla
{
    Q_OBJECT
public:
    static constexpr int kMarginCount = 5;
    // The height of the information bar below the text, in pixels.
    static constexpr int kInfoBarHeight = 20;

    explicit ScintillaControlMBS(QWidget* parent = nullptr);
    ~ScintillaControlMBS() override;

    bool HasBorder() const { return mHasBorder; }
    void setHasBorder(bool border);
    bool ShowInfoBar() const { return mShowInfoBar; }
    void setShowInfoBar(bool show);
    QString StatusText() const { return mStatusText; }
    void setStatusText(const QString& text);
    // What the information bar shows: the status text and the caret's line and character, counted
    // as compiler errors count them ("Line: 2, Char: 9").
    QString InfoBarText() const;
    QLabel* infoBar() const { return mInfoBar; }

    // The whole text, decoded (bytes that are not UTF-8 read as replacement characters).
    QString Text() const;
    QByteArray Bytes() const;
    qint64 Length() const;
    // Inserts text at the caret, which then stands after it.
    void AddText(const QString& text);
    void AddBytes(const QByteArray& bytes);

    qint64 Position() const;
    void setPosition(qint64 position);
    qint64 LineCount() const;
    qint64 LineFromPosition(qint64 position) const;
    qint64 LineStart(qint64 line) const;
    // The position after the line's last character, before its line end.
    qint64 LineEndPosition(qint64 line) const;
    // The line's length in bytes, its line end included.
    qint64 LineLength(qint64 line) const;
    // The line's bytes, its line end included.
    QByteArray Line(qint64 line) const;
    QByteArray CurrentLine() const;
    qint64 SelectionStart() const;
    qint64 SelectionEnd() const;
    void setSelectionRange(qint64 anchor, qint64 caret);
    void ReplaceSelection(const QString& text);
    void ReplaceSelectionBytes(const QByteArray& bytes);
    // The bytes that make up words, as the editor classifies them.
    QByteArray WordChars() const;

    // A compiler error's place (line and column from 1, the column counting characters of the
    // decoded line) as a position of this editor; places past a line's or the text's end clamp.
    qint64 PositionFromScriptLocation(qint64 line, qint64 column) const;
    void ScriptLocationFromPosition(qint64 position, qint64& line, qint64& column) const;
    // Puts the caret at a compiler error's place and scrolls it into view.
    void GotoScriptLocation(qint64 line, qint64 column);

    // Chooses one of our own lexers by name; only "xojo" exists. Throws InvalidArgumentException
    // for any other name.
    void SetLexerLanguage(const QString& name);
    XojoLexer* xojoLexer() const { return mLexer; }
    void SetKeyWords(int set, const QString& words);
    QString KeyWords(int set) const;
    void SetProperty(const QString& name, const QString& value);
    QString GetProperty(const QString& name) const;

    void StyleSetFont(int style, const QString& font);
    QString StyleGetFont(int style) const;
    void StyleSetSize(int style, int points);
    int StyleGetSize(int style) const;
    void StyleSetFore(int style, Color color);
    Color StyleGetFore(int style) const;
    void StyleSetBack(int style, Color color);
    Color StyleGetBack(int style) const;
    void StyleSetBold(int style, bool bold);
    bool StyleGetBold(int style) const;
    void StyleClearAll();
    int StyleAt(qint64 position) const;

    ScintillaMarginMBS* Margin(int number);

    void MarkerDefine(int marker, int symbol);
    int MarkerSymbol(int marker) const;
    void MarkerSetFore(int marker, Color color);
    void MarkerSetBack(int marker, Color color);
    qint64 MarkerGet(qint64 line) const;
    qint64 MarkerAdd(qint64 line, int marker);
    void MarkerDelete(qint64 line, int marker);

    void IndicatorSetFore(int indicator, Color color);
    Color IndicatorFore(int indicator) const;
    void IndicatorSetUnder(int indicator, bool under);
    bool IndicatorUnder(int indicator) const;
    void IndicatorSetStyle(int indicator, int style);
    int IndicatorStyle(int indicator) const;

    void SetSelectionBack(bool use, Color color);

    qint64 FoldLevel(qint64 line) const;
    bool FoldExpanded(qint64 line) const;
    void ToggleFold(qint64 line);

    bool AutoCompleteActive() const;
    void AutoCompleteShow(qint64 lengthEntered, const QString& items);
    void AutoCompleteCancel();
    void AutoCompleteSetIgnoreCase(bool ignore);
    bool AutoCompleteIgnoreCase() const;
    void AutoCompleteSetMaxHeight(int rows);
    int AutoCompleteMaxHeight() const;
    void AutoCompleteSetSeparator(int separator);
    int AutoCompleteSeparator() const;
    void AutoCompleteSetOrder(int order);
    int AutoCompleteOrder() const;
    // The entry the shown list has selected, "" when none is shown.
    QString AutoCompleteCurrentText() const;
    // The items and the entered length of the list shown last (kept after it closes).
    QString AutoCompleteLastItems() const { return mLastListItems; }
    qint64 AutoCompleteLastLength() const { return mLastListLength; }

    // The Edit menu's commands on this editor; each answers whether it was handled.
    bool EditUndo();
    bool EditCut();
    bool EditCopy();
    bool EditPaste();
    bool EditClear();
    bool EditSelectAll();

    ScintillaEvent<void()> Open;
    ScintillaEvent<void()> AutoCompleteCancelled;
    ScintillaEvent<void()> AutoCompleteCharacterDeleted;
    ScintillaEvent<void(qint64, qint64, const QString&, qint64)> AutoCompleteSelection;
    ScintillaEvent<void(qint64, const QString&, qint64)> AutoCompleteSelectionChange;
    ScintillaEvent<void(qint64)> CallTipClick;
    ScintillaEvent<void(qint64, qint64)> CharacterAdded;
    ScintillaEvent<void()> Close;
    ScintillaEvent<void(qint64, qint64, qint64)> DoubleClick;
    ScintillaEvent<bool(DragItem*, qint64)> DragEnter;
    ScintillaEvent<void(DragItem*, qint64)> DragExit;
    ScintillaEvent<bool(qint64, qint64, DragItem*, qint64)> DragOver;
    ScintillaEvent<void(DragItem*, qint64)> DropObject;
    ScintillaEvent<void(qint64, qint64, qint64)> DWellEnd;
    ScintillaEvent<void(qint64, qint64, qint64)> DWellStart;
    ScintillaEvent<void()> FocusIn;
    ScintillaEvent<void()> FocusOut;
    ScintillaEvent<void(qint64, qint64)> HotSpotClick;
    ScintillaEvent<void(qint64, qint64)> HotSpotDoubleCLick;
    ScintillaEvent<void(qint64, qint64)> HotspotReleaseClick;
    ScintillaEvent<void(qint64, qint64)> IndicatorClick;
    ScintillaEvent<void(qint64, qint64)> IndicatorRelease;
    ScintillaEvent<void(qint64, qint64)> Key;
    ScintillaEvent<void(qint64, qint64, qint64)> MacroRecord;
    ScintillaEvent<void(qint64, qint64, ScintillaMarginMBS*)> MarginClick;
    ScintillaEvent<void(qint64, qint64, ScintillaMarginMBS*)> MarginRightClick;
    ScintillaEvent<void(qint64, qint64, const QString&, qint64, qint64, qint64, qint64, qint64, qint64,
                        qint64)>
        Modified;
    ScintillaEvent<void()> ModifyAttemptReadOnly;
    ScintillaEvent<void()> MouseEnter;
    ScintillaEvent<void()> MouseExit;
    ScintillaEvent<void(qint64, qint64)> MouseMove;
    ScintillaEvent<bool(qint64, qint64, qint64, qint64)> MouseWheel;
    ScintillaEvent<void(qint64, qint64)> NeedsShown;
    ScintillaEvent<void()> Painted;
    ScintillaEvent<void()> SavePointLeft;
    ScintillaEvent<void()> SavePointReached;
    ScintillaEvent<void(double)> ScaleFactorChanged;
    ScintillaEvent<void(qint64)> StyleNeeded;
    ScintillaEvent<void(qint64)> UpdateUI;
    ScintillaEvent<void(const QString&)> URIDropped;
    ScintillaEvent<void(qint64, qint64, const QString&, qint64, qint64)> UserListSelection;
    ScintillaEvent<void()> Zoom;
    ScintillaEvent<void(qint64, qint64, ScintillaMarginMBS*)> FolderToggled;
    ScintillaEvent<void(qint64)> SelectionChanged;
    ScintillaEvent<void(qint64, qint64, const QString&, qint64, qint64, qint64)> TextChanged;
    ScintillaEvent<void(qint64, qint64, const QString&, qint64)> AutoCompleteCompleted;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void connectNotifications();
    void handleMarginClick(int position, int modifiers, int margin);
    void placeInfoBar();
    void selectFirstListMatch();
    QByteArray listWord() const;
    QByteArray selectedBytes() const;
    void updateInfoBar();
    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;

    XojoLexer* mLexer = nullptr; // a child of the control
    std::array<std::unique_ptr<ScintillaMarginMBS>, kMarginCount> mMargins;
    QLabel* mInfoBar = nullptr;
    QString mStatusText;
    bool mHasBorder = true;
    bool mShowInfoBar = false;
    bool mOpened = false;
    QPointer<QWidget> mWatchedWindow;
    double mScaleFactor = 1.0;
    DragItem mDrag;
    QString mLastListItems;
    qint64 mLastListLength = 0;
};
