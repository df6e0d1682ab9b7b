#pragma once

#include "platform/widgets/NamedMenuBar.h"

// The menu bar of an analysis window: File, Edit, Format, Variables and Help, built from one
// fixed table. Items are found and bound by name; an item whose command the window cannot carry
// out (its window is not part of this build yet) is shown disabled. Edit items without a handler
// act on the focused text control.
class RAWMainMenuBar : public NamedMenuBar
{
    Q_OBJECT
public:
    explicit RAWMainMenuBar(QWidget* parent = nullptr);

    // Shows an item enabled or not (an item with no handler is always disabled).
    void setItemAvailable(const QString& itemName, bool available);
};
