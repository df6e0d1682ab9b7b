#pragma once

#include "dialogs/NumberBaseInputWindow.h"

// The arguments of an equation action: the equation (with "$x" for the captured value), the input
// and output base (codes "d", "h", "b", "f") and the width field, which holds the output bit width
// for an integer result and the number format for a "Double" one.
class MathOperationInputWindow : public NumberBaseInputWindow
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;
    // The format written for a "Double" output whose width field was left at "-1".
    static inline const QString kDefaultDoubleFormat = QStringLiteral("#.##");

    explicit MathOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor);

    QLineEdit* equationTextField() const { return control<QLineEdit>("equationTextField"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
