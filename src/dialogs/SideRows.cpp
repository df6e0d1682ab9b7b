#include "dialogs/SideRows.h"

#include <QComboBox>

namespace SideRows {

void fill(QComboBox* box)
{
    const QString text = box->currentText();
    box->addItems({kLeft, kRight});
    // Adding rows to an empty box chooses the first one; the side stays what it was.
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

} // namespace SideRows
