#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The number of lines an extra-lines action takes into its search's results after each match,
// kept in `amount` as typed.
class LinePWindowOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit LinePWindowOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QLabel* Label2() const { return control<QLabel>("Label2"); }
    QLineEdit* numExtraLinesTextField() const { return control<QLineEdit>("numExtraLinesTextField"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
