/*
 * Passes chosen colours and their key on to the preferences window given to setParent.
 */
#include "settings/ButtonAssocColorPicker.h"

#include "platform/Exceptions.h"
#include "settings/PreferencesWindow.h"

ButtonAssocColorPicker::ButtonAssocColorPicker(const QString& key) : colorType(key) {}

void ButtonAssocColorPicker::setParent(PreferencesWindow* window)
{
    parent = window;
}

void ButtonAssocColorPicker::Event_ColorSelected(const Color& color)
{
    // Also null once the window is destroyed; the callback made in Show swallows this exception.
    if (!parent)
        throw NilObjectException(QStringLiteral("The colour picker belongs to no open preferences window"));
    parent->handleColorSelection(color, colorType);
}
