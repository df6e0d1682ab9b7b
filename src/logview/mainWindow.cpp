#include "mainWindow.h"

#include "AboutWindow.h"
#include "EventGuard.h"
#include "FontUtils.h"
#include "MainMenuBar.h"
#include "MainWindowPreferencesState.h"
#include "UIThread.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>

QPointer<mainWindow> mainWindow::sInstance;

mainWindow* mainWindow::instance()
{
    UIThread::check(QStringLiteral("mainWindow"));
    if (!sInstance) {
        sInstance = new mainWindow();
        sInstance->show();
        sInstance->Event_Opening();
    }
    return sInstance;
}

mainWindow* mainWindow::existingInstance()
{
    return sInstance;
}

mainWindow::mainWindow()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(kTitle);
    MainMenuBar* menuBar = MainMenuBar::instance();
    setMenuBar(menuBar);
    bindMenuHandlers(menuBar);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("mainWindowContent"));
    setCentralWidget(content);
    resize(600, 400 + menuBar->sizeHint().height());
    setMinimumSize(64, 64);
    WindowPlacement::centerOnMainScreen(this);
}

void mainWindow::bindMenuHandlers(MainMenuBar* menuBar)
{
    struct Binding
    {
        const char* item;
        void (mainWindow::*handler)();
    };
    const Binding bindings[] = {
        {"HelpAbout", &mainWindow::HelpAbout_Action},
        {"FileQuit", &mainWindow::FileQuit_Action},
    };
    for (const Binding& binding : bindings) {
        QAction* action = menuBar->item(QString::fromLatin1(binding.item));
        if (!action)
            continue;
        const auto handler = binding.handler;
        connect(action, &QAction::triggered, this,
                EventGuard::wrap(QStringLiteral("mainWindow::") + QString::fromLatin1(binding.item),
                                 [this, handler] { (this->*handler)(); }));
    }
}

void mainWindow::Event_Opening()
{
    MainWindowPreferencesState* prefs = MainWindowPreferencesState::getInstance();
    prefs->loadPrefs();
    mLogViewFont = FontUtils::fontFor(prefs->logViewFontName, prefs->logViewFontSize);
    processCommandLine(QCoreApplication::arguments());
}

void mainWindow::processCommandLine(const QStringList& arguments)
{
    // The first argument is the program itself.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(kLogOption))
            mCommandLineLogPath = argument.mid(kLogOption.size());
        else if (argument.startsWith(kRgxOption))
            mCommandLineRgxPath = argument.mid(kRgxOption.size());
    }
}

void mainWindow::HelpAbout_Action()
{
    AboutWindow* about = AboutWindow::instance();
    about->show();
    about->raise();
    about->activateWindow();
}

void mainWindow::FileQuit_Action()
{
    QApplication::closeAllWindows();
    QCoreApplication::quit();
}
