/*
 * Answers each question about the log view's font and colours from the main window while one
 * exists, and from the stored preferences otherwise.
 */
#include "settings/MainViewFormat.h"

#include "logview/LogViewPreferences.h"
#include "logview/mainWindow.h"

namespace MainViewFormat {

QString fontName()
{
    // Looked up at each call with nothing cached, so answers change once a main window appears or
    // goes.
    if (const mainWindow* window = mainWindow::existingInstance())
        return window->getFontName();
    return LogViewPreferences::fontName();
}

qint64 fontSize()
{
    if (const mainWindow* window = mainWindow::existingInstance())
        return window->getFontSize();
    return LogViewPreferences::fontSize();
}

Color foreColor()
{
    if (const mainWindow* window = mainWindow::existingInstance())
        return window->getForeColor();
    return LogViewPreferences::foreColor();
}

Color backColor()
{
    if (const mainWindow* window = mainWindow::existingInstance())
        return window->getBackColor();
    return LogViewPreferences::backColor();
}

} // namespace MainViewFormat
