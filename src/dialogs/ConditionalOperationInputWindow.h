#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The pattern a conditional action's argument must match for its sub-actions to run, kept in
// `amount` as typed. The prompt names the tested argument: "If " + argumentName + " equals.... ".
class ConditionalOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit ConditionalOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    // Set by the opener before the dialog is shown; the prompt is built from it when it opens.
    QString argumentName = QStringLiteral("\"\"");

    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QLabel* IfCondLabel() const { return control<QLabel>("IfCondLabel"); }
    QLineEdit* conditionalTextField() const { return control<QLineEdit>("conditionalTextField"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
