/*
 * Turns a dialog table into a window and runs its life from opening to closing. The constructor
 * creates, names and places the controls, then chains their tab order; the first show runs the
 * opening hook once. OK checks the entries, lets the subclass write the record, sets valid and
 * closes, while the other ways out only close. Both modal calls report valid after the close.
 * Controls are looked up by object name, so the names in a table are what subclasses depend on.
 */
#include "dialogs/ArgumentDialog.h"

#include "app/widgets/UnsavableText.h"
#include "app/widgets/UserErrorMessageDialog.h"
#include "platform/UIThread.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/HiddenSelection.h"
#include "platform/widgets/LongLineUnwrap.h"
#include "platform/widgets/ModalService.h"
#include "platform/widgets/RadioGroup.h"
#include "platform/widgets/WindowPlacement.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <limits>
#include <vector>

namespace {

// The help texts indent with tabs laid out for stops every 28 points, not Qt's 80 pixels.
constexpr qreal kHelpTabStop = 28;

// CustomizeWindowHint switches off the default decorations, so each wanted part of the title bar
// is named. The same set goes to the QWidget constructor and to setUpFrame, which keeps the two in
// step.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                         Qt::WindowCloseButtonHint;

// A line edit keeps 32767 characters unless told otherwise: a longer saved value would be cut
// when the dialog shows it, and the cut value written back on OK.
void takeAnyLength(QLineEdit* entry)
{
    entry->setMaxLength(std::numeric_limits<int>::max());
}

void setFieldColours(QWidget* widget)
{
    // Changes a copy of the palette and sets it back. Without a colour group, setColor covers the
    // active, inactive and disabled states, so a field looks the same in all three.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, ArgumentDialog::kFieldBackground);
    palette.setColor(QPalette::Text, ArgumentDialog::kFieldText);
    widget->setPalette(palette);
}

QPlainTextEdit* makeArea(QWidget* parent, const ControlSpec& control, bool readOnly)
{
    auto* area = new QPlainTextEdit(parent);
    setFieldColours(area);
    hideSelectionWithoutFocus(area, ArgumentDialog::kFieldBackground, ArgumentDialog::kFieldText);
    area->setReadOnly(readOnly);
    if (readOnly) {
        // Has to follow setReadOnly, which sets the interaction flags itself. Adding the keyboard
        // flag lets the help text be selected and copied without a mouse.
        area->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        area->setTabStopDistance(kHelpTabStop);
    }
    // Tab moves on to the next control, so it cannot be typed into an editable area.
    area->setTabChangesFocus(true);
    area->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy((control.flags & VerticalScrollBar) ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
    LongLineUnwrap::install(area);
    area->setFocusPolicy(Qt::StrongFocus);
    area->setPlainText(QString::fromUtf8(control.text));
    return area;
}

} // namespace

// Keeps a reference to spec, which must outlive the dialog. The opening hook is not run here,
// because a virtual call from this constructor would not reach the subclass; it waits for the
// first show or ensureOpened().
ArgumentDialog::ArgumentDialog(std::shared_ptr<OperationDescriptor> descriptor, const DialogSpec& spec)
    : QWidget(nullptr, kWindowFlags), operationDesc(std::move(descriptor)), mSpec(spec)
{
    UIThread::check(QLatin1String(spec.className));
    setObjectName(QLatin1String(spec.className));
    setWindowTitle(QString::fromUtf8(spec.title));
    WindowPlacement::setUpFrame(this, kWindowFlags, spec.size);
    createControls();
    WindowPlacement::centerOnMainScreen(this);
}

ArgumentDialog::~ArgumentDialog() = default;

void ArgumentDialog::createControls()
{
    auto* layout = new AnchorLayout(this, mSpec.size);
    struct TabStop
    {
        int tabIndex;
        QWidget* widget;
        bool input;
    };
    std::vector<TabStop> tabOrder;
    for (const ControlSpec& spec : mSpec.controls) {
        QWidget* widget = createControl(spec);
        // control<T>() finds a widget by this name, so a lookup works only once its row has been
        // through this loop.
        widget->setObjectName(QLatin1String(spec.name));
        layout->place(widget, spec.left, spec.top, spec.width, spec.height, spec.locks);
        // Hiding alone would not stop Escape from pressing a hidden cancel button; the key handler
        // tests only whether that one is enabled.
        if (spec.flags & HiddenControl) {
            widget->setHidden(true);
            widget->setEnabled(false);
        }
        // Each radio item becomes a stop of its own and shares the group's tab index.
        if (auto* group = qobject_cast<RadioGroup*>(widget)) {
            for (int i = 0; i < group->itemCount(); ++i)
                tabOrder.push_back({spec.tabIndex, group->item(i), true});
        } else if (widget->focusPolicy() != Qt::NoFocus) {
            const bool input = spec.kind == ControlKind::TextField || spec.kind == ControlKind::ComboBox ||
                               spec.kind == ControlKind::EditArea;
            tabOrder.push_back({spec.tabIndex, widget, input});
        }
    }
    // Stability matters for equal indexes: the items of a group with index 3 all compare equal and
    // must stay in their own order. Rows of the table that share an index likewise keep the
    // table's order.
    std::stable_sort(tabOrder.begin(), tabOrder.end(),
                     [](const TabStop& a, const TabStop& b) { return a.tabIndex < b.tabIndex; });
    // Each call links one pair, so going through the sorted list in sequence builds the whole
    // chain; a single stop needs no link.
    for (size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1].widget, tabOrder[i].widget);
    // Needs all labels created and named, hence after the loop.
    applyLabelColours();
    // The dialog opens in its first entry, not in the help text that may come earlier in the order.
    for (const TabStop& stop : tabOrder) {
        if (stop.input && !stop.widget->isHidden()) {
            stop.widget->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

QWidget* ArgumentDialog::createControl(const ControlSpec& control)
{
    const QString text = QString::fromUtf8(control.text);
    const QString where = QLatin1String(mSpec.className) + QStringLiteral("::");
    switch (control.kind) {
    case ControlKind::TextField: {
        auto* field = new QLineEdit(this);
        setFieldColours(field);
        takeAnyLength(field);
        field->setText(text);
        return field;
    }
    case ControlKind::Label: {
        auto* label = new QLabel(text, this);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        label->setWordWrap(false);
        return label;
    }
    case ControlKind::ComboBox: {
        auto* box = new QComboBox(this);
        box->setEditable(true);
        takeAnyLength(box->lineEdit());
        // The box's text is the result; typing Return must not add it as a row.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->setCompleter(nullptr);
        box->setEditText(text);
        return box;
    }
    case ControlKind::HelpArea:
        return makeArea(this, control, true);
    case ControlKind::EditArea:
        return makeArea(this, control, false);
    case ControlKind::Button: {
        auto* button = new QPushButton(text, this);
        button->setAutoDefault(false);
        button->setDefault(control.flags & DefaultButton);
        // Tested in this order, a button with both flags acts as OK, and one with neither is left
        // unconnected. The lambdas call virtual handlers, so a subclass's override runs for the
        // click, for Return and for Escape alike.
        if (control.flags & DefaultButton)
            guardedConnect(button, &QPushButton::clicked, this, where + QStringLiteral("okButton_Pressed"),
                           [this] { okButton_Pressed(); });
        else if (control.flags & CancelButton)
            guardedConnect(button, &QPushButton::clicked, this,
                           where + QStringLiteral("cancelButton_Pressed"),
                           [this] { cancelButton_Pressed(); });
        return button;
    }
    case ControlKind::RadioGroup: {
        auto* group = new RadioGroup(this);
        group->setItems(text.split(QLatin1Char('\n')), (control.flags & SideBySide)
                                                           ? RadioGroup::Arrangement::SideBySide
                                                           : RadioGroup::Arrangement::OneBelowTheOther);
        return group;
    }
    }
    // Reached only by a value outside the enumeration, since every case above returns.
    throw InvalidArgumentException(where + QStringLiteral("unknown control kind"));
}

void ArgumentDialog::applyLabelColours()
{
    // Label text is fixed black, in the dark appearance as in the light one.
    for (const ControlSpec& spec : mSpec.controls) {
        if (spec.kind != ControlKind::Label)
            continue;
        auto* label = control<QLabel>(spec.name);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, kFieldText);
        label->setPalette(palette);
    }
}

void ArgumentDialog::changeEvent(QEvent* event)
{
    guardedEvent("ArgumentDialog::changeEvent", [&] {
        // The base class handles the change first, then the labels get their black back. Setting a
        // label's palette sends the change event to that label and not to the dialog, so this does
        // not call itself again.
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)
            applyLabelColours();
    });
}

// Searches by role and not by name: the first row with the flag wins, and a table without such a
// button yields null, where okButton() and cancelButton() would throw.
QPushButton* ArgumentDialog::buttonWith(unsigned flag) const
{
    for (const ControlSpec& spec : mSpec.controls)
        if (spec.kind == ControlKind::Button && (spec.flags & flag))
            return control<QPushButton>(spec.name);
    return nullptr;
}

QPushButton* ArgumentDialog::okButton() const
{
    return control<QPushButton>("okButton");
}

QPushButton* ArgumentDialog::cancelButton() const
{
    return control<QPushButton>("cancelButton");
}

bool ArgumentDialog::ShowModal()
{
    // The dialog has to outlive its own closing, because valid is read from it afterwards.
    ModalService::instance().showModal(this);
    return valid;
}

void ArgumentDialog::showModalAsync(std::function<void(bool valid)> done)
{
    // If the dialog is destroyed before the callback runs, the guard is null and done receives
    // false instead of a read from a dead object.
    QPointer<ArgumentDialog> guard(this);
    ModalService::instance().openModal(this, [guard, done = std::move(done)] {
        if (done)
            done(guard ? guard->valid : false);
    });
}

void ArgumentDialog::ensureOpened()
{
    if (mOpened)
        return;
    // Set before the hook runs, so a hook that throws or comes back here is not run a second time
    // and cannot overwrite what the user has typed.
    mOpened = true;
    Event_Opening();
}

QString ArgumentDialog::unsavableTextMessage(QChar character, qsizetype position)
{
    return UnsavableText::message(QStringLiteral("This entry"), character,
                                  QStringLiteral("at position %1").arg(position), QStringLiteral("press OK"));
}

// Checks visible entries in table order and stops at the first bad one, so several bad entries are
// reported one OK at a time. Hidden controls are skipped, since the user could neither see nor
// correct them.
bool ArgumentDialog::refusedUnsavableText()
{
    for (const ControlSpec& spec : mSpec.controls) {
        if (spec.flags & HiddenControl)
            continue;
        QLineEdit* line = nullptr;
        QPlainTextEdit* area = nullptr;
        if (spec.kind == ControlKind::TextField)
            line = control<QLineEdit>(spec.name);
        else if (spec.kind == ControlKind::ComboBox)
            line = control<QComboBox>(spec.name)->lineEdit();
        else if (spec.kind == ControlKind::EditArea)
            area = control<QPlainTextEdit>(spec.name);
        if (!line && !area)
            continue;
        // The raw text keeps characters that toPlainText would convert, such as no-break spaces,
        // and its offsets serve directly as cursor positions below.
        const QString text = line ? line->text() : area->document()->toRawText();
        const qsizetype at = UnsavableText::find(text);
        if (at < 0)
            continue;
        // The offset counts from 0 and the message from 1: a character found at offset 4 is
        // reported as position 5, while the selection below starts at 4.
        UserErrorMessageDialog(unsavableTextMessage(text.at(at), at + 1));
        if (line) {
            line->setFocus(Qt::OtherFocusReason);
            line->setSelection(int(at), 1);
        } else {
            area->setFocus(Qt::OtherFocusReason);
            QTextCursor cursor = area->textCursor();
            // The first call moves cursor and anchor together; the second moves only the cursor,
            // which leaves exactly one character selected.
            cursor.setPosition(int(at));
            cursor.setPosition(int(at + 1), QTextCursor::KeepAnchor);
            area->setTextCursor(cursor);
        }
        return true;
    }
    return false;
}

void ArgumentDialog::okButton_Pressed()
{
    // Runs before anything is written, so a refused entry leaves the record as it was.
    if (refusedUnsavableText())
        return;
    populateOpDesc();
    valid = true;
    close();
}

void ArgumentDialog::cancelButton_Pressed()
{
    close();
}

// Const covers the pointer and not the record, so callers get a writable reference to the caller's
// own object.
OperationDescriptor& ArgumentDialog::record() const
{
    if (!operationDesc)
        throw NilObjectException(
            QStringLiteral("%1 was given no argument record to edit").arg(QLatin1String(mSpec.className)));
    return *operationDesc;
}

void ArgumentDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Show events come again whenever the window is shown anew, hence the test. The guard is there
    // because an exception from the hook must not travel through Qt's event dispatch.
    if (!mOpened)
        EventGuard::run(QLatin1String(mSpec.className) + QStringLiteral("::Event_Opening"),
                        [this] { ensureOpened(); });
}

void ArgumentDialog::keyPressEvent(QKeyEvent* event)
{
    guardedEvent("ArgumentDialog::keyPressEvent", [&] {
        // The Enter key of the number pad arrives with KeypadModifier and still counts as plain;
        // Ctrl+Return or Shift+Return does not and goes to the base class.
        const bool plain = !event->modifiers() ||
                           (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
        if (plain) {
            // A plain QWidget gives default buttons no keys, unlike QDialog, so they are handled
            // here. Only keys the focused control leaves unaccepted arrive: an editable area uses
            // Return for a new line, so it does not press OK there.
            switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                if (QPushButton* ok = buttonWith(DefaultButton); ok && !ok->isHidden() && ok->isEnabled()) {
                    ok->click();
                    // Returning leaves the event accepted. Falling through to
                    // QWidget::keyPressEvent would mark it ignored, which is right only for keys
                    // that pressed nothing.
                    return;
                }
                break;
            case Qt::Key_Escape:
                if (QPushButton* cancel = buttonWith(CancelButton); cancel && cancel->isEnabled()) {
                    cancel->click();
                    return;
                }
                break;
            default:
                break;
            }
        }
        QWidget::keyPressEvent(event);
    });
}
