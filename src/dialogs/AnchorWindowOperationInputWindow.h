#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The start and end anchor patterns of an anchor-window action (`amount` and `inputBase`, as
// typed; an empty end keeps a window open to the end of the file). Nothing is compiled here.
class AnchorWindowOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit AnchorWindowOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QLabel* Label2() const { return control<QLabel>("Label2"); }
    QLineEdit* endLineRegexTextField() const { return control<QLineEdit>("endLineRegexTextField"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QLineEdit* startLineRegexTextField() const { return control<QLineEdit>("startLineRegexTextField"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
