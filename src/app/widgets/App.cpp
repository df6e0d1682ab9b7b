/*
 * Constructing an App registers it as the process-wide instance unless one is already registered,
 * and gives Qt its name, organisation and version; the destructor clears the registration only if
 * it is its own, so a second App leaves the first in place.
 */
#include "app/widgets/App.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMenuBar>

App* App::sInstance = nullptr;

App::App()
{
    setObjectName(QStringLiteral("App"));
    if (!sInstance)
        sInstance = this;
    QCoreApplication::setApplicationName(kApplicationName);
    QCoreApplication::setOrganizationName(kVersionText1);
    QCoreApplication::setApplicationVersion(versionString());
}

App::~App()
{
    if (sInstance == this)
        sInstance = nullptr;
}

App* App::instance()
{
    return sInstance;
}

QString App::versionString()
{
    return QStringLiteral("%1.%2.%3").arg(kMajorVersion).arg(kMinorVersion).arg(kBugVersion);
}

void App::Event_Opening()
{
    QGuiApplication::setQuitOnLastWindowClosed(true);
}

bool App::AllowAutoQuit() const
{
    return QGuiApplication::quitOnLastWindowClosed();
}
