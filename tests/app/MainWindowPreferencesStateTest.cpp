/*
 * Checks the preferences object: its defaults, the choice between light and dark colours, the
 * table that reads and writes fields by name, the notification of listeners and the place of the
 * preferences file. triggerChange() walks the listener list in the order of adding and calls
 * processChange() on the entries. Listeners leave the list when they are destroyed. A local object
 * begins with an empty list, while the shared one from getInstance() may already hold listeners,
 * so the tests on it compare with a starting count or watch their own listeners.
 */
#include "app/MainWindowPreferencesState.h"
#include "app/FontUtils.h"
#include "app/PreferenceTable.h"
#include "platform/Exceptions.h"
#include "platform/widgets/DarkAppearance.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Counts its notifications and can run an action in the middle of a walk, which lets a test add,
// delete or throw from inside triggerChange().
struct CountingListener : preferenceChangeListener
{
    std::function<void()> onChange;
    int calls = 0;
    void processChange() override
    {
        // Counted before the action runs, so a call that throws is counted as well.
        ++calls;
        if (onChange)
            onChange();
    }
};

// A listener that is also a widget, so a parent can own and delete it without the test telling the
// preferences.
class ListeningView : public QWidget, public preferenceChangeListener
{
public:
    int calls = 0;
    void processChange() override { ++calls; }
};

} // namespace

TEST(MainWindowPreferencesState, DefaultsOfANewObject)
{
    MainWindowPreferencesState prefs;
    EXPECT_EQ(prefs.getLinuxTreeFontMult(), 1);
    EXPECT_TRUE(prefs.getLinuxTreeLinesEnable());
    EXPECT_EQ(prefs.getBufferSize(), 20000);
    EXPECT_EQ(prefs.getEndThreshold(), 3000);
    EXPECT_EQ(prefs.getLogViewEllipsis(), 5000);
    EXPECT_EQ(prefs.getRegexEllipsis(), 5000);
    EXPECT_FALSE(prefs.getShowRegexStats());
    // Compared with a computed name because the result depends on the fonts installed on the
    // machine.
    EXPECT_EQ(prefs.logViewFontName, FontUtils::getFixedSizeFont());
    EXPECT_EQ(prefs.logViewFontSize, 0);
    // The string holds red, green and blue and then a last byte of 00: Color(0x1C, 0x36, 0x61),
    // for example, reads 1C366100.
    EXPECT_EQ(prefs.regexTreeErrorColor.toHexString(), QStringLiteral("FF000000"));
    EXPECT_EQ(prefs.regexTreeErrorColorDark.toHexString(), QStringLiteral("FF000000"));
    EXPECT_EQ(prefs.regexTreeGoodResultColor.toHexString(), QStringLiteral("0E451C00"));
    EXPECT_EQ(prefs.regexTreeGoodResultColorDark.toHexString(), QStringLiteral("AAFF0000"));
    EXPECT_EQ(prefs.regexTreeNoResultColor.toHexString(), QStringLiteral("1C366100"));
    EXPECT_EQ(prefs.regexTreeNoResultColorDark.toHexString(), QStringLiteral("41FDFE00"));
}

TEST(MainWindowPreferencesState, BothAppearancesGetReadableLogViewColours)
{
    for (bool dark : {false, true}) {
        // The override is set before the object is built, so a default that depended on the
        // appearance would differ between the two rounds.
        DarkAppearance::setOverride(dark);
        MainWindowPreferencesState prefs;
        EXPECT_EQ(prefs.logViewFontLMFColor, Color(0, 0, 0));
        EXPECT_EQ(prefs.logViewFontLMBColor, Color(0xFF, 0xFF, 0xFF));
        EXPECT_EQ(prefs.logViewFontDMFColor, Color(0xFF, 0xFF, 0xFF));
        EXPECT_EQ(prefs.logViewFontDMBColor, Color(0, 0, 0));
    }
    // Lifts the override, which would otherwise carry over into later tests.
    DarkAppearance::setOverride(std::nullopt);
}

TEST(MainWindowPreferencesState, TreeColourModesPickLightDarkOrCurrentAppearance)
{
    MainWindowPreferencesState prefs;
    using Getter = Color (MainWindowPreferencesState::*)(qint64) const;
    using Setter = void (MainWindowPreferencesState::*)(const Color&, qint64);
    struct Case
    {
        Getter get;
        Setter set;
    };
    // Pointers to member functions let one loop put the three pairs of getter and setter through
    // the same checks.
    const Case cases[] = {
        {&MainWindowPreferencesState::getRegexTreeErrorResultsColor,
         &MainWindowPreferencesState::setRegexTreeErrorResultsColor},
        {&MainWindowPreferencesState::getRegexTreeGoodResultsColor,
         &MainWindowPreferencesState::setRegexTreeGoodResultsColor},
        {&MainWindowPreferencesState::getRegexTreeNoResultsColor,
         &MainWindowPreferencesState::setRegexTreeNoResultsColor},
    };
    const Color light(1, 1, 1), dark(2, 2, 2);
    for (const Case& c : cases) {
        (prefs.*c.set)(light, -1); // -1 stores the light colour
        (prefs.*c.set)(dark, 1);
        // For a getter 1 means the dark colour and -1 the colour of the current appearance, unlike
        // the setter's -1. 0 gives the light colour even while the appearance is dark, and 7 reads
        // as light too.
        EXPECT_EQ((prefs.*c.get)(0), light);
        EXPECT_EQ((prefs.*c.get)(7), light);
        EXPECT_EQ((prefs.*c.get)(1), dark);
        DarkAppearance::setOverride(true);
        EXPECT_EQ((prefs.*c.get)(-1), dark);
        EXPECT_EQ((prefs.*c.get)(0), light);
        DarkAppearance::setOverride(false);
        EXPECT_EQ((prefs.*c.get)(-1), light);
        EXPECT_EQ((prefs.*c.get)(1), dark);
        DarkAppearance::setOverride(std::nullopt);
    }
}

TEST(MainWindowPreferencesState, PreferencesAreListedInFileOrder)
{
    // The names run in ascending order, so a new field has to be entered here at its sorted place.
    const QStringList expected = {"linuxTreeFontMult",
                                  "linuxTreeLinesEnable",
                                  "logViewFontDMBColor",
                                  "logViewFontDMFColor",
                                  "logViewFontLMBColor",
                                  "logViewFontLMFColor",
                                  "logViewFontName",
                                  "logViewFontSize",
                                  "mBufferSize",
                                  "mEndThreshold",
                                  "mLogViewEllipsis",
                                  "mRegexEllipsis",
                                  "regexStatsEnabled",
                                  "regexTreeErrorColor",
                                  "regexTreeErrorColorDark",
                                  "regexTreeGoodResultColor",
                                  "regexTreeGoodResultColorDark",
                                  "regexTreeNoResultColor",
                                  "regexTreeNoResultColorDark"};
    QStringList names;
    for (const PreferenceField& field : PreferenceTable::fields())
        names << field.name;
    EXPECT_EQ(names, expected);

    // Writing through the table stores without notifying.
    MainWindowPreferencesState prefs;
    CountingListener listener;
    prefs.addListener(&listener);
    PreferenceTable::field(QStringLiteral("regexStatsEnabled")).write(prefs, true);
    EXPECT_TRUE(prefs.getShowRegexStats());
    EXPECT_EQ(listener.calls, 0);
    EXPECT_EQ(PreferenceTable::field(QStringLiteral("regexTreeNoResultColor")).read(prefs).value<Color>(),
              Color(0x1C, 0x36, 0x61));
}

TEST(MainWindowPreferencesState, ListenerAddedTwiceIsNotifiedOncePerChange)
{
    MainWindowPreferencesState prefs;
    // Declared after prefs and so destroyed before it, which lets the listeners leave a list that
    // still exists.
    CountingListener first, second;
    prefs.addListener(&first);
    prefs.addListener(&second);
    prefs.addListener(&first);
    // Three calls but two entries: adding first again does not list it twice.
    EXPECT_EQ(prefs.listenerCount(), 2);
    prefs.triggerChange();
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    // The statistics switch notifies even when the value does not change; saving notifies too.
    prefs.setShowRegexStats(false);
    prefs.setShowRegexStats(false);
    prefs.savePrefs();
    // One call from triggerChange(), two from the setShowRegexStats() calls and one from
    // savePrefs() make 4.
    EXPECT_EQ(first.calls, 4);
    // No other setter notifies.
    prefs.setBufferSize(10);
    prefs.setRegexTreeErrorResultsColor(Color(1, 2, 3), 1);
    EXPECT_EQ(first.calls, 4);
    EXPECT_THROW(prefs.addListener(nullptr), NilObjectException);
}

TEST(MainWindowPreferencesState, ListenersAreCalledInOrderAndOneAddedDuringTheWalkToo)
{
    MainWindowPreferencesState prefs;
    std::vector<int> order;
    CountingListener a, b, late;
    late.onChange = [&] { order.push_back(3); };
    b.onChange = [&] { order.push_back(2); };
    a.onChange = [&] {
        order.push_back(1);
        // The list grows while it is being walked, and late is still reached in the same walk. The
        // walk therefore has to follow the live list, not a copy made at the start, and must cope
        // with the list's storage moving.
        prefs.addListener(&late);
    };
    prefs.addListener(&a);
    prefs.addListener(&b);
    prefs.triggerChange();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(MainWindowPreferencesState, DestroyedListenerLeavesTheListAndIsNeverCalled)
{
    MainWindowPreferencesState& prefs = *MainWindowPreferencesState::getInstance();
    // Others may already be listening to the shared object, so the counts below are relative to
    // this one.
    const qsizetype before = prefs.listenerCount();
    auto window = std::make_unique<QWidget>();
    auto* view = new ListeningView;
    // From here on the parent owns the view; nothing in this test deletes it directly.
    view->setParent(window.get());
    prefs.addListener(view);
    {
        CountingListener shortLived;
        prefs.addListener(&shortLived);
        EXPECT_EQ(prefs.listenerCount(), before + 2);
    }
    EXPECT_EQ(prefs.listenerCount(), before + 1);
    prefs.triggerChange();
    EXPECT_EQ(view->calls, 1);
    window.reset(); // the window closes and takes its view with it
    EXPECT_EQ(prefs.listenerCount(), before);
    EXPECT_NO_THROW(prefs.triggerChange());
}

TEST(MainWindowPreferencesState, PlainListenerOutlivedByAFreeStandingObjectLeavesItsList)
{
    // Not the shared instance: a listener has to leave the list of whichever object it joined.
    MainWindowPreferencesState prefs;
    auto listener = std::make_unique<CountingListener>();
    prefs.addListener(listener.get());
    // The listener goes while prefs lives on; a pointer left behind would be called by the
    // triggerChange() below.
    listener.reset();
    EXPECT_EQ(prefs.listenerCount(), 0);
    EXPECT_NO_THROW(prefs.triggerChange());
}

TEST(MainWindowPreferencesState, ListenerDeletingAnotherDuringTheWalkIsSafe)
{
    MainWindowPreferencesState& prefs = *MainWindowPreferencesState::getInstance();
    auto* victim = new ListeningView;
    CountingListener killer;
    killer.onChange = [&] {
        delete victim;
        victim = nullptr;
    };
    // The order matters: killer is called first and deletes victim before the walk gets to it.
    prefs.addListener(&killer);
    prefs.addListener(victim);
    EXPECT_NO_THROW(prefs.triggerChange());
    EXPECT_EQ(killer.calls, 1);
    EXPECT_EQ(victim, nullptr);
    // Taken out explicitly this time; the count staying at 1 after the next walk shows that
    // delListener() ends the calls.
    prefs.delListener(&killer);
    prefs.triggerChange();
    EXPECT_EQ(killer.calls, 1);
}

TEST(MainWindowPreferencesState, ExceptionFromAListenerEndsTheWalkAndReachesTheCaller)
{
    MainWindowPreferencesState prefs;
    CountingListener thrower, after;
    thrower.onChange = [] { throw RuntimeException(QStringLiteral("view failed")); };
    prefs.addListener(&thrower);
    prefs.addListener(&after);
    EXPECT_THROW(prefs.triggerChange(), RuntimeException);
    // after stands behind thrower in the list, so the walk ended before reaching it.
    EXPECT_EQ(after.calls, 0);
    // With its action gone thrower merely counts, and the next walk starts from the front again
    // and gets through to after.
    thrower.onChange = nullptr;
    prefs.triggerChange();
    EXPECT_EQ(after.calls, 1);
}

TEST(MainWindowPreferencesState, GetInstanceIsOneObject)
{
    MainWindowPreferencesState* first = MainWindowPreferencesState::getInstance();
    EXPECT_EQ(MainWindowPreferencesState::getInstance(), first);
    EXPECT_EQ(MainWindowPreferencesState::existingInstance(), first);
}

TEST(MainWindowPreferencesState, FileLocationUnderAppDataElseHome)
{
    struct Case
    {
        const char* appData;
        const char* home;
        const char* file;
    };
    // An empty first path makes the home folder the base directly; with both empty there is no
    // base, and the call throws.
    const Case cases[] = {
        {"/data", "/home/u", "/data/com.halvorix/Skelvane/skelvane.prefs"},
        {"", "/home/u", "/home/u/com.halvorix/Skelvane/skelvane.prefs"},
    };
    for (const Case& c : cases) {
        const auto location = MainWindowPreferencesState::preferencesLocation(QString::fromLatin1(c.appData),
                                                                              QString::fromLatin1(c.home));
        EXPECT_EQ(location.file, QString::fromLatin1(c.file));
        // The added slash demands a real parent folder; comparing the bare paths would also accept
        // a sibling whose name merely begins alike.
        EXPECT_TRUE(location.file.startsWith(location.productFolder + QLatin1Char('/')));
        EXPECT_TRUE(location.productFolder.startsWith(location.makerFolder + QLatin1Char('/')));
    }
    EXPECT_THROW(MainWindowPreferencesState::preferencesLocation(QString(), QString()), NilObjectException);
}
