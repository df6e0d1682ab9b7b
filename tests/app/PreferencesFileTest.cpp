/*
 * Checks how the preferences object is saved to and loaded from its XML file: the location, the
 * exact bytes, the order of elements, round trips, partial and damaged files, and the notification
 * of listeners. The fixture points XDG_CONFIG_HOME at a temporary folder and collects load errors
 * in a recording modal service, so a test can tell a silent load from a reported one. Most tests
 * take a snapshot of an object, save or write a file, load it and compare snapshots. Loading
 * reports a damaged file through the reporter, while a failed save throws to its caller.
 */
#include "app/MainWindowPreferencesState.h"
#include "app/PreferenceTable.h"
#include "platform/Exceptions.h"
#include "platform/widgets/TestModalService.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <utility>

namespace {

struct NotifyCounter : preferenceChangeListener
{
    int calls = 0;
    void processChange() override { ++calls; }
};

// Every value of the object, as text, to compare two objects whole.
QStringList snapshot(const MainWindowPreferencesState& p)
{
    // The order must stay that of the preference table: the tests below replace entries by fixed
    // position (8 is mBufferSize, 12 regexStatsEnabled, 17 regexTreeNoResultColor) or by
    // PreferenceTable::indexOf. A new preference needs its entry at the matching place, or those
    // tests change the wrong one.
    return {QString::number(p.getLinuxTreeFontMult()),
            p.getLinuxTreeLinesEnable() ? QStringLiteral("T") : QStringLiteral("F"),
            p.logViewFontDMBColor.toHexString(),
            p.logViewFontDMFColor.toHexString(),
            p.logViewFontLMBColor.toHexString(),
            p.logViewFontLMFColor.toHexString(),
            p.logViewFontName,
            QString::number(p.logViewFontSize),
            QString::number(p.getBufferSize()),
            QString::number(p.getEndThreshold()),
            QString::number(p.getLogViewEllipsis()),
            QString::number(p.getRegexEllipsis()),
            p.getShowRegexStats() ? QStringLiteral("T") : QStringLiteral("F"),
            p.regexTreeErrorColor.toHexString(),
            p.regexTreeErrorColorDark.toHexString(),
            p.regexTreeGoodResultColor.toHexString(),
            p.regexTreeGoodResultColorDark.toHexString(),
            p.regexTreeNoResultColor.toHexString(),
            p.regexTreeNoResultColorDark.toHexString()};
}

// A temporary application-data folder and a modal service that records instead of showing.
class PreferencesFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mHome.isValid());
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing; TearDown uses the difference to restore either state.
        mOldConfig = qgetenv("XDG_CONFIG_HOME");
        // This has to happen before the file location is first asked for, so that no test touches
        // the user's own preferences.
        qputenv("XDG_CONFIG_HOME", mHome.path().toUtf8());
        mModal = std::make_shared<TestModalService>();
        mScope = std::make_unique<ScopedModalService>(mModal);
        // The reporter captures nothing and looks up the modal service when a message arrives, so
        // it reaches the recorder of the test that is running and holds no pointer into an old
        // fixture.
        MainWindowPreferencesState::setLoadErrorReporter(
            [](const QString& message) { ModalService::instance().messageBox(message); });
    }
    void TearDown() override
    {
        mScope.reset();
        if (mOldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", mOldConfig);
    }

    QString prefsFile() const { return MainWindowPreferencesState::preferencesLocation().file; }

    // Replaces the whole preferences file with the given bytes, making its folder first. The file
    // is closed when the method returns, so a following loadPrefs sees all of it.
    void writePrefs(const QByteArray& text)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(prefsFile()).path()));
        QFile file(prefsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // The golden file names this font. Objects compared with it must hold the same name, whatever
    // their default is.
    static void setKnownFont(MainWindowPreferencesState& p)
    {
        p.logViewFontName = QStringLiteral("DejaVu Sans Mono");
    }

    // Each test gets a fresh fixture and so an empty folder of its own, which is deleted with the
    // fixture.
    QTemporaryDir mHome;
    QByteArray mOldConfig;
    std::shared_ptr<TestModalService> mModal;
    std::unique_ptr<ScopedModalService> mScope;
};

} // namespace

TEST_F(PreferencesFileTest, FileLivesUnderTheApplicationDataFolder)
{
    EXPECT_EQ(prefsFile(), mHome.path() + QStringLiteral("/com.halvorix/Skelvane/skelvane.prefs"));
}

TEST_F(PreferencesFileTest, WithoutAFileDefaultsStayAndNothingIsShown)
{
    MainWindowPreferencesState prefs;
    const QStringList before = snapshot(prefs);
    prefs.loadPrefs();
    EXPECT_EQ(snapshot(prefs), before);
    EXPECT_TRUE(mModal->messages.isEmpty());
    // Loading must not create the folder either; just saving does.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(prefsFile()).path()));
}

TEST_F(PreferencesFileTest, SavedDefaultsMatchTheGoldenFileByteForByte)
{
    MainWindowPreferencesState prefs;
    // Must come before the save, as the font name is part of the bytes compared.
    setKnownFont(prefs);
    prefs.savePrefs();
    QFile written(prefsFile());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << "the first save creates the folders and the file";
    QFile golden(QStringLiteral(SKELVANE_TEST_DATA "/xmlser/skelvane.prefs"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll().toStdString(), golden.readAll().toStdString());
}

TEST_F(PreferencesFileTest, EveryPropertyOfTheObjectIsSavedInItsOrder)
{
    MainWindowPreferencesState prefs;
    prefs.savePrefs();
    QFile file(prefsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QXmlStreamReader reader(&file);
    QStringList elements;
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        // The depth goes up at every start element, and the comparison picks the direct children
        // of the root: the root makes it 1, a property 2, and its end tag brings it back to 1.
        if (token == QXmlStreamReader::StartElement && ++depth == 2)
            elements << reader.name().toString();
        else if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    QStringList properties;
    for (const PreferenceField& field : PreferenceTable::fields())
        properties << field.name;
    // Comparing the whole lists catches a missing, an extra and a misplaced element alike.
    EXPECT_EQ(elements, properties);
}

TEST_F(PreferencesFileTest, GoldenFileReadsBackFieldByField)
{
    QFile golden(QStringLiteral(SKELVANE_TEST_DATA "/xmlser/skelvane.prefs"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    writePrefs(golden.readAll());
    MainWindowPreferencesState defaults;
    setKnownFont(defaults);
    MainWindowPreferencesState prefs;
    // These values differ from the defaults in the golden file, so they can be back at the
    // defaults only if loading really set them.
    prefs.setBufferSize(99999);
    prefs.setLinuxTreeLinesEnable(false);
    prefs.logViewFontDMFColor = Color(1, 1, 1, 1);
    prefs.regexTreeNoResultColorDark = Color(2, 2, 2, 2);
    prefs.loadPrefs();
    EXPECT_EQ(snapshot(prefs), snapshot(defaults));
    // A fixed value as well, because the snapshots would also agree if the default and the file
    // were wrong in the same way.
    EXPECT_EQ(prefs.regexTreeNoResultColor, Color(0x1C, 0x36, 0x61));
    EXPECT_TRUE(mModal->messages.isEmpty());
}

TEST_F(PreferencesFileTest, ChangesOfOneStartAreThereAtTheNext)
{
    {
        MainWindowPreferencesState prefs;
        prefs.setLinuxTreeFontMult(2);
        prefs.setLinuxTreeLinesEnable(false);
        prefs.logViewFontDMBColor = Color(0x12, 0x34, 0x56, 0x78);
        prefs.logViewFontDMFColor = Color(0xFE, 0xDC, 0xBA);
        prefs.logViewFontLMBColor = Color(1, 2, 3, 4);
        prefs.logViewFontLMFColor = Color(5, 6, 7);
        // The ampersand and angle brackets have to be escaped in XML, and the trailing blank must
        // survive the reading.
        prefs.logViewFontName = QStringLiteral("Font & <Co> ");
        prefs.logViewFontSize = 13;
        prefs.setBufferSize(50000);
        prefs.setEndThreshold(0);
        prefs.setLogViewEllipsis(77);
        prefs.setRegexEllipsis(88);
        prefs.setRegexStatsEnabled(true);
        prefs.setRegexTreeErrorResultsColor(Color(9, 9, 9), 0);
        prefs.setRegexTreeErrorResultsColor(Color(8, 8, 8), 1);
        prefs.setRegexTreeGoodResultsColor(Color(7, 7, 7), 0);
        prefs.setRegexTreeGoodResultsColor(Color(6, 6, 6), 1);
        prefs.setRegexTreeNoResultsColor(Color(5, 5, 5), 0);
        prefs.setRegexTreeNoResultsColor(Color(4, 4, 4, 255), 1);
        prefs.savePrefs();
        const QStringList saved = snapshot(prefs);

        MainWindowPreferencesState nextStart;
        // Shows that the saved values differ from a new object's, so the equality after loading
        // can come only from the file.
        EXPECT_NE(snapshot(nextStart), saved);
        nextStart.loadPrefs();
        EXPECT_EQ(snapshot(nextStart), saved);
    }
    EXPECT_TRUE(mModal->messages.isEmpty());
}

TEST_F(PreferencesFileTest, PartialFileChangesOnlyItsElements)
{
    // The root is in lower case and the boolean in mixed case, and both are accepted. The unknown
    // element is passed over without a message.
    writePrefs(
        "<?xml version=\"1.0\"?><skelvanepreferences><mBufferSize>40000</mBufferSize>"
        "<regexStatsEnabled>tRuE</regexStatsEnabled><regexTreeNoResultColor>FF8000</regexTreeNoResultColor>"
        "<unknownSetting>1</unknownSetting></skelvanepreferences>");
    MainWindowPreferencesState prefs;
    QStringList expected = snapshot(prefs);
    prefs.loadPrefs();
    // Positions in the snapshot. The six-digit colour FF8000 is expected to read as zero in every
    // component, not as an orange and not as an error.
    expected[8] = QStringLiteral("40000");
    expected[12] = QStringLiteral("T");
    expected[17] = QStringLiteral("00000000");
    EXPECT_EQ(snapshot(prefs), expected);
    EXPECT_TRUE(mModal->messages.isEmpty());
}

TEST_F(PreferencesFileTest, WholeNumbersAndABlankFontNameAreReadAndSavedAsTheyStand)
{
    // None of these numbers is clamped on loading: negative, zero and the largest qint64 arrive
    // unchanged. The empty font element sets an empty name and does not bring the default back.
    writePrefs("<SkelvanePreferences><mBufferSize>-5</mBufferSize><linuxTreeFontMult>0</linuxTreeFontMult>"
               "<mRegexEllipsis>123</mRegexEllipsis><logViewFontSize>100000</logViewFontSize>"
               "<mEndThreshold>9223372036854775807</mEndThreshold>"
               "<logViewFontName></logViewFontName></SkelvanePreferences>");
    MainWindowPreferencesState prefs;
    // Set to values other than those in the file, so that the file's 123 and 100000 are seen to
    // replace them.
    prefs.setRegexEllipsis(1);
    prefs.logViewFontSize = 10;
    prefs.loadPrefs();
    EXPECT_EQ(prefs.getBufferSize(), -5);
    EXPECT_EQ(prefs.getLinuxTreeFontMult(), 0);
    EXPECT_EQ(prefs.getRegexEllipsis(), 123);
    EXPECT_EQ(prefs.logViewFontSize, 100000);
    EXPECT_EQ(prefs.getEndThreshold(), std::numeric_limits<qint64>::max());
    EXPECT_TRUE(prefs.logViewFontName.isEmpty());

    // What the program stores is what is written, and read back.
    prefs.setBufferSize(0);
    prefs.setLogViewEllipsis(std::numeric_limits<qint64>::min());
    prefs.savePrefs();
    EXPECT_EQ(prefs.getBufferSize(), 0);
    MainWindowPreferencesState reread;
    // A value other than 0, so the 0 checked below must have come from the file.
    reread.setBufferSize(1234);
    reread.loadPrefs();
    EXPECT_EQ(reread.getBufferSize(), 0);
    EXPECT_EQ(reread.getLogViewEllipsis(), std::numeric_limits<qint64>::min());
    EXPECT_TRUE(prefs.logViewFontName.isEmpty());
    EXPECT_TRUE(reread.logViewFontName.isEmpty());
    EXPECT_EQ(snapshot(reread), snapshot(prefs));
}

TEST_F(PreferencesFileTest, EveryValueIsSavedAndReadBackAsItStands)
{
    struct Case
    {
        const char* name;
        QVariant value;
    };
    // One property is changed per case and the others keep their defaults. A null and an empty
    // QString compare equal, so the QString() case holds whichever of the two is read back. The
    // name made of blanks and a tab must not be trimmed or taken for empty.
    const Case cases[] = {
        // Whole numbers stand as they come: their users keep their own bounds.
        {"mBufferSize", QVariant::fromValue(qint64(500))},
        {"mBufferSize", QVariant::fromValue(qint64(0))},
        {"mBufferSize", QVariant::fromValue(qint64(-1))},
        {"mBufferSize", QVariant::fromValue(std::numeric_limits<qint64>::max())},
        {"mEndThreshold", QVariant::fromValue(qint64(-1))},
        {"linuxTreeFontMult", QVariant::fromValue(qint64(0))},
        {"logViewFontSize", QVariant::fromValue(qint64(401))},
        {"logViewFontSize", QVariant::fromValue(std::numeric_limits<qint64>::min())},
        {"mLogViewEllipsis", QVariant::fromValue(qint64(0))},
        {"logViewFontName", QVariant::fromValue(QString())},
        {"logViewFontName", QVariant::fromValue(QStringLiteral("  \t"))},
        {"logViewFontName", QVariant::fromValue(QStringLiteral("No Such Font"))},
        {"regexStatsEnabled", QVariant::fromValue(true)},
        {"regexTreeErrorColor", QVariant::fromValue(Color(1, 2, 3, 255))},
    };
    for (const Case& c : cases) {
        const PreferenceField& field = PreferenceTable::field(QLatin1String(c.name));
        MainWindowPreferencesState prefs;
        field.write(prefs, c.value);
        // Taken before the save, so the next check would notice a save that corrects a value in
        // the object itself.
        const QStringList saved = snapshot(prefs);
        prefs.savePrefs();
        EXPECT_EQ(snapshot(prefs), saved) << c.name << ": saving changes nothing";

        MainWindowPreferencesState nextStart;
        // The new object starts with another font and buffer size, so even a case that saves the
        // defaults for these two has something to restore.
        nextStart.logViewFontName = QStringLiteral("Other");
        nextStart.setBufferSize(77);
        nextStart.loadPrefs();
        EXPECT_EQ(snapshot(nextStart), saved) << c.name;
        EXPECT_EQ(field.read(nextStart).toString(), c.value.toString()) << c.name;
    }
    EXPECT_TRUE(mModal->messages.isEmpty());
}

TEST_F(PreferencesFileTest, DamagedFileIsReportedAndKeepsWhatWasReadBeforeTheFailure)
{
    struct Case
    {
        const char* what;
        QByteArray text;
        const char* messagePart;
        // The properties the reader set before it failed, with their new values.
        QList<std::pair<const char*, QString>> changed;
    };
    // The malformed file changes nothing although its buffer size comes before the broken tag: the
    // XML must parse as a whole before a property is set. In the bad colour case logViewFontName
    // and mBufferSize precede regexTreeErrorColor in the table and are set, though the name stands
    // last in the file; regexTreeNoResultColor comes after it in the table and keeps its default,
    // though it stands first. The binary text needs an explicit length, since its first byte is
    // zero.
    const Case cases[] = {
        {"malformed", "<SkelvanePreferences><mBufferSize>40000</SkelvanePreferences>", "XML parse error", {}},
        {"empty", "", "XML parse error", {}},
        {"wrong root",
         "<RegexWindowState><mBufferSize>40000</mBufferSize></RegexWindowState>",
         "Expected different XML root. Expected root: SkelvanePreferences but got: RegexWindowState",
         {}},
        // The properties are read in their own order, not in the file's.
        {"bad colour",
         "<SkelvanePreferences><regexTreeNoResultColor>AABBCC00</regexTreeNoResultColor>"
         "<mBufferSize>777</mBufferSize><regexTreeErrorColor>ZZZZZZZZ</regexTreeErrorColor>"
         "<logViewFontName></logViewFontName></SkelvanePreferences>",
         "regexTreeErrorColor",
         {{"mBufferSize", QStringLiteral("777")}, {"logViewFontName", QString()}}},
        {"binary", QByteArray("\x00\xFF\xFE garbage", 12), "XML", {}},
    };
    for (const Case& c : cases) {
        writePrefs(c.text);
        // The recorder is shared by all cases, and exactly one message is expected from each.
        mModal->messages.clear();
        MainWindowPreferencesState prefs;
        // No case has this element, so 42 must survive every failed load.
        prefs.setEndThreshold(42);
        QStringList expected = snapshot(prefs);
        // Works because the snapshot has the same order as the table.
        for (const auto& [name, value] : c.changed)
            expected[PreferenceTable::indexOf(QLatin1String(name))] = value;
        prefs.loadPrefs();
        EXPECT_EQ(snapshot(prefs), expected) << c.what;
        // Stops the test when there is no message, since first() below needs one.
        ASSERT_EQ(mModal->messages.size(), 1) << c.what;
        const QString shown = mModal->messages.first().message;
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Error while loading preferences: "))) << c.what;
        EXPECT_TRUE(shown.contains(QLatin1String(c.messagePart))) << c.what << ": " << shown.toStdString();
    }
}

// A number is read as CLong reads it, and a file of any size is read: neither is damage.
TEST_F(PreferencesFileTest, ANumberThatIsNoNumberAndAHugeFileAreRead)
{
    // 17 MiB of text in a single element.
    const QString longName(17 * 1024 * 1024, u'x');
    writePrefs("<SkelvanePreferences><linuxTreeFontMult>3</linuxTreeFontMult><mBufferSize>lots</mBufferSize>"
               "<mEndThreshold>12abc</mEndThreshold><logViewFontName>" +
               longName.toLatin1() + "</logViewFontName></SkelvanePreferences>");
    MainWindowPreferencesState prefs;
    // Differs from 0, so the result shows that "lots" was read as 0 and not skipped.
    prefs.setBufferSize(1234);
    prefs.loadPrefs();
    EXPECT_TRUE(mModal->messages.isEmpty());
    EXPECT_EQ(prefs.getLinuxTreeFontMult(), 3);
    EXPECT_EQ(prefs.getBufferSize(), 0);
    // The leading digits count and the rest is dropped. PreferenceTable::parseWholeNumber is
    // stricter and refuses such text, so the two cannot stand in for each other.
    EXPECT_EQ(prefs.getEndThreshold(), 12);
    EXPECT_EQ(prefs.logViewFontName.size(), longName.size());
}

TEST_F(PreferencesFileTest, SavingNotifiesListenersAndLoadingDoesNot)
{
    MainWindowPreferencesState prefs;
    NotifyCounter listener;
    prefs.addListener(&listener);
    prefs.savePrefs();
    EXPECT_EQ(listener.calls, 1);
    prefs.loadPrefs();
    // Still the one call from the save: loading adds none.
    EXPECT_EQ(listener.calls, 1);
    prefs.delListener(&listener);
}

TEST_F(PreferencesFileTest, FailedSaveRaisesKeepsTheOldFileAndNotifiesNoOne)
{
    MainWindowPreferencesState prefs;
    setKnownFont(prefs);
    prefs.savePrefs();
    QFile file(prefsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    NotifyCounter listener;
    prefs.addListener(&listener);
    // XML 1.0 does not allow the control character 7, so this name cannot be written. The save
    // must fail without having damaged the file already there.
    prefs.logViewFontName = QStringLiteral("bell\x07");
    EXPECT_THROW(prefs.savePrefs(), SerializationException);
    EXPECT_EQ(listener.calls, 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();

    // The product folder cannot be made where a file stands.
    QDir(mHome.path()).removeRecursively();
    // The removal above took the temporary folder itself as well, so it is made again under the
    // same path.
    ASSERT_TRUE(QDir().mkpath(mHome.path()));
    // Dropping the last part of the folder path gives the parent of the preferences folder. A
    // plain file with that name keeps mkpath from making the folder below it.
    QFile blocker(QFileInfo(prefsFile()).path().section(QLatin1Char('/'), 0, -2));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The name must be writable again, so that the folder is the one remaining cause of failure.
    prefs.logViewFontName = QStringLiteral("fine");
    EXPECT_THROW(prefs.savePrefs(), IOException);
    EXPECT_EQ(listener.calls, 0);
    prefs.delListener(&listener);
}
