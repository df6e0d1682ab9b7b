#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The arguments of a replace action: the text to replace (`inputBase`) and its replacement
// (`outputBase`), both as typed.
class ReplaceStrOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    explicit ReplaceStrOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QLineEdit* toReplaceTextField() const { return control<QLineEdit>("toReplaceTextField"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QLabel* Label2() const { return control<QLabel>("Label2"); }
    QLineEdit* replaceWithTextField() const { return control<QLineEdit>("replaceWithTextField"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
