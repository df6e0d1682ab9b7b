#pragma once

#include "model/OperationDescriptor.h"
#include "scripteditor/ScintillaControlMBS.h"
#include "scripteditor/XojoScriptOperationInputWindow.h"

#include <QByteArray>
#include <memory>
#include <ostream>

// Failures print texts as texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A script dialog opened on a record holding name and source, as the mapping tree opens it.
struct OpenedDialog
{
    std::shared_ptr<OperationDescriptor> record = std::make_shared<OperationDescriptor>();
    std::unique_ptr<XojoScriptOperationInputWindow> dialog;

    explicit OpenedDialog(const QString& source = {}, const QString& name = {})
    {
        record->inputBase = source;
        record->amount = name;
        dialog = std::make_unique<XojoScriptOperationInputWindow>(record);
    }
    ScintillaControlMBS* editor() const { return dialog->ScintillaControl(); }
};

// Styles and folds the whole text now, as the editor would while it scrolls through it.
inline void styleAll(ScintillaControlMBS* editor)
{
    editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0ul, -1l);
}

// The byte offset of the n-th occurrence (from 0) of a piece of text in the editor.
inline qint64 offsetOf(ScintillaControlMBS* editor, const QByteArray& piece, int occurrence = 0)
{
    const QByteArray text = editor->Bytes();
    qint64 at = -1;
    for (int k = 0; k <= occurrence; ++k) {
        at = text.indexOf(piece, at + 1);
        if (at < 0)
            return -1;
    }
    return at;
}
