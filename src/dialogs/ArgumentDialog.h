#pragma once

#include "model/OperationDescriptor.h"
#include "platform/Exceptions.h"
#include "platform/widgets/AnchorLayout.h"

#include <QColor>
#include <QPushButton>
#include <QSize>
#include <QWidget>
#include <functional>
#include <memory>
#include <span>

// The kinds of control an argument dialog is built from.
enum class ControlKind {
    TextField, // one line, editable (QLineEdit)
    Label,     // one line, not selectable (QLabel)
    ComboBox,  // an editable text with a list of rows (QComboBox)
    HelpArea,  // a read-only, multi-line help text (QPlainTextEdit)
    EditArea,  // an editable, multi-line plain text (QPlainTextEdit)
    Button,    // a push button (QPushButton)
    RadioGroup // radio items, one per line of the text (RadioGroup)
};

enum ControlFlag : unsigned {
    NoFlags = 0,
    DefaultButton = 1,     // Return presses it
    CancelButton = 2,      // Escape presses it
    VerticalScrollBar = 4, // areas only; without it an area shows no scroll bar
    HiddenControl = 8,     // created hidden and disabled
    SideBySide = 16        // radio items side by side instead of one below the other
};

// The edge locks the dialog tables use.
inline constexpr AnchorLayout::Locks kLockLT = AnchorLayout::kLeftTop;
inline constexpr AnchorLayout::Locks kLockLTR =
    AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight;
inline constexpr AnchorLayout::Locks kLockLB = AnchorLayout::LockLeft | AnchorLayout::LockBottom;
inline constexpr AnchorLayout::Locks kLockLRB =
    AnchorLayout::LockLeft | AnchorLayout::LockRight | AnchorLayout::LockBottom;
inline constexpr AnchorLayout::Locks kLockLTRB = AnchorLayout::kAllEdges;

// One control of a dialog: where it stands at the window's design size, which edges it keeps its
// distance to, and its place in the tab order.
struct ControlSpec
{
    ControlKind kind;
    const char* name;
    // Caption, initial text, help text, or the radio items one per line (UTF-8).
    const char* text;
    int left;
    int top;
    int width;
    int height;
    AnchorLayout::Locks locks;
    int tabIndex;
    unsigned flags = NoFlags;
};

// A whole dialog: its window and its controls in the order they are created.
struct DialogSpec
{
    const char* className;
    const char* title;
    QSize size;
    std::span<const ControlSpec> controls;
};

// The frame of every argument dialog. It edits the caller's own record in place: the opening hook
// shows the record when the window is first shown, OK writes the controls into the record and only
// then sets valid, Cancel, Escape and the close box leave both untouched. The controls come from
// the dialog's table: text fields and areas are white with black text in the light and the dark
// appearance alike, labels black in the light one; the geometry keeps the table's edge locks.
class ArgumentDialog : public QWidget
{
    Q_OBJECT
public:
    static inline const QColor kFieldBackground = QColor(0xFF, 0xFF, 0xFF);
    static inline const QColor kFieldText = QColor(0x00, 0x00, 0x00);

    // What OK says of an entry holding a character that no saved analysis can store (position
    // counted from 1).
    static QString unsavableTextMessage(QChar character, qsizetype position);

    ~ArgumentDialog() override;

    // The record being edited: the caller's object, not a copy.
    std::shared_ptr<OperationDescriptor> operationDesc;
    // True once OK has written the record.
    bool valid = false;

    const DialogSpec& spec() const { return mSpec; }

    // Runs the dialog modally through the modal service and returns valid once it has closed.
    bool ShowModal();
    // Shows the dialog modally and returns at once; done(valid) runs when it has closed. The
    // caller keeps the dialog alive until then.
    void showModalAsync(std::function<void(bool valid)> done);

    // Runs the opening hook now unless it has run; the first show runs it as well.
    void ensureOpened();
    bool hasOpened() const { return mOpened; }

    // OK: writes the record, then sets valid, then closes. An entry holding a character that no
    // saved analysis can store is refused with a message and selected; that and a failure (no
    // record, which the button's guard reports) leave valid False and the window open.
    virtual void okButton_Pressed();
    // Cancel: closes; valid and the record stay as they were.
    virtual void cancelButton_Pressed();
    // Writes the controls into the record; throws NilObjectException without one.
    virtual void populateOpDesc() = 0;

    QPushButton* okButton() const;
    QPushButton* cancelButton() const;

    // The control of that name as its kind. Throws NilObjectException for a name the dialog does
    // not hold and IllegalCastException for a control of another kind.
    template <typename T> T* control(const char* name) const
    {
        QObject* found = findChild<QObject*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
        if (!found)
            throw NilObjectException(QStringLiteral("%1 has no control %2")
                                         .arg(QLatin1String(mSpec.className), QLatin1String(name)));
        T* typed = qobject_cast<T*>(found);
        if (!typed)
            throw IllegalCastException(QStringLiteral("%1.%2 is not a %3")
                                           .arg(QLatin1String(mSpec.className), QLatin1String(name),
                                                QLatin1String(T::staticMetaObject.className())));
        return typed;
    }

protected:
    // Stores the record first, then builds the window and its controls from spec.
    ArgumentDialog(std::shared_ptr<OperationDescriptor> descriptor, const DialogSpec& spec);

    // Shows the record in the controls; runs once, before the user can act.
    virtual void Event_Opening() {}

    // The record, or NilObjectException when the dialog was given none.
    OperationDescriptor& record() const;

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyLabelColours();
    void createControls();
    QWidget* createControl(const ControlSpec& control);
    QPushButton* buttonWith(unsigned flag) const;
    // Shows the refusal and selects the character when an entry holds one that cannot be saved.
    bool refusedUnsavableText();

    const DialogSpec& mSpec;
    bool mOpened = false;
};
