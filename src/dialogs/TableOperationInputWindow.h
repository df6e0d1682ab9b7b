#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The arguments of a table action: the table name (`amount`), the column headers (`inputBase`)
// and the column arguments (`outputBase`), the two lists separated by ";". OK refuses a comma in
// either list with a message and keeps the dialog open; the name may hold any text.
class TableOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;
    static inline const QString kListCommaMessage = QStringLiteral(
        "Column header and argument lists can not have commas. Did you mean to use semicolons?");

    explicit TableOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QLabel* Label2() const { return control<QLabel>("Label2"); }
    QLineEdit* colArgTextField() const { return control<QLineEdit>("colArgTextField"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QLineEdit* colHeaderTextField() const { return control<QLineEdit>("colHeaderTextField"); }
    QLabel* Label3() const { return control<QLabel>("Label3"); }
    QLineEdit* tableNameTextField() const { return control<QLineEdit>("tableNameTextField"); }

    void okButton_Pressed() override;
    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
