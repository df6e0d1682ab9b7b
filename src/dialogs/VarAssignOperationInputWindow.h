#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

// The variable a variable-assignment action stores its span's text in (`inputBase`; an empty name
// is stored as "undef"). Every change of the name is checked: the first rule it breaks shows in
// errorLabel and disables OK. A name the variable table holds is refused.
class VarAssignOperationInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;
    static inline const QString kNeedsDollar = QStringLiteral("Variable needs to begin with $");
    static inline const QString kJustDollar = QStringLiteral("Variable cant just be a $");
    static inline const QString kHasSpaces = QStringLiteral("Variable cannot have any spaces");
    static inline const QString kAlreadyUsed = QStringLiteral("Variable has already been used");
    static inline const QString kUndefinedName = QStringLiteral("undef");

    explicit VarAssignOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QLineEdit* varNameTextField() const { return control<QLineEdit>("varNameTextField"); }
    QLabel* errorLabel() const { return control<QLabel>("errorLabel"); }

    // The live check: shows the first broken rule and enables OK only when there is none.
    void varNameTextField_TextChanged();
    // The message of the first rule the name breaks, or the empty text.
    QString checkName(const QString& name) const;

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
