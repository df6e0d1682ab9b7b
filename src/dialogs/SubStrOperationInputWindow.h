#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The arguments of a substring action: the start position (`amount`, "0" when left empty), the
// number of characters (`inputBase`) and the side counted from (`outputBase`), all as typed.
class SubStrOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit SubStrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QLabel* Label2() const { return control<QLabel>("Label2"); }
    QLineEdit* numCharTextField() const { return control<QLineEdit>("numCharTextField"); }
    QLabel* Label3() const { return control<QLabel>("Label3"); }
    QComboBox* startPosComboBox() const { return control<QComboBox>("startPosComboBox"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QLineEdit* startPosTextField() const { return control<QLineEdit>("startPosTextField"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
