#include "mainWindow.h"

#include "FontUtils.h"
#include "MainMenuBar.h"
#include "MainWindowPreferencesState.h"
#include "UIThread.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QCoreApplication>

std::function<void(QWidget*)> mainWindow::aboutWindowHook;

namespace {
mainWindow* gInstance = nullptr;
}

mainWindow::mainWindow(QWidget* parent) : QMainWindow(parent)
{
    UIThread::check(QStringLiteral("mainWindow"));
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(kTitle);
    if (!gInstance)
        gInstance = this;
    auto* bar = new MainMenuBar(this);
    setMenuBar(bar);
    bar->AddMenuHandler(QStringLiteral("FileQuit"), [this](qint64) { return _FileQuit_Action(); });
    bar->AddMenuHandler(QStringLiteral("HelpAbout"), [this](qint64) { return _HelpAbout_Action(); });

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("contentArea"));
    setCentralWidget(content);
    resize(600, 400 + bar->sizeHint().height());
    setMinimumSize(64, 64);
    WindowPlacement::centerOnMainScreen(this);
}

mainWindow::~mainWindow()
{
    if (gInstance == this)
        gInstance = nullptr;
}

mainWindow* mainWindow::instance()
{
    if (!gInstance) {
        auto* window = new mainWindow();
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    return gInstance;
}

mainWindow* mainWindow::existingInstance()
{
    return gInstance;
}

void mainWindow::Event_Opening(const QStringList& arguments)
{
    if (mOpened)
        return;
    mOpened = true;
    MainWindowPreferencesState* prefs = MainWindowPreferencesState::getInstance();
    prefs->loadPrefs();
    mLogViewFont = FontUtils::fontFor(prefs->logViewFontName, prefs->logViewFontSize);
    processCommandLine(arguments);
}

void mainWindow::processCommandLine(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(kLogOption))
            mCommandLineLogPath = argument.mid(kLogOption.size());
        else if (argument.startsWith(kRgxOption))
            mCommandLineRgxPath = argument.mid(kRgxOption.size());
    }
}

bool mainWindow::_HelpAbout_Action()
{
    if (aboutWindowHook)
        aboutWindowHook(this);
    return true;
}

bool mainWindow::_FileQuit_Action()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
    return true;
}
