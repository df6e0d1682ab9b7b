#pragma once

#include "platform/Color.h"

#include <QString>
#include <functional>

class QObject;
class QWidget;

// The few things the main window and its canvases take from the application's shared
// preferences and services, in one place: the log view's font and colours for the appearance in
// force, change notification, the clipboard and the user's error box.
namespace LogViewPreferences {

void load();
QString fontName();
qint64 fontSize();
Color foreColor();
Color backColor();
void setFont(const QString& name, qint64 size);
void setColors(Color lightFore, Color lightBack, Color darkFore, Color darkBack);
bool save();

// Calls the function whenever the preferences are saved; once per object.
void addListener(QObject* owner, std::function<void()> onChange);
void removeListener(QObject* owner);

void setClipboardText(const QString& text);
void showUserError(const QString& message);
QString chooseOpenFile(QWidget* parent);

} // namespace LogViewPreferences
