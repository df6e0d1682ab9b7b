#pragma once

#include "platform/Color.h"

#include <QString>

class QAbstractButton;

// Colour swatch buttons: the preferences window's colour buttons and the coloured "Apply" buttons.
namespace ButtonUtils {
// Makes the button's icon a picture of the button's size filled with color, then sets its caption.
// An empty button raises NilObjectException before anything changes.
void setBevelButtonColor(QAbstractButton* button, const Color& color, const QString& caption);
} // namespace ButtonUtils
