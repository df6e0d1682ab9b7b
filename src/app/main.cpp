#include "GuardedApplication.h"
#include "MainMenuBar.h"
#include "mainWindow.h"

int main(int argc, char** argv)
{
    GuardedApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Skelvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.0"));
    mainWindow* window = mainWindow::instance();
    window->show();
    window->Event_Opening(QCoreApplication::arguments());
    return application.exec();
}
