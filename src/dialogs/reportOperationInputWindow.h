#pragma once

#include "dialogs/ArgumentDialog.h"
#include "platform/widgets/RadioGroup.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The arguments of a report action: the report name with an optional "::" heading (`amount`),
// whether the report is cleared first (`outputBase` "yes" or "no") and the order word with the
// population flag (`inputBase`, e.g. "byCmdsAppend::no_auto"). The flag's controls stay hidden;
// a stored flag passes through unchanged.
class reportOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit reportOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QLabel* Label3() const { return control<QLabel>("Label3"); }
    QLineEdit* reportNameTextField() const { return control<QLineEdit>("reportNameTextField"); }
    RadioGroup* clearFirstButtonGroup() const { return control<RadioGroup>("clearFirstButtonGroup"); }
    QLabel* Label4() const { return control<QLabel>("Label4"); }
    QLabel* Label5() const { return control<QLabel>("Label5"); }
    RadioGroup* orderTypeButtonGroup() const { return control<RadioGroup>("orderTypeButtonGroup"); }
    QLabel* Label6() const { return control<QLabel>("Label6"); }
    RadioGroup* autoPopButtonGroup() const { return control<RadioGroup>("autoPopButtonGroup"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
