/*
 * Holds the application's preferences in one shared object and tells registered listeners when
 * they change. A new object takes its defaults from the preference table and joins a list of live
 * objects, through which a dying listener is removed from each of them. triggerChange walks the
 * listeners by index, and removals during a walk only empty slots, which are dropped when the
 * outermost walk ends. The listener lists have no lock, so they belong to one thread; the shared
 * pointer is atomic.
 */
#include "app/MainWindowPreferencesState.h"

#include "app/PreferenceTable.h"
#include "platform/Exceptions.h"
#include "platform/widgets/DarkAppearance.h"

#include <QDir>
#include <QStandardPaths>
#include <memory>

// Null until getInstance has created the shared object, and null again once that object is
// destroyed.
std::atomic<MainWindowPreferencesState*> MainWindowPreferencesState::mInst{nullptr};

namespace {
// Every live preferences object (the shared one, and free-standing ones in tests), so a listener
// that goes away leaves all of their lists.
QList<MainWindowPreferencesState*>& liveObjects()
{
    // The shared object's constructor calls this function, so the list is finished first and, at
    // exit, destroyed after that object, whose destructor still uses it.
    static QList<MainWindowPreferencesState*> objects;
    return objects;
}
} // namespace

preferenceChangeListener::~preferenceChangeListener()
{
    // The derived part of the listener is already gone here, so its pointer is only compared,
    // never called through.
    for (MainWindowPreferencesState* prefs : liveObjects())
        prefs->removeListener(this);
}

MainWindowPreferencesState::MainWindowPreferencesState()
{
    PreferenceTable::applyDefaults(*this);
    liveObjects().append(this);
}

MainWindowPreferencesState::~MainWindowPreferencesState()
{
    MainWindowPreferencesState* self = this;
    // Clears the shared pointer only if it names this object; destroying a free-standing one
    // leaves it alone. The local copy is needed because a failed exchange overwrites it.
    mInst.compare_exchange_strong(self, nullptr);
    liveObjects().removeOne(this);
    // The connected lambdas hold a raw pointer to this object, so a listener destroyed later would
    // otherwise call into freed memory.
    for (ListenerEntry& entry : changeListeners)
        QObject::disconnect(entry.destroyedConnection);
}

MainWindowPreferencesState* MainWindowPreferencesState::getInstance()
{
    // Created on the UI thread before any worker exists; the function-local static makes a
    // racing first call safe anyway.
    static const std::unique_ptr<MainWindowPreferencesState> instance = [] {
        auto created = std::make_unique<MainWindowPreferencesState>();
        // Published only after construction is complete, so existingInstance never hands out a
        // half-built object.
        mInst.store(created.get());
        return created;
    }();
    return instance.get();
}

MainWindowPreferencesState* MainWindowPreferencesState::existingInstance()
{
    return mInst.load();
}

MainWindowPreferencesState::Location
MainWindowPreferencesState::preferencesLocation(const QString& appDataFolder, const QString& homeFolder)
{
    // Builds paths only and creates no folder: the file lies two folders below the base.
    const QString base = !appDataFolder.isEmpty() ? appDataFolder : homeFolder;
    if (base.isEmpty())
        throw NilObjectException(
            QStringLiteral("Neither the application-data folder nor the home folder is known"));
    Location location;
    location.makerFolder = QDir(base).filePath(kMakerFolderName);
    location.productFolder = QDir(location.makerFolder).filePath(kProductFolderName);
    location.file = QDir(location.productFolder).filePath(kFileName);
    return location;
}

MainWindowPreferencesState::Location MainWindowPreferencesState::preferencesLocation()
{
    // The generic location carries no application name, so the path does not depend on the name
    // given to Qt.
    return preferencesLocation(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
                               QDir::homePath());
}

void MainWindowPreferencesState::addListener(preferenceChangeListener* listener)
{
    if (!listener)
        throw NilObjectException(QStringLiteral("A preference listener cannot be empty"));
    // An emptied slot never matches, so a listener removed and added again during a walk gets a
    // new slot at the end and is reached by that walk.
    for (const ListenerEntry& entry : changeListeners) {
        if (entry.listener == listener)
            return;
    }
    ListenerEntry entry;
    entry.listener = listener;
    if (QObject* object = dynamic_cast<QObject*>(listener)) {
        entry.object = object;
        entry.isObject = true;
        // For a QObject listener both this signal and the listener's own destructor remove the
        // entry; whichever comes second finds nothing left to do.
        entry.destroyedConnection =
            QObject::connect(object, &QObject::destroyed, [this, listener] { removeListener(listener); });
    }
    changeListeners.append(entry);
}

void MainWindowPreferencesState::delListener(preferenceChangeListener* listener)
{
    removeListener(listener);
}

void MainWindowPreferencesState::removeListener(preferenceChangeListener* listener)
{
    for (ListenerEntry& entry : changeListeners) {
        if (entry.listener == listener) {
            // For a listener that is not a QObject the connection is empty, and disconnecting it
            // does nothing.
            QObject::disconnect(entry.destroyedConnection);
            // During a walk the slot is only emptied, so the walk's indexes stay valid.
            entry.listener = nullptr;
            entry.object = nullptr;
        }
    }
    if (mNotifyDepth == 0)
        compactListeners();
}

void MainWindowPreferencesState::compactListeners()
{
    changeListeners.removeIf([](const ListenerEntry& entry) { return !entry.live(); });
}

qsizetype MainWindowPreferencesState::listenerCount() const
{
    // Counts live entries instead of taking the list's size, which during a walk includes emptied
    // slots.
    qsizetype count = 0;
    for (const ListenerEntry& entry : changeListeners) {
        if (entry.live())
            ++count;
    }
    return count;
}

void MainWindowPreferencesState::triggerChange()
{
    // Walks can nest: if a listener calls setShowRegexStats, the depth goes to 2, the inner end
    // brings it back to 1 without compacting, and the outer end compacts at 0.
    ++mNotifyDepth;
    struct WalkEnd
    {
        MainWindowPreferencesState* self;
        ~WalkEnd()
        {
            // As a destructor this also runs when a listener throws, so the depth cannot stay
            // raised and block later compaction.
            if (--self->mNotifyDepth == 0)
                self->compactListeners();
        }
    } walkEnd{this};
    // The length is read anew at each step: a listener added during the walk is called too.
    for (qsizetype i = 0; i < changeListeners.size(); ++i) {
        // A copy, because a listener that adds another may make the list reallocate, which would
        // leave a reference dangling.
        const ListenerEntry entry = changeListeners.at(i);
        if (!entry.live())
            continue;
        entry.listener->processChange();
    }
}

void MainWindowPreferencesState::setShowRegexStats(bool value)
{
    // Stored before the notification, so listeners already read the new value.
    setRegexStatsEnabled(value);
    triggerChange();
}

bool MainWindowPreferencesState::pickDark(qint64 mode)
{
    // The appearance is asked at each call, so a change of appearance shows at the next read.
    if (mode == -1)
        return DarkAppearance::isDarkMode();
    return mode == 1;
}

Color MainWindowPreferencesState::getRegexTreeErrorResultsColor(qint64 mode) const
{
    return pickDark(mode) ? regexTreeErrorColorDark : regexTreeErrorColor;
}

Color MainWindowPreferencesState::getRegexTreeGoodResultsColor(qint64 mode) const
{
    return pickDark(mode) ? regexTreeGoodResultColorDark : regexTreeGoodResultColor;
}

Color MainWindowPreferencesState::getRegexTreeNoResultsColor(qint64 mode) const
{
    return pickDark(mode) ? regexTreeNoResultColorDark : regexTreeNoResultColor;
}

// In the dark appearance, storing with mode -1 changes the light colour, and reading with -1 still
// gives the old dark one.
void MainWindowPreferencesState::setRegexTreeErrorResultsColor(const Color& color, qint64 mode)
{
    (mode == 1 ? regexTreeErrorColorDark : regexTreeErrorColor) = color;
}

void MainWindowPreferencesState::setRegexTreeGoodResultsColor(const Color& color, qint64 mode)
{
    (mode == 1 ? regexTreeGoodResultColorDark : regexTreeGoodResultColor) = color;
}

// Like the other colour setters this only writes the field; listeners hear of it when
// triggerChange next runs.
void MainWindowPreferencesState::setRegexTreeNoResultsColor(const Color& color, qint64 mode)
{
    (mode == 1 ? regexTreeNoResultColorDark : regexTreeNoResultColor) = color;
}
