#include "analysis/RegexWindowFast.h"
#include "app/StartUp.h"
#include "app/widgets/AboutWindow.h"
#include "app/widgets/App.h"
#include "designer/RegexDesignerWindow.h"
#include "logview/mainWindow.h"
#include "macroeditor/macroEditorWindow.h"
#include "platform/BackgroundJob.h"
#include "platform/Disposal.h"
#include "platform/NativeFileName.h"
#include "platform/widgets/GuardedApplication.h"
#include "platform/widgets/ModalService.h"
#include "settings/FontWindow.h"
#include "settings/PreferencesWindow.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// The arguments the application object is made with: the program's name alone. Qt acts on options
// of its own in what it is given (-reverse, -style, -display, -platform, ...) and takes them out;
// the command line is the program's, and only the main window reads it.
class ProgramNameOnly
{
public:
    explicit ProgramNameOnly(char** argv) : mArgv{argv && argv[0] ? argv[0] : mFallbackName, nullptr} {}
    ProgramNameOnly(const ProgramNameOnly&) = delete;
    ProgramNameOnly& operator=(const ProgramNameOnly&) = delete;

    // Both must outlive the application made with them.
    int& argc() { return mArgc; }
    char** argv() { return mArgv; }

private:
    char mFallbackName[9] = "skelvane";
    int mArgc = 1;
    char* mArgv[2];
};

// Qt ends the process through a fatal message when no platform can start (no display, a display
// that is gone, no compositor) and calls that a broken installation. While the application is
// being made, its messages are held: a fatal one ends the program with our own word instead, and
// the others are passed on once it has started.
class PlatformStart
{
public:
    PlatformStart() { mPrevious = qInstallMessageHandler(&PlatformStart::hold); }
    ~PlatformStart() { passOn(); }
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;

    // The application has started.
    void passOn()
    {
        if (!std::exchange(mHolding, false))
            return;
        qInstallMessageHandler(mPrevious);
        for (const Held& message : std::exchange(held(), {})) {
            const QMessageLogContext context(message.file.constData(), message.line,
                                             message.function.constData(), message.category.constData());
            qt_message_output(message.type, context, message.text);
        }
    }

private:
    struct Held
    {
        QtMsgType type;
        QByteArray file;
        int line;
        QByteArray function;
        QByteArray category;
        QString text;
    };
    static std::vector<Held>& held()
    {
        static std::vector<Held> messages;
        return messages;
    }
    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (type == QtFatalMsg) {
            std::fputs(qPrintable(StartUp::kNeedsGraphicalSession + QLatin1Char('\n')), stderr);
            std::fflush(stderr);
            std::_Exit(StartUp::kStartFailedStatus);
        }
        held().push_back({type, context.file, context.line, context.function, context.category, text});
    }

    QtMessageHandler mPrevious = nullptr;
    bool mHolding = true;
};

} // namespace

int main(int argc, char** argv)
{
    Disposal::returnFreedMemoryPromptly();

    // Early start-up: drawing at the screen's own resolution must be chosen before the
    // application exists; the dark appearance follows the palette without more set-up.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);

    // Without a platform to start on, the program says so in its own words.
    PlatformStart platformStart;
    // The application's event delivery is the last-chance handler: an exception that escapes a
    // handler is shown and the program keeps running.
    ProgramNameOnly applicationArguments(argv);
    GuardedApplication application(applicationArguments.argc(), applicationArguments.argv());
    platformStart.passOn();

    App app;
    ModalService::instance().closeColorPanel();
    mainWindow::aboutWindowHook = [](QWidget*) {
        AboutWindow* about = AboutWindow::instance();
        about->show();
        about->raise();
        about->activateWindow();
    };
    RegexWindowFast::installInMainWindow();
    RegexWindowFast::installCompileErrorBox();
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
