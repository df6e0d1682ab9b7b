#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The arguments of an equation action: the equation (with "$x" for the captured value), the input
// and output base (codes "d", "h", "b", "f") and the width field, which holds the output bit width
// for an integer result and the number format for a "Double" one.
class MathOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;
    // The format written for a "Double" output whose width field was left at "-1".
    static inline const QString kDefaultDoubleFormat = QStringLiteral("#.##");

    explicit MathOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QLineEdit* equationTextField() const { return control<QLineEdit>("equationTextField"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QLabel* Label2() const { return control<QLabel>("Label2"); }
    QLabel* Label3() const { return control<QLabel>("Label3"); }
    QLabel* Label4() const { return control<QLabel>("Label4"); }
    QComboBox* inputBaseComboBox() const { return control<QComboBox>("inputBaseComboBox"); }
    QComboBox* outputBaseComboBox() const { return control<QComboBox>("outputBaseComboBox"); }
    QLineEdit* truncationSizeTextField() const { return control<QLineEdit>("truncationSizeTextField"); }
    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
