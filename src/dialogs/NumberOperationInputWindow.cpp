#include "dialogs/NumberOperationInputWindow.h"

#include "dialogs/BaseCodes.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
const QString kDefaultAmount = QStringLiteral("1");
}

void NumberOperationInputWindow::Event_Opening()
{
    openBases(false);
    if (!operationDesc)
        return;
    shiftAmountTextField()->setText(operationDesc->amount);
    truncationSizeTextField()->setText(BaseCodes::textForWidth(operationDesc->truncationSize));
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
