#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The arguments of an insert action: the step (`amount`, "1" when left empty), the text to insert
// (`inputBase`) and the side counted from (`outputBase`, "Left" or "Right" or as typed).
class InsertStrOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit InsertStrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QLineEdit* toInsertTextField() const { return control<QLineEdit>("toInsertTextField"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QLabel* Label2() const { return control<QLabel>("Label2"); }
    QLineEdit* everyNthPosTextField() const { return control<QLineEdit>("everyNthPosTextField"); }
    QLabel* Label3() const { return control<QLabel>("Label3"); }
    QComboBox* startPosComboBox() const { return control<QComboBox>("startPosComboBox"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
