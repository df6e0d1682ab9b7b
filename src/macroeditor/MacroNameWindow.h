#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

// The "Macro Name" dialog: collects one name, as typed, for the macro list's Add and Edit. It
// tests nothing (the list tests that the name is free); OK sets valid and takes the field's text,
// Cancel and the close box leave macroName as the constructor set it.
class MacroNameWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    // name is shown in the field when the dialog opens.
    explicit MacroNameWindow(const QString& name);

    QString macroName;

    QLineEdit* macroNameTextField() const { return control<QLineEdit>("macroNameTextField"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
