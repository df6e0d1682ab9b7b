#pragma once

#include "settings/DesktopColorPicker.h"

#include <QPointer>
#include <QString>

class PreferencesWindow;

// The preferences dialog's colour picker: it carries the key of the colour it was opened for and
// hands every chosen colour with that key to its dialog. The dialog is held weakly: a colour
// chosen after the dialog has gone is dropped.
class ButtonAssocColorPicker : public DesktopColorPicker
{
public:
    explicit ButtonAssocColorPicker(const QString& key);

    void setParent(PreferencesWindow* window);

    // The colour key, such as "LMGoodRes".
    QString colorType;
    // The dialog that receives the chosen colours.
    QPointer<PreferencesWindow> parent;

protected:
    // Hands the colour and the key to the dialog; NilObjectException without one.
    void Event_ColorSelected(const Color& color) override;
};
