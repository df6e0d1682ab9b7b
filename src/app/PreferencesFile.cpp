#include "MainWindowPreferencesState.h"

// Reading and writing the preferences file. Until the file code lands the defaults stay.
void MainWindowPreferencesState::loadPrefs() {}

void MainWindowPreferencesState::savePrefs()
{
    triggerChange();
}
