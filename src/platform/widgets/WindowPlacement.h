#pragma once

class QWidget;

// Every window of the system opens centred on the main screen.
namespace WindowPlacement {
void centerOnMainScreen(QWidget* window);
}
