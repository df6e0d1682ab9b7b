#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The first and last line (counted from 1) of the window of file lines the searches after a
// line-window action are restricted to: `amount` and `inputBase`, an empty end stored as "-1".
class LineWindowOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;
    static inline const QString kToEndOfFile = QStringLiteral("-1");

    explicit LineWindowOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QLabel* Label2() const { return control<QLabel>("Label2"); }
    QLineEdit* endLineNumTextField() const { return control<QLineEdit>("endLineNumTextField"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QLineEdit* startLineNumTextField() const { return control<QLineEdit>("startLineNumTextField"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
