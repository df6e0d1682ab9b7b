#pragma once

#include <functional>

#include "app/preferenceChangeListener.h"
#include "platform/Color.h"

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>

// The preferences of the whole application: one shared object reached through getInstance. Which
// preferences are saved and their defaults stand in one table (app/PreferenceTable.h). No setter
// checks its value: whoever uses a preference keeps it to the bounds it can work with.
class MainWindowPreferencesState
{
public:
    static constexpr qint64 kDefaultLinuxTreeFontMult = 1;
    static constexpr bool kDefaultLinuxTreeLinesEnable = true;
    static constexpr qint64 kDefaultBufferSize = 20000;
    static constexpr qint64 kDefaultEndThreshold = 3000;
    static constexpr qint64 kDefaultLogViewEllipsis = 5000;
    static constexpr qint64 kDefaultRegexEllipsis = 5000;
    static constexpr Color kDefaultRegexTreeErrorColor{0xFF, 0x00, 0x00};
    static constexpr Color kDefaultRegexTreeErrorColorDark{0xFF, 0x00, 0x00};
    static constexpr Color kDefaultRegexTreeGoodResultColor{0x0E, 0x45, 0x1C};
    static constexpr Color kDefaultRegexTreeGoodResultColorDark{0xAA, 0xFF, 0x00};
    static constexpr Color kDefaultRegexTreeNoResultColor{0x1C, 0x36, 0x61};
    static constexpr Color kDefaultRegexTreeNoResultColorDark{0x41, 0xFD, 0xFE};

    // Where the preferences file lives. The maker's folder is named by its reverse-domain name.
    static inline const QString kMakerFolderName = QStringLiteral("com.halvorix");
    static inline const QString kProductFolderName = QStringLiteral("Skelvane");
    static inline const QString kFileName = QStringLiteral("skelvane.prefs");
    static inline const QString kRootElementName = QStringLiteral("SkelvanePreferences");
    static inline const QString kLoadErrorPrefix = QStringLiteral("Error while loading preferences: ");

    struct Location
    {
        QString makerFolder;
        QString productFolder;
        QString file;
    };
    // From the user's application-data folder, or the home folder when there is none; raises
    // NilObjectException when both are empty.
    static Location preferencesLocation(const QString& appDataFolder, const QString& homeFolder);
    static Location preferencesLocation();

    // The one shared object, created (with defaults, without reading the file) on first use.
    static MainWindowPreferencesState* getInstance();
    // The shared object if it has been created, else nullptr; never creates it.
    static MainWindowPreferencesState* existingInstance();

    // A free-standing object with the table's defaults; the application uses getInstance.
    MainWindowPreferencesState();
    ~MainWindowPreferencesState();
    MainWindowPreferencesState(const MainWindowPreferencesState&) = delete;
    MainWindowPreferencesState& operator=(const MainWindowPreferencesState&) = delete;

    // Registers a listener once; registering it again changes nothing.
    void addListener(preferenceChangeListener* listener);
    // Takes a listener off the list (destroyed listeners leave it by themselves).
    void delListener(preferenceChangeListener* listener);
    // Calls processChange on every listener in registration order, on the calling (UI) thread.
    // A listener added during the walk is called in the same walk; an exception from a listener
    // ends the walk and goes to the caller.
    void triggerChange();
    qsizetype listenerCount() const;

    // Reads the preferences file into this object; a failure goes to the load-error reporter,
    // never raised.
    void loadPrefs();
    // Who shows a failed load: the windows install their message box; without one it is noted.
    static void setLoadErrorReporter(std::function<void(const QString&)> reporter);
    // Writes this object to the preferences file, then notifies the listeners.
    void savePrefs();
    // Writes this object to the preferences file (a complete file or none) and tells no one; a
    // failure raises IOException or SerializationException.
    void writePrefs();

    qint64 getBufferSize() const { return mBufferSize.load(std::memory_order_relaxed); }
    void setBufferSize(qint64 value) { mBufferSize.store(value, std::memory_order_relaxed); }
    qint64 getEndThreshold() const { return mEndThreshold; }
    void setEndThreshold(qint64 value) { mEndThreshold = value; }
    qint64 getLinuxTreeFontMult() const { return linuxTreeFontMult; }
    void setLinuxTreeFontMult(qint64 value) { linuxTreeFontMult = value; }
    bool getLinuxTreeLinesEnable() const { return linuxTreeLinesEnable; }
    void setLinuxTreeLinesEnable(bool value) { linuxTreeLinesEnable = value; }
    qint64 getLogViewEllipsis() const { return mLogViewEllipsis; }
    void setLogViewEllipsis(qint64 value) { mLogViewEllipsis = value; }
    qint64 getRegexEllipsis() const { return mRegexEllipsis; }
    void setRegexEllipsis(qint64 value) { mRegexEllipsis = value; }

    bool getShowRegexStats() const { return regexStatsEnabled.load(std::memory_order_relaxed); }
    // Stores the switch and notifies every listener, whether or not the value changed.
    void setShowRegexStats(bool value);
    // Stores the switch only; the file reader uses it.
    void setRegexStatsEnabled(bool value) { regexStatsEnabled.store(value, std::memory_order_relaxed); }

    // mode -1: the colour of the current appearance; 1: the dark colour; any other: the light one.
    Color getRegexTreeErrorResultsColor(qint64 mode) const;
    Color getRegexTreeGoodResultsColor(qint64 mode) const;
    Color getRegexTreeNoResultsColor(qint64 mode) const;
    // mode 1 stores the dark colour, any other mode (-1 included) the light one.
    void setRegexTreeErrorResultsColor(const Color& color, qint64 mode);
    void setRegexTreeGoodResultsColor(const Color& color, qint64 mode);
    void setRegexTreeNoResultsColor(const Color& color, qint64 mode);

    // The log view's text (F) and background (B) colours of the dark (DM) and light (LM)
    // appearance, and its font; read and written directly.
    Color logViewFontDMBColor;
    Color logViewFontDMFColor;
    Color logViewFontLMBColor;
    Color logViewFontLMFColor;
    QString logViewFontName;
    qint64 logViewFontSize = 0;

    // The tree colours of each outcome, light and dark.
    Color regexTreeErrorColor;
    Color regexTreeErrorColorDark;
    Color regexTreeGoodResultColor;
    Color regexTreeGoodResultColorDark;
    Color regexTreeNoResultColor;
    Color regexTreeNoResultColorDark;

private:
    struct ListenerEntry
    {
        preferenceChangeListener* listener = nullptr;
        // Set for listeners that are QObjects: a destroyed one is never called.
        QPointer<QObject> object;
        bool isObject = false;
        QMetaObject::Connection destroyedConnection;

        bool live() const { return listener && (!isObject || !object.isNull()); }
    };

    static bool pickDark(qint64 mode);
    void removeListener(preferenceChangeListener* listener);
    void compactListeners();

    qint64 linuxTreeFontMult = 0;
    bool linuxTreeLinesEnable = false;
    // Read by the analysis worker while a run goes on.
    std::atomic<qint64> mBufferSize{0};
    qint64 mEndThreshold = 0;
    qint64 mLogViewEllipsis = 0;
    qint64 mRegexEllipsis = 0;
    std::atomic<bool> regexStatsEnabled{false};

    QList<ListenerEntry> changeListeners;
    int mNotifyDepth = 0;

    static std::atomic<MainWindowPreferencesState*> mInst;

    friend class preferenceChangeListener;
};
