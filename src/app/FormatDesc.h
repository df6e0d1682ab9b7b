#pragma once

#include "platform/Color.h"

#include <QString>

// A display format chosen in the font dialog: font name, size and the text and background colours.
struct FormatDesc
{
    Color bCol;
    Color fCol;
    QString fontName;
    qint64 fontSize = 0;
};
