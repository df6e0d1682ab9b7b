#pragma once

#include <QFont>
#include <QMainWindow>
#include <QStringList>
#include <functional>

// The main log-viewer window: the first window of the program, existing at most once.
class mainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Skelvane");
    static inline const QString kLogOption = QStringLiteral("--log=");
    static inline const QString kRgxOption = QStringLiteral("--rgx=");

    explicit mainWindow(QWidget* parent = nullptr);
    ~mainWindow() override;

    // The one main window; created (not yet shown) on first use. Closing it ends it.
    static mainWindow* instance();
    // The window that exists, or none.
    static mainWindow* existingInstance();

    // Help > About, set by start-up to the About box.
    static std::function<void(QWidget*)> aboutWindowHook;

    // Loads the preferences, applies the preferred view font and reads the command line
    // (the program name first). Runs once.
    void Event_Opening(const QStringList& arguments);

    const QString& commandLineLogPath() const { return mCommandLineLogPath; }
    const QString& commandLineRgxPath() const { return mCommandLineRgxPath; }
    const QFont& logViewFont() const { return mLogViewFont; }

    bool _FileQuit_Action();
    bool _HelpAbout_Action();

private:
    void processCommandLine(const QStringList& arguments);

    QString mCommandLineLogPath;
    QString mCommandLineRgxPath;
    QFont mLogViewFont;
    bool mOpened = false;
};
