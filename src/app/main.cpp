#include "app/CommandLine.h"
#include "app/MainWindowPreferencesState.h"
#include "app/widgets/AboutWindow.h"
#include "app/widgets/App.h"
#include "logfile/RipGrepEngine.h"
#include "logview/mainWindow.h"
#include "platform/widgets/GuardedApplication.h"
#include "platform/widgets/ModalService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>

namespace {

// Answers --help without a display: only the core application exists.
int printHelp(int argc, char** argv)
{
    QCoreApplication core(argc, argv);
    CommandLine::HelpFacts facts;
    facts.version = App::versionString();
    facts.logOption = mainWindow::kLogOption;
    facts.rgxOption = mainWindow::kRgxOption;
    facts.preferencesFile = MainWindowPreferencesState::preferencesLocation().file;
    facts.lineSearchLibrary = RipGrepEngine(QString()).libraryPath();
    facts.lineSearchLibraryFound = QFileInfo(facts.lineSearchLibrary).isFile();
    std::fputs(CommandLine::helpText(facts).toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (CommandLine::wantsHelp(argc, argv))
        return printHelp(argc, argv);

    // Early start-up: drawing at the screen's own resolution must be chosen before the
    // application exists; the dark appearance follows the palette without more set-up.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    // The application's event delivery is the last-chance handler: an exception that escapes a
    // handler is shown and the program keeps running.
    GuardedApplication application(argc, argv);

    App app;
    ModalService::instance().closeColorPanel();
    mainWindow::aboutWindowHook = [](QWidget*) {
        AboutWindow* about = AboutWindow::instance();
        about->show();
        about->raise();
        about->activateWindow();
    };
    app.Event_Opening();

    // The default window; it stays open on its own and quits the program when it closes last.
    mainWindow* window = mainWindow::instance();
    app.setMenuBar(window->menuBar());
    window->show();
    window->Event_Opening(QCoreApplication::arguments());

    return application.exec();
}
