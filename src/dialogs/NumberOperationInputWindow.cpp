#include "dialogs/NumberOperationInputWindow.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
const QString kDefaultAmount = QStringLiteral("1");
}

NumberOperationInputWindow::NumberOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor,
                                                       const DialogSpec& spec,
                                                       BaseCodes::UnknownCode unknownBases)
    : NumberBaseInputWindow(std::move(descriptor), spec), mUnknownBases(unknownBases)
{
}

void NumberOperationInputWindow::Event_Opening()
{
    openBases(false, mUnknownBases);
    if (!operationDesc)
        return;
    shiftAmountTextField()->setText(operationDesc->amount);
    // A width from a saved analysis may lie outside 1 to 64; it shows as stored and OK makes it -1.
    truncationSizeTextField()->setText(QString::number(operationDesc->truncationSize));
}

void NumberOperationInputWindow::populateOpDesc()
{
    OperationDescriptor& target = record();
    const QString amount = shiftAmountTextField()->text();
    const QString inputBase = BaseCodes::codeForLabel(inputBaseComboBox()->currentText(), false);
    const QString outputBase = BaseCodes::codeForLabel(outputBaseComboBox()->currentText(), false);
    const qint64 width = BaseCodes::widthFromText(truncationSizeTextField()->text());
    target.amount = amount.isEmpty() ? kDefaultAmount : amount;
    target.inputBase = inputBase;
    target.outputBase = outputBase;
    target.truncationSize = width;
}
