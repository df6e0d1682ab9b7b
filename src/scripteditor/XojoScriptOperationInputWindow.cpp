/*
 * Runs the modal dialog that edits the name and the source of one script, held in an
 * OperationDescriptor. The constructor builds the frame, the controls and the menu handler in that
 * order, and then Event_Opening() sets up the editor and copies the record's amount and inputBase
 * into the controls. OK checks both texts, sets valid and writes them back through
 * populateOpDesc(); closing the dialog in another way leaves the record as it was.
 * editScriptAction() reads valid after the modal run to tell the two outcomes apart. Of the
 * editor's events, CharacterAdded drives indentation and word completion and MarginClick toggles
 * bookmarks; the other handlers do nothing.
 */
#include "scripteditor/XojoScriptOperationInputWindow.h"

#include "app/widgets/HtmlExperiment.h"
#include "app/widgets/UnsavableText.h"
#include "app/widgets/UserErrorMessageDialog.h"
#include "model/OperationDescriptor.h"
#include "platform/Exceptions.h"
#include "platform/SpecialFolder.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/MenuHandlers.h"
#include "platform/widgets/ModalService.h"
#include "platform/widgets/WindowPlacement.h"
#include "script/ScriptKeywords.h"
#include "scripteditor/ScintillaControlMBS.h"
#include "scripteditor/Utils.h"
#include "scripteditor/XojoScriptMenuBar.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QWheelEvent>
#include <QWindow>
#include <limits>

namespace {

// Splits 0xRRGGBB into its bytes: 0x7D1012 gives red 0x7D, green 0x10 and blue 0x12. The casts
// drop the bits above each byte.
constexpr Color rgb(std::uint32_t value)
{
    return Color(std::uint8_t(value >> 16), std::uint8_t(value >> 8), std::uint8_t(value));
}

constexpr Color kBlack = rgb(0x000000);
constexpr Color kWhite = rgb(0xFFFFFF);

// The look of each style that differs from the default style.
struct StyleLook
{
    int style;
    Color fore;
    bool bold;
};
// Numbers 0 to 16 are those of XojoStyle, which the lexer writes for each byte, so a change of
// numbering there must be repeated here. SetupXojo() applies the table after the default style has
// been copied to the other styles, so an entry needs to give only its colour and weight.
constexpr StyleLook kStyleLooks[] = {
    {0, rgb(0x000000), false},  {1, rgb(0x7D1012), false},  {2, rgb(0x28C732), false},
    {4, rgb(0x3A37A5), false},  {5, rgb(0x9D33D5), false},  {6, rgb(0x333333), true},
    {7, rgb(0x595BB4), false},  {8, rgb(0x0A5FFE), true},   {9, rgb(0x671782), false},
    {10, rgb(0x000000), false}, {11, rgb(0xFF0000), false}, {12, rgb(0x00FF00), false},
    {13, rgb(0x0000FF), false}, {14, rgb(0x000000), false}, {15, rgb(0x28C732), false},
    {16, rgb(0x146319), false}, {33, rgb(0xF0F0F0), false},
};
// Scintilla fixes these two numbers: 32 is the style the others are reset from, 33 draws the line
// numbers. Lexer styles must stay clear of them.
constexpr int kDefaultStyle = 32;
constexpr int kLineNumberStyle = 33;
constexpr Color kLineNumberBack = rgb(0x808080);

// The fold markers and their box-tree shapes.
struct FoldMarker
{
    int marker;
    int symbol;
};
// Scintilla picks these marker numbers by itself from the fold levels the lexer stores; the table
// only decides how they look. The numbers lie in the range that SC_MASK_FOLDERS covers, which is
// why margin 2 shows them.
constexpr FoldMarker kFoldMarkers[] = {
    {QsciScintillaBase::SC_MARKNUM_FOLDEREND, QsciScintillaBase::SC_MARK_BOXPLUSCONNECTED},
    {QsciScintillaBase::SC_MARKNUM_FOLDEROPENMID, QsciScintillaBase::SC_MARK_BOXMINUSCONNECTED},
    {QsciScintillaBase::SC_MARKNUM_FOLDERMIDTAIL, QsciScintillaBase::SC_MARK_TCORNER},
    {QsciScintillaBase::SC_MARKNUM_FOLDERTAIL, QsciScintillaBase::SC_MARK_LCORNER},
    {QsciScintillaBase::SC_MARKNUM_FOLDERSUB, QsciScintillaBase::SC_MARK_VLINE},
    {QsciScintillaBase::SC_MARKNUM_FOLDER, QsciScintillaBase::SC_MARK_BOXPLUS},
    {QsciScintillaBase::SC_MARKNUM_FOLDEROPEN, QsciScintillaBase::SC_MARK_BOXMINUS},
};

// A control's rectangle in the coordinates of the design-sized content area, without the menu bar,
// and the edges it is locked to.
struct Placement
{
    int left;
    int top;
    int width;
    int height;
    AnchorLayout::Locks locks;
};
constexpr AnchorLayout::Locks kLeftBottom =
    AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockBottom);
constexpr AnchorLayout::Locks kLeftTopRight =
    AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight);
// The rectangles share their margins, so moving one usually means moving its neighbours. The name
// field ends at 156 + 675 = 831 and the editor at 20 + 811 = 831; the editor's bottom is 78 + 585
// = 663, which leaves 12 above the buttons at 675.
constexpr Placement kOkPlace{20, 675, 80, 22, kLeftBottom};
constexpr Placement kCancelPlace{112, 675, 80, 22, kLeftBottom};
constexpr Placement kLabel1Place{20, 22, 124, 20, AnchorLayout::kLeftTop};
constexpr Placement kNamePlace{156, 20, 675, 22, kLeftTopRight};
constexpr Placement kLabel2Place{20, 54, 157, 20, AnchorLayout::kLeftTop};
constexpr Placement kEditorPlace{20, 78, 811, 585, AnchorLayout::kAllEdges};

constexpr int kCompletionRows = 9;
// Must be the character StartAutoComplete() joins the candidates with. It cannot occur inside a
// candidate, because AddWordsForAutoComplete() splits the word lists at the same blank.
constexpr int kCompletionSeparator = ' ';
// The editor reports a line's markers as a bit mask, with bit n standing for marker n, so the
// marker number has to be shifted before it can be compared with MarkerGet().
constexpr qint64 kBookmarkMask = qint64(1) << XojoScriptOperationInputWindow::kBookmarkMarker;

const QString kLabel1Text = QStringLiteral("Xojo Script Name");
const QString kLabel2Text = QStringLiteral("Script Code");
const QString kOkCaption = QStringLiteral("OK");
const QString kCancelCaption = QStringLiteral("Cancel");

void place(AnchorLayout* layout, QWidget* widget, const Placement& at)
{
    layout->place(widget, at.left, at.top, at.width, at.height, at.locks);
}

// Sets both text roles, since a label draws with WindowText and a line edit with Text. With a null
// background the Base colour stays as the widget has it.
void paintText(QWidget* widget, Color text, const Color* background = nullptr)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, text.toQColor());
    palette.setColor(QPalette::Text, text.toQColor());
    if (background)
        palette.setColor(QPalette::Base, background->toQColor());
    widget->setPalette(palette);
}

// Changes A to Z only. Bytes from 0x80 up pass unchanged, so the parts of a multi-byte UTF-8
// character are compared exactly.
unsigned char lowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The entry must be at least as long as the word, because its bytes are indexed without a check;
// StartAutoComplete() tests the sizes first. The word "di" matches "Dim", and an empty word would
// match any entry.
bool beginsWithIgnoringCase(const QByteArray& entry, const QByteArray& word)
{
    for (qsizetype k = 0; k < word.size(); ++k) {
        if (lowerAscii(uchar(entry[k])) != lowerAscii(uchar(word[k])))
            return false;
    }
    return true;
}

// A QPointer turns null when its widget is destroyed. Going through here turns a use after that,
// or before the control was created, into an exception that names the control instead of a null
// dereference.
template <typename Pointer> Pointer* require(const QPointer<Pointer>& control, const char* name)
{
    if (!control)
        throw NilObjectException(
            QStringLiteral("The script dialog has no control %1").arg(QLatin1String(name)));
    return control.data();
}

} // namespace

// Returns true only for an edit confirmed with OK on an existing record. In the other cases
// nodeText keeps the caller's value. A null record still opens the dialog, with empty fields.
bool XojoScriptOperationInputWindow::editScriptAction(const std::shared_ptr<OperationDescriptor>& record,
                                                      QString& nodeText)
{
    XojoScriptOperationInputWindow dialog(record);
    dialog.ShowModal();
    if (!dialog.valid || !record)
        return false;
    // OK has already written the new name into the record, so the text is made from the record and
    // not from the controls.
    nodeText = scriptNodeText(*record);
    return true;
}

// The text shown for the operation: a getAmount() of "Fit" gives "script(Fit)". An empty one gives
// "script()".
QString XojoScriptOperationInputWindow::scriptNodeText(const OperationDescriptor& record)
{
    return QStringLiteral("script(") + record.getAmount() + QStringLiteral(")");
}

// The order of the steps matters: Layout() makes the content widget that the controls are placed
// on, and Event_Opening() fills controls that must exist by then.
XojoScriptOperationInputWindow::XojoScriptOperationInputWindow(std::shared_ptr<OperationDescriptor> record,
                                                               QWidget* parent)
    : QMainWindow(parent), operationDesc(std::move(record))
{
    UIThread::check(QStringLiteral("XojoScriptOperationInputWindow"));
    setObjectName(QStringLiteral("XojoScriptOperationInputWindow"));
    Layout();
    CreateControls();
    AddMenuHandlers(this);
    Event_Opening();
}

// Left to Qt, the editor would be deleted as a child widget by a base class destructor, when this
// class's members are already gone. Deleting it here also takes it out of its parent's children,
// so it is not deleted twice.
XojoScriptOperationInputWindow::~XojoScriptOperationInputWindow()
{
    // The editor goes first, while the handlers it calls still belong to a whole dialog.
    delete mEditor.data();
}

void XojoScriptOperationInputWindow::ShowModal()
{
    ModalService::instance().showModal(this);
}

void XojoScriptOperationInputWindow::Layout()
{
    mMenuBar = XojoScriptMenuBar::instance();
    // Installed before the frame is sized, because the bar's height goes into the window's size
    // and limits below.
    QMenuBar* bar = mMenuBar->installInto(this);
    setWindowTitle(kTitle);
    WindowPlacement::setUpFrame(this, WindowPlacement::kWindowFlags,
                                QSize(kDesignWidth, kDesignHeight + bar->sizeHint().height()));
    // The limits are the content area's, as its size is; the menu bar comes on top of them.
    setMinimumSize(minimumWidth(), minimumHeight() + bar->sizeHint().height());
    setMaximumSize(maximumWidth(), maximumHeight() + bar->sizeHint().height());
    mContent = new QWidget(this);
    mContent->setObjectName(QStringLiteral("XojoScriptOperationInputWindowContent"));
    setCentralWidget(mContent);
    mContent->resize(kDesignWidth, kDesignHeight);
    // Centred last, once the window's size and limits are set.
    WindowPlacement::centerOnMainScreen(this);
}

void XojoScriptOperationInputWindow::CreateControls()
{
    _CreateControls0();
}

void XojoScriptOperationInputWindow::_CreateControls0()
{
    // The design size is the frame the Placement values are measured in, so it must change
    // together with them.
    auto* layout = new AnchorLayout(mContent, QSize(kDesignWidth, kDesignHeight));

    mOkButton = new QPushButton(kOkCaption, mContent);
    mOkButton->setObjectName(QStringLiteral("okButton"));
    // In a QMainWindow the default flag does not bring Return to this button as it would in a
    // QDialog; keyPressEvent() does that.
    mOkButton->setDefault(true);
    mOkButton->setAutoDefault(true);
    place(layout, mOkButton, kOkPlace);
    guardedConnect(mOkButton.data(), &QPushButton::clicked, this,
                   QStringLiteral("XojoScriptOperationInputWindow::okButton_Pressed"),
                   [this] { okButton_Pressed(mOkButton); });

    mCancelButton = new QPushButton(kCancelCaption, mContent);
    mCancelButton->setObjectName(QStringLiteral("cancelButton"));
    // With this flag a focused Cancel button takes Return itself. Without it the key would travel
    // up to the window, where keyPressEvent() presses OK.
    mCancelButton->setAutoDefault(true);
    place(layout, mCancelButton, kCancelPlace);
    guardedConnect(mCancelButton.data(), &QPushButton::clicked, this,
                   QStringLiteral("XojoScriptOperationInputWindow::cancelButton_Pressed"),
                   [this] { cancelButton_Pressed(mCancelButton); });

    mLabel1 = new QLabel(kLabel1Text, mContent);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    paintText(mLabel1, kBlack);
    mLabel1->setTextInteractionFlags(Qt::NoTextInteraction);
    place(layout, mLabel1, kLabel1Place);

    mNameField = new QLineEdit(mContent);
    mNameField->setObjectName(QStringLiteral("xojoScriptNameTextField"));
    // Text and background are set as a pair, so the field stays readable when the system's palette
    // is dark.
    paintText(mNameField, kBlack, &kWhite);
    mNameField->setFrame(true);
    // A line edit keeps 32767 characters unless told otherwise; the name has no limit.
    mNameField->setMaxLength(std::numeric_limits<int>::max());
    place(layout, mNameField, kNamePlace);

    mLabel2 = new QLabel(kLabel2Text, mContent);
    mLabel2->setObjectName(QStringLiteral("Label2"));
    paintText(mLabel2, kBlack);
    mLabel2->setTextInteractionFlags(Qt::NoTextInteraction);
    place(layout, mLabel2, kLabel2Place);

    mEditor = new ScintillaControlMBS(mContent);
    mEditor->setObjectName(QStringLiteral("ScintillaControl"));
    mEditor->setHasBorder(false);
    mEditor->setShowInfoBar(true);
    place(layout, mEditor, kEditorPlace);

    // The tab order of the design: name field, OK, Cancel, code editor.
    setTabOrder(mNameField, mOkButton);
    // Each call puts its second widget right behind its first, so the chain has to be built from
    // front to back.
    setTabOrder(mOkButton, mCancelButton);
    setTabOrder(mCancelButton, mEditor);

    // Attached after the other controls have been made, so a handler the editor calls can reach
    // them.
    attachEditorEvents(mEditor);
}

// Binds the editor's events to members of this dialog. The handlers run on this object, so the
// editor must not outlive it, which the destructor sees to. A new handler needs its line here,
// with a signature that fits the event.
void XojoScriptOperationInputWindow::attachEditorEvents(ScintillaControlMBS* editor)
{
    using W = XojoScriptOperationInputWindow;
    editor->Open.attach(this, &W::ScintillaControl_Open);
    editor->AutoCompleteCancelled.attach(this, &W::ScintillaControl_AutoCompleteCancelled);
    editor->AutoCompleteCharacterDeleted.attach(this, &W::ScintillaControl_AutoCompleteCharacterDeleted);
    editor->AutoCompleteSelection.attach(this, &W::ScintillaControl_AutoCompleteSelection);
    editor->AutoCompleteSelectionChange.attach(this, &W::ScintillaControl_AutoCompleteSelectionChange);
    editor->CallTipClick.attach(this, &W::ScintillaControl_CallTipClick);
    editor->CharacterAdded.attach(this, &W::ScintillaControl_CharacterAdded);
    editor->Close.attach(this, &W::ScintillaControl_Close);
    editor->DoubleClick.attach(this, &W::ScintillaControl_DoubleClick);
    editor->DragEnter.attach(this, &W::ScintillaControl_DragEnter);
    editor->DragExit.attach(this, &W::ScintillaControl_DragExit);
    editor->DragOver.attach(this, &W::ScintillaControl_DragOver);
    editor->DropObject.attach(this, &W::ScintillaControl_DropObject);
    editor->DWellEnd.attach(this, &W::ScintillaControl_DWellEnd);
    editor->DWellStart.attach(this, &W::ScintillaControl_DWellStart);
    editor->FocusIn.attach(this, &W::ScintillaControl_FocusIn);
    editor->FocusOut.attach(this, &W::ScintillaControl_FocusOut);
    editor->HotSpotClick.attach(this, &W::ScintillaControl_HotSpotClick);
    editor->HotSpotDoubleCLick.attach(this, &W::ScintillaControl_HotSpotDoubleCLick);
    editor->HotspotReleaseClick.attach(this, &W::ScintillaControl_HotspotReleaseClick);
    editor->IndicatorClick.attach(this, &W::ScintillaControl_IndicatorClick);
    editor->IndicatorRelease.attach(this, &W::ScintillaControl_IndicatorRelease);
    editor->Key.attach(this, &W::ScintillaControl_Key);
    editor->MacroRecord.attach(this, &W::ScintillaControl_MacroRecord);
    editor->MarginClick.attach(this, &W::ScintillaControl_MarginClick);
    editor->MarginRightClick.attach(this, &W::ScintillaControl_MarginRightClick);
    editor->Modified.attach(this, &W::ScintillaControl_Modified);
    editor->ModifyAttemptReadOnly.attach(this, &W::ScintillaControl_ModifyAttemptReadOnly);
    editor->MouseEnter.attach(this, &W::ScintillaControl_MouseEnter);
    editor->MouseExit.attach(this, &W::ScintillaControl_MouseExit);
    editor->MouseMove.attach(this, &W::ScintillaControl_MouseMove);
    editor->MouseWheel.attach(this, &W::ScintillaControl_MouseWheel);
    editor->NeedsShown.attach(this, &W::ScintillaControl_NeedsShown);
    editor->Painted.attach(this, &W::ScintillaControl_Painted);
    editor->SavePointLeft.attach(this, &W::ScintillaControl_SavePointLeft);
    editor->SavePointReached.attach(this, &W::ScintillaControl_SavePointReached);
    editor->ScaleFactorChanged.attach(this, &W::ScintillaControl_ScaleFactorChanged);
    editor->StyleNeeded.attach(this, &W::ScintillaControl_StyleNeeded);
    editor->UpdateUI.attach(this, &W::ScintillaControl_UpdateUI);
    editor->URIDropped.attach(this, &W::ScintillaControl_URIDropped);
    editor->UserListSelection.attach(this, &W::ScintillaControl_UserListSelection);
    editor->Zoom.attach(this, &W::ScintillaControl_Zoom);
    editor->FolderToggled.attach(this, &W::ScintillaControl_FolderToggled);
    editor->SelectionChanged.attach(this, &W::ScintillaControl_SelectionChanged);
    editor->TextChanged.attach(this, &W::ScintillaControl_TextChanged);
    editor->AutoCompleteCompleted.attach(this, &W::ScintillaControl_AutoCompleteCompleted);
}

// This accessor and those below throw when the control is gone and never return null, so callers
// use the result without testing it.
QPushButton* XojoScriptOperationInputWindow::okButton() const
{
    return require(mOkButton, "okButton");
}

QPushButton* XojoScriptOperationInputWindow::cancelButton() const
{
    return require(mCancelButton, "cancelButton");
}

QLabel* XojoScriptOperationInputWindow::Label1() const
{
    return require(mLabel1, "Label1");
}

QLineEdit* XojoScriptOperationInputWindow::xojoScriptNameTextField() const
{
    return require(mNameField, "xojoScriptNameTextField");
}

QLabel* XojoScriptOperationInputWindow::Label2() const
{
    return require(mLabel2, "Label2");
}

ScintillaControlMBS* XojoScriptOperationInputWindow::ScintillaControl() const
{
    return require(mEditor, "ScintillaControl");
}

void XojoScriptOperationInputWindow::okButton_Pressed(QPushButton*)
{
    // Without a record there is nothing to write: OK then only closes, and the caller sees no
    // confirmed edit.
    if (!operationDesc) {
        close();
        return;
    }
    // Checked before anything is written: a refused text leaves the record untouched, valid false
    // and the dialog open for a correction.
    if (refusedUnsavableText())
        return;
    valid = true;
    populateOpDesc();
    close();
}

// Looks for a character that cannot be saved, first in the name and then in the script, and
// returns true when it found one. It reports only the first, then focuses the control and selects
// the character, so the user meets several of them one at a time with each press of OK.
bool XojoScriptOperationInputWindow::refusedUnsavableText()
{
    const QString retry = QStringLiteral("press OK");
    QLineEdit* nameField = xojoScriptNameTextField();
    const QString name = nameField->text();
    if (const qsizetype at = UnsavableText::find(name); at >= 0) {
        // find() gives an index from 0, or a negative number when there is nothing to report; the
        // message counts from 1, so index 0 is shown as position 1.
        UserErrorMessageDialog(UnsavableText::message(QStringLiteral("The name"), name.at(at),
                                                      QStringLiteral("at position %1").arg(at + 1), retry));
        nameField->setFocus(Qt::OtherFocusReason);
        nameField->setSelection(int(at), 1);
        return true;
    }
    ScintillaControlMBS* editor = ScintillaControl();
    const QString source = editor->Text();
    const qsizetype at = UnsavableText::find(source);
    if (at < 0)
        return false;
    // Lines as the editor counts them, from 1; the column in characters from 1.
    const QStringView before = QStringView(source).left(at);
    qsizetype lineStart = 0;
    qsizetype line = 1;
    for (qsizetype k = 0; k < before.size(); ++k) {
        const QChar c = before[k];
        if (c == u'\n' || (c == u'\r' && (k + 1 >= source.size() || source[k + 1] != u'\n'))) {
            ++line;
            lineStart = k + 1;
        }
    }
    UserErrorMessageDialog(UnsavableText::message(
        QStringLiteral("The script"), source.at(at),
        QStringLiteral("on line %1 at column %2").arg(line).arg(at - lineStart + 1), retry));
    // The editor's positions count the bytes of its UTF-8 text.
    const qint64 byte = before.toUtf8().size();
    editor->setFocus(Qt::OtherFocusReason);
    // Character indexes would miss the place after any non-ASCII text: in "é?" the "?" has index 1
    // but starts at byte 2, so the selection runs from 2 to 3.
    editor->setSelectionRange(byte, byte + source.mid(at, 1).toUtf8().size());
    return true;
}

// Leaves valid false, so editScriptAction() reports no edit and what was typed is dropped.
void XojoScriptOperationInputWindow::cancelButton_Pressed(QPushButton*)
{
    close();
}

// The empty handlers here and below are still named in attachEditorEvents(), so removing one means
// removing its line there too.
void XojoScriptOperationInputWindow::ScintillaControl_Open(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_AutoCompleteCancelled(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_AutoCompleteCharacterDeleted(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_AutoCompleteSelection(ScintillaControlMBS*, qint64,
                                                                            qint64, const QString&, qint64)
{
}

void XojoScriptOperationInputWindow::ScintillaControl_AutoCompleteSelectionChange(ScintillaControlMBS*,
                                                                                  qint64, const QString&,
                                                                                  qint64)
{
}

void XojoScriptOperationInputWindow::ScintillaControl_CallTipClick(ScintillaControlMBS*, qint64) {}

// Runs after a character has been typed. A line break may copy the indentation of the line above;
// in the other cases a completion list is offered, unless there is a selection, nothing stands
// before the caret or a list is already open.
void XojoScriptOperationInputWindow::ScintillaControl_CharacterAdded(ScintillaControlMBS* control, qint64 ch,
                                                                     qint64)
{
    if (!control)
        throw NilObjectException(QStringLiteral("CharacterAdded without a code editor"));
    if (ch == '\n' || ch == '\r') {
        const qint64 line = control->LineFromPosition(control->Position());
        if (line >= 1 && control->LineLength(line) <= 1) {
            // The new line takes the leading tabs and spaces of the line above.
            const QByteArray above = control->Line(line - 1);
            qsizetype count = 0;
            // Stops at the first byte that is neither tab nor space: from "\t  x = 1" it counts 3,
            // and those three bytes are inserted. A line made of blanks is copied up to its line
            // end, and an unindented one inserts nothing.
            while (count < above.size() && (above[count] == '\t' || above[count] == ' '))
                ++count;
            control->ReplaceSelectionBytes(above.left(count));
            return;
        }
    }
    if (control->SelectionStart() != control->SelectionEnd())
        return;
    if (control->SelectionStart() < 1)
        return;
    // An open list is narrowed by the editor as typing goes on, so it is not started again for
    // each character.
    if (control->AutoCompleteActive())
        return;
    StartAutoComplete();
}

void XojoScriptOperationInputWindow::ScintillaControl_Close(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_DoubleClick(ScintillaControlMBS*, qint64, qint64,
                                                                  qint64)
{
}

bool XojoScriptOperationInputWindow::ScintillaControl_DragEnter(ScintillaControlMBS*, DragItem*, qint64)
{
    return false;
}

void XojoScriptOperationInputWindow::ScintillaControl_DragExit(ScintillaControlMBS*, DragItem*, qint64) {}

bool XojoScriptOperationInputWindow::ScintillaControl_DragOver(ScintillaControlMBS*, qint64, qint64,
                                                               DragItem*, qint64)
{
    return false;
}

void XojoScriptOperationInputWindow::ScintillaControl_DropObject(ScintillaControlMBS*, DragItem*, qint64) {}

void XojoScriptOperationInputWindow::ScintillaControl_DWellEnd(ScintillaControlMBS*, qint64, qint64, qint64)
{
}

void XojoScriptOperationInputWindow::ScintillaControl_DWellStart(ScintillaControlMBS*, qint64, qint64, qint64)
{
}

void XojoScriptOperationInputWindow::ScintillaControl_FocusIn(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_FocusOut(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_HotSpotClick(ScintillaControlMBS*, qint64, qint64) {}

void XojoScriptOperationInputWindow::ScintillaControl_HotSpotDoubleCLick(ScintillaControlMBS*, qint64, qint64)
{
}

void XojoScriptOperationInputWindow::ScintillaControl_HotspotReleaseClick(ScintillaControlMBS*, qint64,
                                                                          qint64)
{
}

void XojoScriptOperationInputWindow::ScintillaControl_IndicatorClick(ScintillaControlMBS*, qint64, qint64) {}

void XojoScriptOperationInputWindow::ScintillaControl_IndicatorRelease(ScintillaControlMBS*, qint64, qint64)
{
}

void XojoScriptOperationInputWindow::ScintillaControl_Key(ScintillaControlMBS*, qint64, qint64) {}

void XojoScriptOperationInputWindow::ScintillaControl_MacroRecord(ScintillaControlMBS*, qint64, qint64,
                                                                  qint64)
{
}

// Toggles the bookmark of the clicked line. Clicks in the other margins, such as the fold margin,
// are left alone here.
void XojoScriptOperationInputWindow::ScintillaControl_MarginClick(ScintillaControlMBS* control,
                                                                  qint64 position, qint64,
                                                                  ScintillaMarginMBS* margin)
{
    if (!control || !margin)
        throw NilObjectException(QStringLiteral("MarginClick without a code editor or margin"));
    const qint64 line = control->LineFromPosition(position);
    if (margin->Margin() != kBookmarkMargin)
        return;
    if (control->MarkerGet(line) == kBookmarkMask)
        control->MarkerDelete(line, kBookmarkMarker);
    else
        control->MarkerAdd(line, kBookmarkMarker);
}

void XojoScriptOperationInputWindow::ScintillaControl_MarginRightClick(ScintillaControlMBS*, qint64, qint64,
                                                                       ScintillaMarginMBS*)
{
}

void XojoScriptOperationInputWindow::ScintillaControl_Modified(ScintillaControlMBS*, qint64, qint64,
                                                               const QString&, qint64, qint64, qint64, qint64,
                                                               qint64, qint64, qint64)
{
}

void XojoScriptOperationInputWindow::ScintillaControl_ModifyAttemptReadOnly(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_MouseEnter(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_MouseExit(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_MouseMove(ScintillaControlMBS*, qint64, qint64) {}

bool XojoScriptOperationInputWindow::ScintillaControl_MouseWheel(ScintillaControlMBS*, qint64, qint64, qint64,
                                                                 qint64)
{
    return false;
}

void XojoScriptOperationInputWindow::ScintillaControl_NeedsShown(ScintillaControlMBS*, qint64, qint64) {}

void XojoScriptOperationInputWindow::ScintillaControl_Painted(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_SavePointLeft(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_SavePointReached(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_ScaleFactorChanged(ScintillaControlMBS*, double) {}

void XojoScriptOperationInputWindow::ScintillaControl_StyleNeeded(ScintillaControlMBS*, qint64) {}

void XojoScriptOperationInputWindow::ScintillaControl_UpdateUI(ScintillaControlMBS*, qint64) {}

void XojoScriptOperationInputWindow::ScintillaControl_URIDropped(ScintillaControlMBS*, const QString&) {}

void XojoScriptOperationInputWindow::ScintillaControl_UserListSelection(ScintillaControlMBS*, qint64, qint64,
                                                                        const QString&, qint64, qint64)
{
}

void XojoScriptOperationInputWindow::ScintillaControl_Zoom(ScintillaControlMBS*) {}

void XojoScriptOperationInputWindow::ScintillaControl_FolderToggled(ScintillaControlMBS*, qint64, qint64,
                                                                    ScintillaMarginMBS*)
{
}

void XojoScriptOperationInputWindow::ScintillaControl_SelectionChanged(ScintillaControlMBS*, qint64) {}

void XojoScriptOperationInputWindow::ScintillaControl_TextChanged(ScintillaControlMBS*, qint64, qint64,
                                                                  const QString&, qint64, qint64, qint64)
{
}

void XojoScriptOperationInputWindow::ScintillaControl_AutoCompleteCompleted(ScintillaControlMBS*, qint64,
                                                                            qint64, const QString&, qint64)
{
}

// The items belong to the bar shared by the script dialogs, so changing one through the returned
// pointer changes it in each of them. An unknown name gives nullptr, whereas a missing bar throws.
QAction* XojoScriptOperationInputWindow::menuItem(const QString& name) const
{
    if (!mMenuBar)
        throw NilObjectException(QStringLiteral("The script dialog has no menu bar"));
    return mMenuBar->Child(name);
}

// Only index 1, set when the Help menu was built, finds the menu; another index gives nullptr.
QAction* XojoScriptOperationInputWindow::HelpMenu(qint64 index) const
{
    if (!mMenuBar)
        throw NilObjectException(QStringLiteral("The script dialog has no menu bar"));
    return mMenuBar->Child(QStringLiteral("HelpMenu"), index);
}

QAction* XojoScriptOperationInputWindow::HelpScriptHelp() const
{
    return menuItem(QStringLiteral("HelpScriptHelp"));
}

// The Edit elements below are found by the names that EditCommands::standardMenu() supplies. A
// name changed there makes the matching accessor return nullptr without any compile error.
QAction* XojoScriptOperationInputWindow::EditMenu() const
{
    return menuItem(QStringLiteral("EditMenu"));
}

QAction* XojoScriptOperationInputWindow::EditSelectAll() const
{
    return menuItem(QStringLiteral("EditSelectAll"));
}

QAction* XojoScriptOperationInputWindow::EditSeparator2() const
{
    return menuItem(QStringLiteral("EditSeparator2"));
}

QAction* XojoScriptOperationInputWindow::EditClear() const
{
    return menuItem(QStringLiteral("EditClear"));
}

QAction* XojoScriptOperationInputWindow::EditPaste() const
{
    return menuItem(QStringLiteral("EditPaste"));
}

QAction* XojoScriptOperationInputWindow::EditCopy() const
{
    return menuItem(QStringLiteral("EditCopy"));
}

QAction* XojoScriptOperationInputWindow::EditCut() const
{
    return menuItem(QStringLiteral("EditCut"));
}

QAction* XojoScriptOperationInputWindow::EditSeparator1() const
{
    return menuItem(QStringLiteral("EditSeparator1"));
}

QAction* XojoScriptOperationInputWindow::EditUndo() const
{
    return menuItem(QStringLiteral("EditUndo"));
}

// The constructor passes the dialog itself. The cast already works there, because during the
// constructor's body the object has this class's type. A null or foreign object throws.
void XojoScriptOperationInputWindow::AddMenuHandlers(QObject* handlers)
{
    auto* dialog = qobject_cast<XojoScriptOperationInputWindow*>(handlers);
    if (!dialog)
        throw IllegalCastException(QStringLiteral("The menu handlers are not a script dialog's"));
    // The name must equal the one XojoScriptMenuBar::HelpMenu() gives its item, since choosing the
    // item looks up the handler by that name.
    MenuHandlers::add(this, QStringLiteral("HelpScriptHelp"),
                      [dialog] { return dialog->_HelpScriptHelp_Action(); });
}

void XojoScriptOperationInputWindow::Event_MouseEnter() {}

void XojoScriptOperationInputWindow::Event_MouseExit() {}

void XojoScriptOperationInputWindow::Event_MouseMove(qint64, qint64) {}

// Returning false lets wheelEvent() pass the event on to QMainWindow; true would stop it there.
bool XojoScriptOperationInputWindow::Event_MouseWheel(qint64, qint64, qint64, qint64)
{
    return false;
}

// The editor is set up even without a record, so the dialog then opens empty but usable. The setup
// comes before the text, so the stored script arrives in an editor that has its lexer and styles.
void XojoScriptOperationInputWindow::Event_Opening()
{
    SetupXojo();
    if (!operationDesc)
        return;
    xojoScriptNameTextField()->setText(operationDesc->amount);
    ScintillaControlMBS* editor = ScintillaControl();
    // The stored script is an undo step of its own: text typed after it would otherwise merge into
    // it, and the Undo of one typed character would take the whole script out with it.
    editor->SendScintilla(QsciScintillaBase::SCI_BEGINUNDOACTION);
    // AddText() inserts and does not replace; the editor is still empty at this point, so the
    // result is exactly the stored script.
    editor->AddText(operationDesc->inputBase);
    editor->SendScintilla(QsciScintillaBase::SCI_ENDUNDOACTION);
}

// Opens the help page in a window of its own that can be used while this dialog is still running
// modally.
bool XojoScriptOperationInputWindow::_HelpScriptHelp_Action()
{
    auto* help = new HtmlExperiment();
    const QString page = QDir(SpecialFolder::Resources()).filePath(kHelpPage);
    help->setWindowTitle(kHelpTitle);
    // The dialog is modal to the whole application: a help window of no one would be shown but take
    // no input while the dialog is open. As the dialog's transient it can be read beside it, and it
    // stays when the dialog goes.
    if (QWindow* dialogWindow = windowHandle()) {
        // Asking for the id forces the native window into being. A widget that was never shown has
        // none yet, so windowHandle() would be null and the link to the dialog would be skipped.
        help->winId();
        if (QWindow* helpWindow = help->windowHandle())
            helpWindow->setTransientParent(dialogWindow);
    }
    help->show();
    help->HTMLViewer1()->LoadPage(page);
    return true;
}

// Appends in the given order and without looking for duplicates. Two blanks in a row, or an empty
// text, add an empty entry; it is never offered, because StartAutoComplete() wants entries longer
// than the typed word.
void XojoScriptOperationInputWindow::AddWordsForAutoComplete(const QString& words)
{
    for (const QString& word : words.split(QLatin1Char(' ')))
        AutoCompleteWords.append(word);
}

void XojoScriptOperationInputWindow::AutoCompleteCancelled() {}

void XojoScriptOperationInputWindow::AutoCompleteCharacterDeleted() {}

void XojoScriptOperationInputWindow::AutoCompleteCompleted(qint64, qint64, const QString&, qint64) {}

void XojoScriptOperationInputWindow::AutoCompleteSelection(qint64, qint64, const QString&, qint64) {}

// The counterpart of Event_Opening(): the name goes to amount and the script to inputBase. The two
// must agree on the fields, or a script would change just by being opened and confirmed.
// okButton_Pressed() has already dealt with a null record, so the exception guards other callers.
void XojoScriptOperationInputWindow::populateOpDesc()
{
    if (!operationDesc)
        throw NilObjectException(QStringLiteral("The script dialog has no record to write"));
    operationDesc->amount = xojoScriptNameTextField()->text();
    operationDesc->inputBase = ScintillaControl()->Text();
}

// Prepares the empty editor: lexer, words, styles, margins, folding and markers. Several steps
// build on earlier ones, above all the styles, so the order should be kept.
void XojoScriptOperationInputWindow::SetupXojo()
{
    ScintillaControlMBS* editor = ScintillaControl();
    // Chosen before the keyword sets and fold properties that this lexer works with.
    editor->SetLexerLanguage(QStringLiteral("xojo"));

    // These two lists alone feed completion, reserved words ahead of type names, and the list is
    // shown in that order. Declaration words and directives are passed to the lexer for colouring
    // but not added here.
    AddWordsForAutoComplete(ScriptKeywords::reservedWords());
    AddWordsForAutoComplete(ScriptKeywords::typeNames());

    // The set numbers are fixed by the lexer: 0 is styled as Keyword, 1 as TypeName, 3 as
    // Declaration and 7 as Preprocessor. Words put in another set would get another colour.
    editor->SetKeyWords(0, ScriptKeywords::reservedWords());
    editor->SetKeyWords(1, ScriptKeywords::typeNames());
    editor->SetKeyWords(3, ScriptKeywords::declarationWords());
    editor->SetKeyWords(7, ScriptKeywords::directives());

    editor->StyleSetFont(kDefaultStyle, QStringLiteral("Helvetica"));
    editor->StyleSetSize(kDefaultStyle, 14);
    editor->StyleSetFore(kDefaultStyle, kBlack);
    // Copies the default style to the other styles, which is how they get the font and size set
    // just above. Colours set before this call would be lost, so the table is applied after it.
    editor->StyleClearAll();
    for (const StyleLook& look : kStyleLooks) {
        editor->StyleSetFore(look.style, look.fore);
        if (look.bold)
            editor->StyleSetBold(look.style, true);
    }
    // Also has to follow StyleClearAll(), which resets the background of the line numbers.
    editor->StyleSetBack(kLineNumberStyle, kLineNumberBack);

    editor->Margin(0)->setType(QsciScintillaBase::SC_MARGIN_NUMBER);
    editor->Margin(0)->setWidth(35);
    editor->Margin(1)->setWidth(16);
    // Scintilla reports clicks only for sensitive margins; without this a click here would never
    // reach ScintillaControl_MarginClick().
    editor->Margin(1)->setSensitive(true);

    // The four values equal the defaults of XojoFoldOptions: folding is on, also for comment
    // blocks and directives, and the compact treatment of blank lines is off.
    editor->SetProperty(QStringLiteral("fold"), QStringLiteral("1"));
    editor->SetProperty(QStringLiteral("fold.compact"), QStringLiteral("0"));
    editor->SetProperty(QStringLiteral("fold.comment"), QStringLiteral("1"));
    editor->SetProperty(QStringLiteral("fold.preprocessor"), QStringLiteral("1"));

    editor->Margin(2)->setWidth(16);
    // Limits this margin to the fold markers, so a bookmark on the same line is not drawn here as
    // well.
    editor->Margin(2)->setMask(quint32(QsciScintillaBase::SC_MASK_FOLDERS));
    editor->Margin(2)->setSensitive(true);
    for (const FoldMarker& fold : kFoldMarkers)
        editor->MarkerDefine(fold.marker, fold.symbol);
    for (const FoldMarker& fold : kFoldMarkers) {
        // In the box shapes Scintilla fills the box with the fore colour and draws the outline,
        // sign and connecting lines with the back colour, which gives white boxes with black
        // lines.
        editor->MarkerSetFore(fold.marker, kWhite);
        editor->MarkerSetBack(fold.marker, kBlack);
    }

    editor->IndicatorSetFore(0, rgb(0xFF0000));
    // Drawn beneath the text, so the squiggle does not cover the letters.
    editor->IndicatorSetUnder(0, true);
    editor->IndicatorSetStyle(0, QsciScintillaBase::INDIC_SQUIGGLE);
    editor->MarkerSetBack(0, rgb(0xB1151C));
    // The system's highlight colour is read once, when the dialog opens.
    editor->SetSelectionBack(true, Color::fromQColor(QGuiApplication::palette().color(QPalette::Highlight)));
    editor->MarkerSetFore(kBookmarkMarker, rgb(0xFF0000));
    editor->MarkerDefine(kBookmarkMarker, QsciScintillaBase::SC_MARK_BOOKMARK);
    // Must agree with beginsWithIgnoringCase(): the candidates are chosen without regard to case,
    // and a case-sensitive list would fail to match "Dim" to a typed "di".
    editor->AutoCompleteSetIgnoreCase(true);
    editor->setStatusText(kStatusText);
}

// Offers the known words that begin with the word left of the caret. It works on bytes throughout,
// because the caret column, the line and the length handed to the list are all in the editor's
// UTF-8 bytes.
void XojoScriptOperationInputWindow::StartAutoComplete()
{
    ScintillaControlMBS* editor = ScintillaControl();
    const QByteArray line = editor->CurrentLine();
    // Kept within the line, so that the indexing in the loop below cannot run past its bytes.
    const qint64 column = std::clamp<qint64>(Utils::GetCaretInLine(editor), 0, line.size());
    const QByteArray wordChars = editor->WordChars();

    // Walks back over word characters to the word's first byte. In "Dim na" with the caret at
    // column 6 it stops at 4, behind the blank, and the word is "na". Text to the right of the
    // caret plays no part.
    qint64 start = column;
    while (start > 0 && wordChars.contains(line[start - 1]))
        --start;
    const QByteArray word = line.mid(start, column - start);
    // The caret stands behind a blank, an operator or at the line's start, and an empty word would
    // match the whole vocabulary.
    if (word.isEmpty())
        return;
    // A word of digits alone is a number being typed, so "12" brings up no list, while "x1" can.
    if (std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return;

    QStringList candidates;
    for (const QString& entry : AutoCompleteWords) {
        const QByteArray bytes = entry.toUtf8();
        // Strictly longer, so a word typed in full is not offered to itself: "Dim" finds no "Dim".
        // The size test must stay in front, since it also keeps beginsWithIgnoringCase() within
        // the entry.
        if (bytes.size() > word.size() && beginsWithIgnoringCase(bytes, word))
            candidates.append(entry);
    }
    if (candidates.isEmpty()) {
        editor->AutoCompleteCancel();
        return;
    }
    editor->AutoCompleteSetMaxHeight(kCompletionRows);
    editor->AutoCompleteSetSeparator(kCompletionSeparator);
    // The list keeps our order: the component must not take it as sorted when it narrows it.
    editor->AutoCompleteSetOrder(QsciScintillaBase::SC_ORDER_CUSTOM);
    // The first argument tells the list how many bytes before the caret are already typed.
    // Choosing an entry replaces them, so a typed "di" becomes "Dim" and not "diDim".
    editor->AutoCompleteShow(word.size(), candidates.join(QLatin1Char(' ')));
}

void XojoScriptOperationInputWindow::Zoom() {}

void XojoScriptOperationInputWindow::keyPressEvent(QKeyEvent* event)
{
    guardedEvent("XojoScriptOperationInputWindow::keyPressEvent", [&] {
        // Keys no control took: Return and Enter are the OK button's, Escape the Cancel button's.
        const bool plain = event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
        // The Enter key of the numeric pad arrives with KeypadModifier, so that one counts as
        // plain. Combinations such as Ctrl+Return go on to QMainWindow. click() takes the same
        // path as the mouse, so a disabled button does nothing.
        if (plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            okButton()->click();
            return;
        }
        if (plain && event->key() == Qt::Key_Escape) {
            cancelButton()->click();
            return;
        }
        QMainWindow::keyPressEvent(event);
    });
}

// Qt does not support exceptions that leave an event handler, so the Event_ hooks here and below
// are run through EventGuard. The base class handles the event first, since the hook has no say in
// it.
void XojoScriptOperationInputWindow::enterEvent(QEnterEvent* event)
{
    QMainWindow::enterEvent(event);
    EventGuard::run(QStringLiteral("XojoScriptOperationInputWindow::Event_MouseEnter"),
                    [this] { Event_MouseEnter(); });
}

void XojoScriptOperationInputWindow::leaveEvent(QEvent* event)
{
    QMainWindow::leaveEvent(event);
    EventGuard::run(QStringLiteral("XojoScriptOperationInputWindow::Event_MouseExit"),
                    [this] { Event_MouseExit(); });
}

// Unless mouse tracking is on, Qt sends moves only while a button is held down. The position
// passed on is in whole pixels relative to the window, menu bar included.
void XojoScriptOperationInputWindow::mouseMoveEvent(QMouseEvent* event)
{
    QMainWindow::mouseMoveEvent(event);
    const QPoint at = event->position().toPoint();
    EventGuard::run(QStringLiteral("XojoScriptOperationInputWindow::Event_MouseMove"),
                    [&] { Event_MouseMove(at.x(), at.y()); });
}

// Here the hook comes before the base class, because its result decides whether QMainWindow sees
// the event at all. The deltas are Qt's angle units, eighths of a degree, so a usual wheel notch
// is 120.
void XojoScriptOperationInputWindow::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    const QPoint delta = event->angleDelta();
    // Keeps its false when the hook throws before returning, so a failed hook does not count as
    // having handled the event.
    bool handled = false;
    EventGuard::run(QStringLiteral("XojoScriptOperationInputWindow::Event_MouseWheel"),
                    [&] { handled = Event_MouseWheel(at.x(), at.y(), delta.x(), delta.y()); });
    if (handled) {
        event->accept();
        return;
    }
    QMainWindow::wheelEvent(event);
}
