/*
 * Maps the standard Edit menu items to commands and carries them out on the text control that has
 * the focus. commandOf turns an action's object name into a command, canAct decides whether a
 * widget can take it, and act repeats that check first, so a menu whose enabled state is out of
 * date cannot force a command through. TextControl evens out the differences between line, rich
 * and plain text edits, and clipboard text passes through ModalService. keepEnabled ties this to a
 * menu, refreshing its items each time it is about to show.
 */
#include "platform/widgets/EditCommands.h"

#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/ModalService.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace EditCommands {

namespace {

// The text control a command reaches from the focused widget.
struct TextControl
{
    QLineEdit* line = nullptr;
    QTextEdit* rich = nullptr;
    QPlainTextEdit* plain = nullptr;

    explicit TextControl(QWidget* widget)
    {
        // At most one of the three pointers ends up set. A combo box that is not editable has no
        // line edit, so it leaves none set, as does a null widget; valid() is then false.
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            line = combo->lineEdit();
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget))
            line = spin->findChild<QLineEdit*>();
        else if (!(line = qobject_cast<QLineEdit*>(widget)) && !(rich = qobject_cast<QTextEdit*>(widget)))
            plain = qobject_cast<QPlainTextEdit*>(widget);
    }
    bool valid() const { return line || rich || plain; }
    bool writable() const
    {
        return line ? !line->isReadOnly() : rich ? !rich->isReadOnly() : plain && !plain->isReadOnly();
    }
    bool hasSelection() const
    {
        return line   ? line->hasSelectedText()
               : rich ? rich->textCursor().hasSelection()
                      : plain && plain->textCursor().hasSelection();
    }
    // A password field shows no text, so none of it may leave through the clipboard.
    bool hidesText() const { return line && line->echoMode() != QLineEdit::Normal; }
    bool hasText() const
    {
        return line   ? !line->text().isEmpty()
               : rich ? !rich->document()->isEmpty()
                      : plain && !plain->document()->isEmpty();
    }
    bool canUndo() const
    {
        // An invalid control is not writable either, so past this check plain is set whenever line
        // and rich are not.
        if (!writable())
            return false;
        return line   ? line->isUndoAvailable()
               : rich ? rich->document()->isUndoAvailable()
                      : plain->document()->isUndoAvailable();
    }
    QString selectedText() const
    {
        // Needs a valid control: with neither line nor rich set, plain is used without a check.
        if (line)
            return line->selectedText();
        // The cursor's selection holds paragraph separators where the text has line breaks.
        QString text = rich ? rich->textCursor().selectedText() : plain->textCursor().selectedText();
        text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
        text.replace(QChar::LineSeparator, QLatin1Char('\n'));
        return text;
    }
    void removeSelection()
    {
        // Call only with a selection: without one, del() would delete the character to the right
        // of the cursor.
        if (line)
            line->del();
        else if (rich)
            rich->textCursor().removeSelectedText();
        else
            plain->textCursor().removeSelectedText();
    }
};

// The rows with no command are separators; commandOf passes over them, so their names give no
// command.
const MenuElement kStandardMenu[] = {
    {"EditUndo", "&Undo", Qt::Key_Z, Command::Undo},
    {"EditSeparator1", "-", Qt::Key_unknown, std::nullopt},
    {"EditCut", "Cu&t", Qt::Key_X, Command::Cut},
    {"EditCopy", "&Copy", Qt::Key_C, Command::Copy},
    {"EditPaste", "&Paste", Qt::Key_V, Command::Paste},
    {"EditClear", "&Delete", Qt::Key_unknown, Command::Clear},
    {"EditSeparator2", "-", Qt::Key_unknown, std::nullopt},
    {"EditSelectAll", "Select &All", Qt::Key_A, Command::SelectAll},
};

// The widget whose commands a menu's items act on: the focus of the window the menu belongs to.
QWidget* focusFor(QMenu* menu)
{
    // A window remembers its focus widget even while it is not active, so an open menu still finds
    // the field the user was in.
    QWidget* owner = menu && menu->parentWidget() ? menu->parentWidget()->window() : nullptr;
    if (owner && owner->focusWidget())
        return owner->focusWidget();
    return QApplication::focusWidget();
}

} // namespace

// The span views a static array and stays valid for the whole run.
std::span<const MenuElement> standardMenu()
{
    return kStandardMenu;
}

std::optional<Command> commandOf(const QString& itemName)
{
    for (const MenuElement& element : kStandardMenu)
        if (element.command && itemName == QLatin1String(element.name))
            return element.command;
    return std::nullopt;
}

bool canAct(Command command, QWidget* widget)
{
    const TextControl control(widget);
    if (!control.valid())
        return false;
    switch (command) {
    case Command::Undo:
        return control.canUndo();
    case Command::Cut:
    case Command::Clear:
        // Cut and Clear differ only for hidden text: in a password field with a selection, Clear
        // is allowed and Cut is not.
        return control.writable() && control.hasSelection() &&
               (command == Command::Clear || !control.hidesText());
    case Command::Copy:
        return control.hasSelection() && !control.hidesText();
    case Command::Paste:
        return control.writable() && !ModalService::instance().clipboardText().isEmpty();
    case Command::SelectAll:
        return control.hasText();
    }
    return false;
}

bool act(Command command, QWidget* widget)
{
    if (!canAct(command, widget))
        return false;
    // canAct has returned true, so the control is valid and, for Cut and Clear, has the selection
    // that removeSelection needs.
    TextControl control(widget);
    switch (command) {
    case Command::Undo:
        if (control.line)
            control.line->undo();
        else if (control.rich)
            control.rich->undo();
        else
            control.plain->undo();
        break;
    case Command::Cut:
        // The text must be copied first; once it is removed, there is no selection left to read.
        ModalService::instance().setClipboardText(control.selectedText());
        control.removeSelection();
        break;
    case Command::Copy:
        ModalService::instance().setClipboardText(control.selectedText());
        break;
    case Command::Paste: {
        const QString text = ModalService::instance().clipboardText();
        // Each of these inserts replaces the selection, if there is one.
        if (control.line)
            control.line->insert(text);
        else if (control.rich)
            control.rich->insertPlainText(text);
        else
            control.plain->insertPlainText(text);
        break;
    }
    case Command::Clear:
        control.removeSelection();
        break;
    case Command::SelectAll:
        if (control.line)
            control.line->selectAll();
        else if (control.rich)
            control.rich->selectAll();
        else
            control.plain->selectAll();
        break;
    }
    return true;
}

void updateEnabled(QMenu* menu, QWidget* target)
{
    if (!menu)
        return;
    QWidget* focus = target ? target : focusFor(menu);
    for (QAction* action : menu->actions()) {
        // Items whose object name is no command keep their enabled state.
        if (const std::optional<Command> command = commandOf(action->objectName()))
            action->setEnabled(canAct(*command, focus));
    }
}

void keepEnabled(QMenu* menu, QWidget* target)
{
    if (!menu)
        return;
    updateEnabled(menu, target);
    QPointer<QWidget> fixed(target);
    // Kept apart because a QPointer that has gone null looks the same as no target, and
    // updateEnabled would then fall back to the focused widget.
    const bool hasTarget = target != nullptr;
    guardedConnect(menu, &QMenu::aboutToShow, menu, QStringLiteral("EditCommands::updateEnabled"),
                   [menu, fixed, hasTarget] {
                       // A target that has gone leaves nothing to act on.
                       if (hasTarget && !fixed) {
                           for (QAction* action : menu->actions())
                               if (commandOf(action->objectName()))
                                   action->setEnabled(false);
                           return;
                       }
                       updateEnabled(menu, fixed);
                   });
}

} // namespace EditCommands
