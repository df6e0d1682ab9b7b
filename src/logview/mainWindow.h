#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class MainMenuBar;

// The main log-viewer window: the first window of the program, existing at most once.
class mainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Skelvane");
    static inline const QString kLogOption = QStringLiteral("--log=");
    static inline const QString kRgxOption = QStringLiteral("--rgx=");

    // The open main window, or a new one, which opens at once (its Opening runs in the constructor).
    static mainWindow* instance();
    // The open main window, or nullptr; never creates one.
    static mainWindow* existingInstance();

    // Loads the preferences, applies the preferred view font and reads the command line.
    void Event_Opening();
    // Takes the "--log=" and "--rgx=" values of the arguments (the program name first).
    void processCommandLine(const QStringList& arguments);

    const QString& commandLineLogPath() const { return mCommandLineLogPath; }
    const QString& commandLineRgxPath() const { return mCommandLineRgxPath; }
    const QFont& logViewFont() const { return mLogViewFont; }

    void HelpAbout_Action();
    void FileQuit_Action();

private:
    mainWindow();
    void bindMenuHandlers(MainMenuBar* menuBar);

    QString mCommandLineLogPath;
    QString mCommandLineRgxPath;
    QFont mLogViewFont;

    static QPointer<mainWindow> sInstance;
};
