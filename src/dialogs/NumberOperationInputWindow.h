#pragma once

#include "dialogs/NumberBaseInputWindow.h"

// The frame of the shift, AND and OR dialogs, which differ only in their tables: a value
// (`amount`, "1" when left empty), the input and output base (codes "d", "h", "b") and the output
// width (1 to 64, else -1). The record's output format and variable table are never touched.
class NumberOperationInputWindow : public NumberBaseInputWindow
{
    Q_OBJECT
public:
    QLineEdit* shiftAmountTextField() const { return control<QLineEdit>("shiftAmountTextField"); }

    void populateOpDesc() override;

protected:
    using NumberBaseInputWindow::NumberBaseInputWindow;
    void Event_Opening() override;
};
