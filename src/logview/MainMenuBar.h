#pragma once

#include "platform/widgets/NamedMenuBar.h"

// The application's menu bar: File, Edit, Regex and Help. Its items are named; the window that
// shows the bar registers a handler per item name, and choosing an item runs the handler
// registered under its name. Edit items without a handler go to the focused control's own
// handler of the same name, else act on the focused text control, and are enabled only where
// they can act. The bar itself holds no logic.
class MainMenuBar : public NamedMenuBar
{
    Q_OBJECT
public:
    explicit MainMenuBar(QWidget* parent = nullptr);
};
