#pragma once

#include <QMenuBar>
#include <QObject>
#include <QPointer>
#include <QString>

// The application object: its version data, the main menu bar, and the rule that the program quits
// when its last window has closed. There is one per process, reached through App::instance().
class App : public QObject
{
    Q_OBJECT
public:
    // From the project's version in CMake.
    static constexpr int kMajorVersion = SKELVANE_VERSION_MAJOR;
    static constexpr int kMinorVersion = SKELVANE_VERSION_MINOR;
    static constexpr int kBugVersion = SKELVANE_VERSION_PATCH;
    static constexpr int kStageCode = 3;
    static constexpr int kNonReleaseVersion = 87;
    static inline const QString kVersionText1 = QStringLiteral("Halvorix");
    static inline const QString kApplicationName = QStringLiteral("Skelvane");

    App();
    ~App() override;

    // The registered application object, or nullptr before start-up created it.
    static App* instance();

    // Major, minor and bug version with dots ("1.4.0").
    static QString versionString();

    int MajorVersion = kMajorVersion;
    int MinorVersion = kMinorVersion;
    int BugVersion = kBugVersion;
    int StageCode = kStageCode;
    int NonReleaseVersion = kNonReleaseVersion;
    QString ShortVersion = kVersionText1;
    QString LongVersion;
    QString PackageInfo;

    void setMenuBar(QMenuBar* menuBar) { mMenuBar = menuBar; }
    QMenuBar* MenuBar() const { return mMenuBar; }

    // The application's Opening: quit automatically when the last window has closed.
    void Event_Opening();
    bool AllowAutoQuit() const;

private:
    QPointer<QMenuBar> mMenuBar;
    static App* sInstance;
};
