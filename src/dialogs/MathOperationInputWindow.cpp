#include "dialogs/MathOperationInputWindow.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

const char* const kHelp = "Enter the parameters for math operation\n"
                          "    + Equation - the equation to apply to the match value, \n"
                          "                          use $x as a place holder to the value of the RegEx \n"
                          "                          capture group.\n"
                          "\n"
                          "    + Input Base\t- the base of the value being operated on\n"
                          "\t\t\t          (i.e. decimal, hex, binary, double)\n"
                          "    + Output Base\t- the base used to express the result.\n"
                          "    + Output Width\t- the number of bits used to express the \n"
                          "\t\t\t           result, this can be used to truncate the result.\n"
                          "\t\t\t          -1 uses minimum number of bits. \n"
                          "\n"
                          "\t\t\t\tIf outputting a double (values with decimal places), \n"
                          "                               the output width is a formatting string e.g #.## \n"
                          "                               will present the output value as a number with \n"
                          "                               two decimal places.";

const ControlSpec kControls[] = {
    {ControlKind::TextField, "equationTextField", "", 167, 20, 555, 22, kLockLT, 0},
    {ControlKind::Label, "Label1", "Equation", 20, 22, 135, 20, kLockLT, 1},
    {ControlKind::Label, "Label2", "Input Base", 20, 54, 135, 20, kLockLT, 2},
    {ControlKind::Label, "Label3", "Output Base", 20, 86, 135, 20, kLockLT, 3},
    {ControlKind::Label, "Label4", "Output Bit Width", 20, 118, 135, 20, kLockLT, 4},
    {ControlKind::ComboBox, "inputBaseComboBox", "", 167, 54, 88, 22, kLockLT, 5},
    {ControlKind::ComboBox, "outputBaseComboBox", "", 167, 88, 88, 22, kLockLT, 6},
    {ControlKind::TextField, "truncationSizeTextField", "-1", 167, 118, 88, 22, kLockLT, 7},
    {ControlKind::HelpArea, "helpTextArea", kHelp, 267, 54, 455, 276, kLockLTRB, 8},
    {ControlKind::Button, "okButton", "OK", 20, 308, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 140, 308, 80, 22, kLockLB, 10, CancelButton},
};

const QString kNoWidth = QStringLiteral("-1");

bool isDoubleLabel(const QString& label)
{
    return label.compare(BaseCodes::kDouble, Qt::CaseInsensitive) == 0;
}

bool isDoubleCode(const QString& code)
{
    return code.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0;
}

} // namespace

const DialogSpec MathOperationInputWindow::kSpec{"MathOperationInputWindow", "OR Operation Arguments",
                                                 QSize(742, 338), kControls};

MathOperationInputWindow::MathOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor)
    : NumberBaseInputWindow(std::move(descriptor), kSpec)
{
}

void MathOperationInputWindow::Event_Opening()
{
    openBases(true, BaseCodes::UnknownCode::AsDecimal);
    if (!operationDesc) {
        inputBaseComboBox()->setEditText(BaseCodes::kDecimal);
        outputBaseComboBox()->setEditText(BaseCodes::kDecimal);
        equationTextField()->clear();
        truncationSizeTextField()->setText(kNoWidth);
        return;
    }
    equationTextField()->setText(operationDesc->amount);
    truncationSizeTextField()->setText(isDoubleCode(operationDesc->outputBase)
                                           ? operationDesc->outputFormat
                                           : QString::number(operationDesc->truncationSize));
}

void MathOperationInputWindow::populateOpDesc()
{
    OperationDescriptor& target = record();
    const QString outputLabel = outputBaseComboBox()->currentText();
    const QString widthText = truncationSizeTextField()->text();
    target.truncationSize = -1;
    target.amount = equationTextField()->text();
    target.inputBase = BaseCodes::codeForLabel(inputBaseComboBox()->currentText(), true);
    target.outputBase = BaseCodes::codeForLabel(outputLabel, true);
    // The width field holds a number format for a floating-point result; the text form then
    // carries the format in place of the width.
    if (isDoubleLabel(outputLabel))
        target.outputFormat = widthText == kNoWidth ? kDefaultDoubleFormat : widthText;
    else
        target.truncationSize = BaseCodes::widthFromText(widthText);
}
