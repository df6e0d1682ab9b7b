#include "dialogs/NumberBaseInputWindow.h"

void NumberBaseInputWindow::openBases(bool withDouble, BaseCodes::UnknownCode unknown)
{
    const QStringList rows = BaseCodes::labels(withDouble);
    outputBaseComboBox()->addItems(rows);
    inputBaseComboBox()->addItems(rows);
    outputBaseComboBox()->setCurrentIndex(0);
    inputBaseComboBox()->setCurrentIndex(0);
    if (!operationDesc)
        return;
    inputBaseComboBox()->setEditText(BaseCodes::labelForCode(operationDesc->inputBase, withDouble, unknown));
    outputBaseComboBox()->setEditText(
        BaseCodes::labelForCode(operationDesc->outputBase, withDouble, unknown));
}
