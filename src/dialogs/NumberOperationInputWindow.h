#pragma once

#include "dialogs/NumberBaseInputWindow.h"

// The frame of the shift, AND and OR dialogs, which differ in their tables and in what they show
// for a stored base code that is no base: a value (`amount`, "1" when left empty), the input and
// output base (codes "d", "h", "b") and the output width (shown as stored; OK keeps 1 to 64, else
// -1). The record's output format and variable table are never touched.
class NumberOperationInputWindow : public NumberBaseInputWindow
{
    Q_OBJECT
public:
    QLineEdit* shiftAmountTextField() const { return control<QLineEdit>("shiftAmountTextField"); }

    void populateOpDesc() override;

protected:
    NumberOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor, const DialogSpec& spec,
                               BaseCodes::UnknownCode unknownBases);
    void Event_Opening() override;

private:
    const BaseCodes::UnknownCode mUnknownBases;
};
