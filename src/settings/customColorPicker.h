#pragma once

#include "settings/DesktopColorPicker.h"

#include <QObject>
#include <QPointer>

// The colour picker of the font dialog: it knows the dialog that hosts it, which the dialog's
// colour handlers reach through it. The link is weak: a picker whose dialog has gone drops the
// colours it is still given.
class customColorPicker : public DesktopColorPicker
{
public:
    // The hosting dialog; set when the dialog opens.
    QPointer<QObject> parent;
};
