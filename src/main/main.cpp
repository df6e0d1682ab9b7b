#include "analysis/RegexWindowFast.h"
#include "app/CommandLine.h"
#include "app/MainWindowPreferencesState.h"
#include "app/widgets/AboutWindow.h"
#include "app/widgets/App.h"
#include "designer/RegexDesignerWindow.h"
#include "logfile/RipGrepEngine.h"
#include "logview/mainWindow.h"
#include "macroeditor/macroEditorWindow.h"
#include "platform/BackgroundJob.h"
#include "platform/Disposal.h"
#include "platform/NativeFileName.h"
#include "platform/widgets/GuardedApplication.h"
#include "platform/widgets/ModalService.h"
#include "settings/FontWindow.h"
#include "settings/PreferencesWindow.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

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
    Disposal::returnFreedMemoryPromptly();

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
    RegexWindowFast::installInMainWindow();
    PreferencesWindow::installInMainWindow();
    FontWindow::installInAnalysisWindow();
    RegexDesignerWindow::installInAnalysisWindows();
    macroEditorWindow::installInAnalysisWindow();
    app.Event_Opening();

    // The default window; it stays open on its own and quits the program when it closes last.
    mainWindow* window = mainWindow::instance();
    app.setMenuBar(window->menuBar());
    window->show();
    // File names on the command line keep their own bytes, UTF-8 or not.
    window->Event_Opening(NativeFileName::arguments(argc, argv));

    const int code = application.exec();
    // The windows' hits need not be freed one by one on the way out.
    Disposal::leaveTheRestAtExit();
    // A worker stuck in a blocking call (a file on a hung mount, say) must not keep the program
    // alive, nor run while the program's statics are torn down: end at once.
    if (BackgroundJob::runningJobs() > 0) {
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
