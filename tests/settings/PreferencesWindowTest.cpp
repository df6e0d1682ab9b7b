/*
 * Drives the real preferences dialog through its own widgets and checks where each value ends up:
 * in the shared preferences behind prefs(), in the preferences file, with the registered listeners
 * and in other open windows. Values typed or chosen wait in the dialog until OK, while the
 * analysis tree's colours are stored the moment they are picked, and most tests turn on that
 * difference. The modal helper stands in for message boxes, modal runs and the colour panel, so
 * answers to a modal run are queued before it starts and colours are fed in after a swatch is
 * pressed. As prefs() outlives each dialog, tests that loop over cases either take a snapshot and
 * put it back or compare with values that hold on every pass. Listeners live on the stack and are
 * removed before they go out of scope.
 */
#include "SettingsTestSupport.h"

#include "analysis/RegexCmdTreeView.h"
#include "analysis/RegexWindowFast.h"
#include "app/FontUtils.h"
#include "logfile/LineDescriptor.h"
#include "logview/LogViewCanvas.h"
#include "logview/mainWindow.h"
#include "platform/Exceptions.h"
#include "platform/widgets/DesktopRectangle.h"
#include "results/widgets/DynamicResultsViewer.h"
#include "results/widgets/ResultsView.h"
#include "run/widgets/RunCommand.h"
#include "settings/FontWindow.h"
#include "settings/PreferencesWindow.h"
#include "settings/SampleTextField.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <limits>

namespace {

// Holds the steps shared by the tests below: choosing a row as a user would, changing the whole
// dialog, and listing the swatches in one fixed order that the expected colours are built on.
class PreferencesWindowTest : public SettingsTest
{
protected:
    // Selects a row the way a click does. The assertion leaves only this helper when the row is
    // missing, so the calling test carries on with the old row and a recorded failure.
    static void choose(QComboBox* box, const QString& row)
    {
        const int index = box->findText(row);
        ASSERT_GE(index, 0) << row.toStdString();
        box->setCurrentIndex(index);
        // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the signal
        // is sent by hand. Without it, code that listens for a user's choice would never hear of
        // this one.
        emit box->activated(index);
    }

    // Every field of every page changed, and every colour picked, without pressing OK.
    void changeEverything(PreferencesWindow& window)
    {
        // These texts differ from the defaults of 20000 and 1 that the dialog opens with, so a
        // value that OK failed to store would be noticed. The two ellipsis fields are disabled and
        // are left alone.
        window.BufferSizeTextField()->setText(QStringLiteral("40000"));
        window.EndThresholdTextField()->setText(QStringLiteral("12"));
        window.LinuxTreeFontMultTextField()->setText(QStringLiteral("3"));
        // Negating the stored preference, rather than setting a fixed state, makes the box differ
        // from what is stored whichever way the preference stands.
        window.showRegexStatsCheckbox()->setChecked(!prefs().getShowRegexStats());
        window.LinuxTreeLinesEnableCheckBox()->setChecked(!prefs().getLinuxTreeLinesEnable());
        choose(window.sizeMenu(), QStringLiteral("23"));
        choose(window.fontMenu(), window.fontMenu()->itemText(0));
        // The red part counts the swatches from 0 to 9, so a stored colour tells which swatch it
        // came from: Color(3, 0x40, 0x80) can only be the fourth one, the dark mode colour for no
        // result.
        std::uint8_t shade = 0;
        for (QToolButton* swatch : swatches(window)) {
            // The press has to come before the colour, because the panel reports to the picker
            // shown last. Each press therefore moves the panel on to the next swatch.
            swatch->click();
            modal->chooseInColorPanel(Color(shade++, 0x40, 0x80));
        }
    }

    // The order is a contract with the expected values: 0 to 2 are the light tree colours, 3 to 5
    // the dark ones, 6 and 7 the light log view's text and background, 8 and 9 the dark ones.
    // Reordering the list breaks every check that names Color(n, 0x40, 0x80).
    static QList<QToolButton*> swatches(const PreferencesWindow& window)
    {
        return {window.lightModeNoResultButton(),    window.lightModeGoodResultButton(),
                window.lightModeErrorResultButton(), window.darkModeNoResultButton(),
                window.darkModeGoodResultButton(),   window.darkModeErrorResultButton(),
                window.lmForeColorButton(),          window.lmBackColorButton(),
                window.dmForeColorButton(),          window.dmBackColorButton()};
    }
};

} // namespace

TEST_F(PreferencesWindowTest, OpensFilledFromThePreferences)
{
    // Set before the window is built, so the checks below show values taken from the preferences
    // and not the controls' own defaults.
    prefs().logViewFontName = QStringLiteral("Courier New");
    prefs().logViewFontSize = 12;
    prefs().setEndThreshold(-5);
    PreferencesWindow window;
    window.show();

    EXPECT_EQ(window.windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(window.size(), QSize(600, 400));
    // The maximum equals the opening size, so the window can be made smaller, down to 64 by 64,
    // but never larger.
    EXPECT_EQ(window.maximumSize(), QSize(600, 400));
    EXPECT_EQ(window.minimumSize(), QSize(64, 64));
    QTabWidget* panel = window.PreferencesTabPanel();
    ASSERT_EQ(panel->count(), 3);
    EXPECT_EQ(panel->tabText(0), QStringLiteral("Viewer"));
    EXPECT_EQ(panel->tabText(1), QStringLiteral("Regex"));
    EXPECT_EQ(panel->tabText(2), QStringLiteral("Font"));
    EXPECT_EQ(panel->currentIndex(), 0);

    EXPECT_EQ(window.BufferSizeTextField()->text(), QStringLiteral("20000"));
    EXPECT_EQ(window.EndThresholdTextField()->text(), QStringLiteral("-5"));
    EXPECT_EQ(window.ViewerEllipsisTextField()->text(), QStringLiteral("5000"));
    EXPECT_EQ(window.RegexEllipsisTextField()->text(), QStringLiteral("5000"));
    EXPECT_EQ(window.LinuxTreeFontMultTextField()->text(), QStringLiteral("1"));
    EXPECT_FALSE(window.showRegexStatsCheckbox()->isChecked());
    EXPECT_TRUE(window.LinuxTreeLinesEnableCheckBox()->isChecked());
    EXPECT_FALSE(window.ViewerEllipsisTextField()->isEnabled());
    EXPECT_FALSE(window.RegexEllipsisTextField()->isEnabled());
    // Only the length of the long help text is pinned; the next check then ties the second field
    // to the very same text. Editing the tool tip means changing this number too.
    EXPECT_EQ(window.BufferSizeTextField()->toolTip().size(), 341);
    EXPECT_EQ(window.EndThresholdTextField()->toolTip(), window.BufferSizeTextField()->toolTip());

    EXPECT_EQ(window.fontMenu()->currentText(), QStringLiteral("Courier New"));
    EXPECT_EQ(window.fontMenu()->count(), FontUtils::installedFamilies().size());
    EXPECT_EQ(window.sizeMenu()->currentText(), QStringLiteral("12"));
    EXPECT_EQ(window.sizeMenu()->count(), 41);
    // The sample has to open in the stored font and size, before any row is chosen in either box.
    EXPECT_EQ(window.exampleText()->FontName(), QStringLiteral("Courier New"));
    EXPECT_EQ(window.exampleText()->FontSize(), 12.0f);
    EXPECT_EQ(window.exampleText()->text(), QStringLiteral("Hello there"));

    // Each column shows its own appearance's colours, whatever the appearance in force.
    struct Swatch
    {
        // Pairs a button with the colour it should show, so that one loop can check all ten and
        // name the failing button by its object name.
        QToolButton* button;
        Color colour;
    };
    // The six tree colours are spelled out and so pin the defaults, while the four log view
    // colours are compared with whatever the preferences hold.
    const Swatch shown[] = {
        {window.lightModeNoResultButton(), Color(0x1C, 0x36, 0x61)},
        {window.lightModeGoodResultButton(), Color(0x0E, 0x45, 0x1C)},
        {window.lightModeErrorResultButton(), Color(0xFF, 0x00, 0x00)},
        {window.darkModeNoResultButton(), Color(0x41, 0xFD, 0xFE)},
        {window.darkModeGoodResultButton(), Color(0xAA, 0xFF, 0x00)},
        {window.darkModeErrorResultButton(), Color(0xFF, 0x00, 0x00)},
        {window.lmForeColorButton(), prefs().logViewFontLMFColor},
        {window.lmBackColorButton(), prefs().logViewFontLMBColor},
        {window.dmForeColorButton(), prefs().logViewFontDMFColor},
        {window.dmBackColorButton(), prefs().logViewFontDMBColor},
    };
    for (const Swatch& s : shown) {
        EXPECT_EQ(swatchColour(s.button), s.colour) << s.button->objectName().toStdString();
        // A swatch shows its colour alone; a caption would be drawn over it.
        EXPECT_TRUE(s.button->text().isEmpty());
    }
    EXPECT_EQ(window.pendingColor(QStringLiteral("LogVDMBack")), prefs().logViewFontDMBColor);
    // Pickers are made when a swatch is pressed, so a window that has just opened has none.
    EXPECT_TRUE(window.colorPickers.empty());
}

TEST_F(PreferencesWindowTest, OnlyThePagesOwnControlsShowAndButtonsKeepToTheCorner)
{
    // Visibility is asked of the controls themselves, which is true only when the window is shown
    // and their tab page is the current one.
    PreferencesWindow window;
    window.show();
    EXPECT_TRUE(window.BufferSizeTextField()->isVisible());
    EXPECT_FALSE(window.RegexEllipsisTextField()->isVisible());
    EXPECT_FALSE(window.fontMenu()->isVisible());
    window.PreferencesTabPanel()->setCurrentIndex(1);
    EXPECT_FALSE(window.BufferSizeTextField()->isVisible());
    EXPECT_TRUE(window.RegexEllipsisTextField()->isVisible());
    EXPECT_TRUE(window.Rectangle1()->isVisible());
    EXPECT_TRUE(window.LinuxTreeLinesEnableCheckBox()->isVisible());
    EXPECT_FALSE(window.lmForeColorButton()->isVisible());
    window.PreferencesTabPanel()->setCurrentIndex(2);
    EXPECT_TRUE(window.exampleText()->isVisible());
    EXPECT_FALSE(window.darkModeGoodResultButton()->isVisible());

    // At the opening size of 600 by 400 these rectangles leave 600 - 509 - 80 = 11 to the right of
    // Cancel and 400 - 355 - 22 = 23 below both buttons. The checks after the resize expect the
    // same margins.
    EXPECT_EQ(window.okButton()->geometry(), QRect(417, 355, 80, 22));
    EXPECT_EQ(window.cancelButton()->geometry(), QRect(509, 355, 80, 22));
    window.resize(500, 300);
    // QRect::right() is x + width - 1, the last column inside the rectangle, hence the extra 1. At
    // the opening size that gives 600 - 588 - 1 = 11, and the same holds at a width of 500 if the
    // button moves along. bottom() works the same way.
    EXPECT_EQ(window.width() - window.cancelButton()->geometry().right() - 1, 11);
    EXPECT_EQ(window.height() - window.okButton()->geometry().bottom() - 1, 23);
    EXPECT_EQ(window.height() - window.PreferencesTabPanel()->geometry().bottom() - 1, 56);
    EXPECT_EQ(window.control<QLabel>(QStringLiteral("backColorLable1"))->text(),
              QStringLiteral("Background"));
    // Looking up a name that no control carries throws instead of returning null. The two names
    // differ only in their spelling, so the exact object name matters to callers.
    EXPECT_THROW(window.control<QLabel>(QStringLiteral("backColorLabel1")), NilObjectException);
}

// Tab goes through each page by the controls' tab indices, the framed result colours taking their
// turn where the frame's own index stands, then to OK and Cancel; disabled fields and the swatches
// that take no focus are passed by.
TEST_F(PreferencesWindowTest, TabGoesThroughEachPageInItsOrderThenToOkAndCancel)
{
    // One row for each page, indexed by the tab number. A row starts at the tab panel, which is
    // given the focus by hand, and ends at Cancel.
    const QStringList expected[] = {
        {"PreferencesTabPanel", "BufferSizeTextField", "EndThresholdTextField", "okButton", "cancelButton"},
        {"PreferencesTabPanel", "showRegexStatsCheckbox", "lightModeGoodResultButton",
         "LinuxTreeFontMultTextField", "LinuxTreeLinesEnableCheckBox", "okButton", "cancelButton"},
        {"PreferencesTabPanel", "fontMenu", "sizeMenu", "exampleText", "okButton", "cancelButton"},
    };
    PreferencesWindow window;
    window.show();
    window.activateWindow();
    // Keyboard focus exists only in an active window. Without this wait focusWidget() could be
    // null and the walk would fail for reasons that have nothing to do with the tab order.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    for (int page = 0; page < 3; ++page) {
        window.PreferencesTabPanel()->setCurrentIndex(page);
        window.PreferencesTabPanel()->setFocus();
        QStringList chain;
        // The focused control is noted first and Tab is pressed afterwards, so the last press
        // leaves Cancel and where it leads is not checked.
        for (qsizetype i = 0; i < expected[page].size(); ++i) {
            QWidget* focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            // A combo box's field and the tab panel's bar stand for their control.
            QWidget* parent = focused->parentWidget();
            // qobject_cast gives null for a null parent as well as for another type, so a focused
            // widget without a parent simply counts as itself.
            const bool part = qobject_cast<QComboBox*>(parent) || qobject_cast<QTabWidget*>(parent);
            chain << (part ? parent : focused)->objectName();
            QTest::keyClick(focused, Qt::Key_Tab);
        }
        EXPECT_EQ(chain.join(", ").toStdString(), expected[page].join(", ").toStdString())
            << "page " << page + 1;
    }
}

TEST_F(PreferencesWindowTest, TheFontPagesHeadingsAreBoldAtFifteenPointsInTheirAppearancesTextColour)
{
    const char* const headings[] = {"fontLabel",       "sizeLabel",       "foreColorLabel",
                                    "backColorLabel",  "foreColorLabel1", "foreColorLabel2",
                                    "backColorLable1", "foreColorLabel3"};
    // The appearance is set before each window is built, so the labels take their colours from it
    // during construction.
    for (const bool dark : {false, true}) {
        DarkAppearance::setOverride(dark);
        PreferencesWindow window;
        for (const char* name : headings) {
            SCOPED_TRACE(std::string(name) + (dark ? " dark" : " light"));
            const QLabel* label = window.control<QLabel>(QString::fromLatin1(name));
            EXPECT_TRUE(label->font().bold());
            EXPECT_EQ(label->font().pointSize(), 15);
            // Bold text at 15 points is taller than the standard label text, so the label's height
            // is held against the real metrics of its font.
            EXPECT_GE(label->height(), label->fontMetrics().height()) << "never cut below its text";
            // Black on a light window; a dark window's own text colour, which stays readable there.
            const QColor text = label->palette().color(QPalette::Active, QPalette::WindowText);
            // The window's own colour is the measure in the dark, since its exact value depends on
            // the platform's palette. The Active group is named because this window is never shown
            // and so is never the active one.
            if (dark)
                EXPECT_EQ(text, window.palette().color(QPalette::Active, QPalette::WindowText));
            else
                EXPECT_EQ(text, QColor(Qt::black));
        }
        // The Linux workaround labels keep the standard size, not bold.
        for (const char* name : {"Label1", "Label2", "Label3"}) {
            // The size is compared with the window's font rather than a number, because the
            // standard size differs between platforms.
            const QLabel* label = window.control<QLabel>(QString::fromLatin1(name));
            EXPECT_FALSE(label->font().bold()) << name;
            EXPECT_EQ(label->font().pointSize(), window.font().pointSize()) << name;
        }
    }
}

// Puts one text at a time into a number field, presses OK and checks the stored number. No text is
// refused: OK closes the window and saves without a message, whatever was typed.
TEST_F(PreferencesWindowTest, OkStoresTheWholeNumberOfEveryTextWithoutAWord)
{
    // The ends of the 64-bit range, which texts with too many digits are held to instead of
    // wrapping round.
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    constexpr qint64 kLeast = std::numeric_limits<qint64>::min();
    struct Case
    {
        // The field is found by object name and the preference by its name in the table, so a new
        // case needs only a new row.
        const char* field;
        const char* text;
        const char* preference;
        qint64 stored;
    };
    // Surrounding blanks are ignored, a sign is accepted, and reading stops at the first character
    // that is no digit: "12.5" gives 12, "lots" gives 0. The exact minimum and a text far below it
    // both give kLeast, so the limit itself is not lost to an early cut-off.
    const Case cases[] = {
        {"BufferSizeTextField", "500", "mBufferSize", 500},
        {"BufferSizeTextField", "0", "mBufferSize", 0},
        {"BufferSizeTextField", "-1", "mBufferSize", -1},
        {"BufferSizeTextField", "+7", "mBufferSize", 7},
        {"BufferSizeTextField", "10000001", "mBufferSize", 10000001},
        {"BufferSizeTextField", "9223372036854775807", "mBufferSize", kMost},
        {"BufferSizeTextField", " 25000 ", "mBufferSize", 25000},
        // A text that is no plain whole number gives what its leading digits give.
        {"BufferSizeTextField", "lots", "mBufferSize", 0},
        {"BufferSizeTextField", "", "mBufferSize", 0},
        {"BufferSizeTextField", "-", "mBufferSize", 0},
        {"BufferSizeTextField", "12.5", "mBufferSize", 12},
        {"BufferSizeTextField", "300 lines", "mBufferSize", 300},
        {"BufferSizeTextField", "99999999999999999999", "mBufferSize", kMost},
        {"BufferSizeTextField", "-99999999999999999999", "mBufferSize", kLeast},
        {"BufferSizeTextField", "-9223372036854775808", "mBufferSize", kLeast},
        {"EndThresholdTextField", "-1", "mEndThreshold", -1},
        {"EndThresholdTextField", "abc", "mEndThreshold", 0},
        {"LinuxTreeFontMultTextField", "0", "linuxTreeFontMult", 0},
        {"LinuxTreeFontMultTextField", "17", "linuxTreeFontMult", 17},
        {"LinuxTreeFontMultTextField", "2x", "linuxTreeFontMult", 2},
        {"RegexEllipsisTextField", "x", "mRegexEllipsis", 0},
    };
    for (const Case& c : cases) {
        // Starting without a file makes the check for its existence below prove that this very OK
        // wrote it, not an earlier round.
        QFile::remove(prefsFile());
        modal->messages.clear();
        const PreferenceTable::Values before = PreferenceTable::valuesOf(prefs());
        CountingListener listener;
        prefs().addListener(&listener);
        PreferencesWindow window;
        window.show();
        // A second change rides along with each case, so an odd text in one field is shown not to
        // keep the other values from being stored.
        choose(window.sizeMenu(), QStringLiteral("19"));
        window.control<QLineEdit>(QLatin1String(c.field))->setText(QString::fromUtf8(c.text));
        window.okButton()->click();
        const std::string what = std::string(c.field) + " \"" + c.text + "\"";
        EXPECT_TRUE(guardReports.isEmpty()) << what;
        EXPECT_TRUE(modal->messages.isEmpty()) << what;
        EXPECT_TRUE(window.saved()) << what;
        EXPECT_FALSE(window.isVisible()) << what;
        // Reading through the table lets one check serve every preference, with the value taken as
        // a 64-bit number so that the extremes arrive whole.
        EXPECT_EQ(PreferenceTable::field(QLatin1String(c.preference)).read(prefs()).value<qint64>(), c.stored)
            << what;
        EXPECT_EQ(prefs().logViewFontSize, 19) << what;
        EXPECT_TRUE(QFileInfo::exists(prefsFile())) << what;
        // The two calls are the one made when the statistics switch is stored and the one after
        // the save. An odd text must not add or drop either.
        EXPECT_EQ(listener.calls, 2) << what;
        // The listener ends with this round while the preferences live on, so it has to be taken
        // out first or they would keep a pointer to a dead object. The old values are put back
        // afterwards, so the next case starts from the same state.
        prefs().delListener(&listener);
        PreferenceTable::apply(before, prefs());
    }
}

TEST_F(PreferencesWindowTest, CancelEscapeAndTheCloseBoxKeepOnlyThePickedTreeColoursAndLeaveTheFile)
{
    // Writes a file to compare with later; its bytes must be the same after every ending.
    prefs().savePrefs();
    const QByteArray savedFile = fileBytes();
    ASSERT_FALSE(savedFile.isEmpty());
    const std::function<void(PreferencesWindow&)> endings[] = {
        [](PreferencesWindow& window) { window.cancelButton()->click(); },
        [](PreferencesWindow& window) { QTest::keyClick(&window, Qt::Key_Escape); },
        [](PreferencesWindow& window) { window.close(); },
    };
    // The rounds share the preferences, so from the second one on the tree colours already hold
    // the picked values. The checks still hold, as the picked fields are compared with fixed
    // colours and the others with a snapshot taken in the same round.
    for (const auto& end : endings) {
        const PreferenceTable::Values before = PreferenceTable::valuesOf(prefs());
        CountingListener listener;
        prefs().addListener(&listener);
        PreferencesWindow window;
        window.show();
        changeEverything(window);
        // Ten swatches were pressed once, which leaves ten pickers in the window's list.
        EXPECT_EQ(window.colorPickers.size(), 10u);
        // Counted after the colours are picked, so that only the closes caused by the ending
        // itself enter the difference.
        const int closesBefore = modal->colorPanelCloses;
        end(window);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.saved());
        // The analysis tree's colours were stored as they were picked, in the order of the swatches;
        // everything else is as before, and nothing was saved.
        const QMap<QString, Color> picked = {
            {"regexTreeNoResultColor", Color(0, 0x40, 0x80)},
            {"regexTreeGoodResultColor", Color(1, 0x40, 0x80)},
            {"regexTreeErrorColor", Color(2, 0x40, 0x80)},
            {"regexTreeNoResultColorDark", Color(3, 0x40, 0x80)},
            {"regexTreeGoodResultColorDark", Color(4, 0x40, 0x80)},
            {"regexTreeErrorColorDark", Color(5, 0x40, 0x80)},
        };
        const PreferenceTable::Values after = PreferenceTable::valuesOf(prefs());
        for (qsizetype i = 0; i < after.size(); ++i) {
            // valuesOf() gives its values in the order of fields(), so one index serves for the
            // name, the old value and the new one. A preference added to the table is checked here
            // without further work.
            const QString field = PreferenceTable::fields()[size_t(i)].name;
            if (picked.contains(field)) {
                EXPECT_EQ(after[i].value<Color>(), picked[field]) << field.toStdString();
            } else {
                EXPECT_EQ(after[i], before[i]) << field.toStdString();
            }
        }
        EXPECT_EQ(fileBytes(), savedFile);
        // Storing a picked tree colour tells no listener, and neither does leaving without OK.
        EXPECT_EQ(listener.calls, 0);
        EXPECT_GE(modal->colorPanelCloses - closesBefore, 10) << "every listed picker's panel is closed";
        prefs().delListener(&listener);
    }
    EXPECT_TRUE(guardReports.isEmpty()) << guardReports.join('\n').toStdString();
}

// OK tells the listeners twice: when it stores the statistics switch, after the four numbers
// before it and before everything else, and again once every value is stored and saved.
TEST_F(PreferencesWindowTest, OkStoresEverythingSavesItAndTellsTheListenersAtTheSwitchAndWhenAllIsSaved)
{
    // Records the state at each notification, which makes the order of storing visible: a value
    // stored after the switch still shows its old state in the first record.
    CountingListener listener;
    // Takes seven marks: the buffer size from before the switch, the switch itself, a size, two
    // colours and a multiplier, and whether the file exists yet. The tree colour is the one that
    // is stored before OK is pressed.
    const auto now = [] {
        return QStringList{QString::number(prefs().getBufferSize()),
                           QString::fromLatin1(prefs().getShowRegexStats() ? "stats" : "no stats"),
                           QString::number(prefs().logViewFontSize),
                           prefs().regexTreeNoResultColor.toHexString(),
                           prefs().logViewFontDMBColor.toHexString(),
                           QString::number(prefs().getLinuxTreeFontMult()),
                           QString::fromLatin1(QFileInfo::exists(prefsFile()) ? "file" : "none")};
    };
    QStringList seen;
    // Each call appends seven strings to the one flat list, so two calls leave fourteen.
    listener.onChange = [&] { seen << now(); };
    prefs().addListener(&listener);
    PreferencesWindow window;
    window.show();
    const QString font = window.fontMenu()->itemText(0);
    changeEverything(window);
    // The analysis tree's colours are stored as they are picked; the rest waits for OK.
    QStringList atTheSwitch = now();
    // The snapshot was taken before OK, with the tree colour already in place. Only the buffer
    // size and the switch are moved on to their new values; the size, the log view colour, the
    // multiplier and the missing file must still be as they were when the first call comes.
    atTheSwitch[0] = QStringLiteral("40000");
    atTheSwitch[1] = QString::fromLatin1(window.showRegexStatsCheckbox()->isChecked() ? "stats" : "no stats");
    const QStringList saved{
        "40000", atTheSwitch[1], "23", Color(0, 0x40, 0x80).toHexString(), Color(9, 0x40, 0x80).toHexString(),
        "3",     "file"};
    // If both states were alike, the comparison of the sequence below could not tell early storing
    // from late storing.
    ASSERT_NE(atTheSwitch, saved);
    window.okButton()->click();
    EXPECT_TRUE(guardReports.isEmpty()) << guardReports.join('\n').toStdString();
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(listener.calls, 2);
    // Adding the lists sets the order as well as the contents: the state at the switch first, then
    // the saved state.
    EXPECT_EQ(seen, atTheSwitch + saved);
    prefs().delListener(&listener);

    EXPECT_EQ(prefs().getEndThreshold(), 12);
    EXPECT_EQ(prefs().logViewFontName, font);
    // The numbers are positions in swatches(): 5 is the dark tree error colour and 6 the light log
    // view's text.
    EXPECT_EQ(prefs().regexTreeErrorColorDark, Color(5, 0x40, 0x80));
    EXPECT_EQ(prefs().logViewFontLMFColor, Color(6, 0x40, 0x80));

    // The next start reads the same values back.
    MainWindowPreferencesState nextStart;
    // A fresh state object that loads the file shows what was really written, apart from what
    // prefs() holds in memory.
    nextStart.loadPrefs();
    EXPECT_EQ(PreferenceTable::valuesOf(nextStart), PreferenceTable::valuesOf(prefs()));
}

TEST_F(PreferencesWindowTest, OkWithoutChangesWritesTheSameValuesBack)
{
    // This name is chosen to match no installed family. If the box fell back on another row, OK
    // would store that row's name and the comparison at the end would show it.
    prefs().logViewFontName = QStringLiteral("No Such Font");
    prefs().logViewFontSize = 72;
    const PreferenceTable::Values before = PreferenceTable::valuesOf(prefs());
    PreferencesWindow window;
    window.show();
    EXPECT_EQ(window.sizeMenu()->currentText(), QStringLiteral("72"));
    window.okButton()->click();
    EXPECT_TRUE(window.saved());
    EXPECT_EQ(PreferenceTable::valuesOf(prefs()), before);
}

TEST_F(PreferencesWindowTest, AFailedSaveKeepsEveryValueStoredAndTheWindowOpenAndTellsTheListenersOnce)
{
    const MainWindowPreferencesState::Location location = MainWindowPreferencesState::preferencesLocation();
    // A file where the preferences folder should be: the folder cannot be made.
    ASSERT_TRUE(QDir().mkpath(location.makerFolder));
    // An ordinary file under the folder's name blocks the creation of the folder. The folder above
    // it must exist first, or the blocker could not be made at all.
    QFile blocker(location.productFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    CountingListener listener;
    QList<qint64> seen;
    listener.onChange = [&seen] { seen.append(prefs().getBufferSize()); };
    prefs().addListener(&listener);

    PreferencesWindow window;
    window.show();
    changeEverything(window);
    // Replaces the 40000 just typed, so the number seen by the listener belongs to this test
    // alone.
    window.BufferSizeTextField()->setText(QStringLiteral("500"));
    const int closesBefore = modal->colorPanelCloses;
    window.okButton()->click();
    ASSERT_EQ(modal->messages.size(), 1);
    // The message starts with the dialog's fixed text and carries the cause as well, so both parts
    // are checked without pinning how they are joined or which path is named.
    EXPECT_TRUE(modal->messages[0].message.startsWith(PreferencesWindow::kSaveFailedMessage));
    EXPECT_TRUE(modal->messages[0].message.contains(QStringLiteral("Cannot create the preferences folder")));
    EXPECT_TRUE(window.isVisible());
    // The window stays open and counts as unsaved although its values are already in the
    // preferences: saved() speaks of the file, not of the memory.
    EXPECT_FALSE(window.saved());
    EXPECT_EQ(modal->colorPanelCloses, closesBefore) << "the colour panel stays open too";
    // Only the statistics switch told the views, of the values stored up to it.
    EXPECT_EQ(seen, QList<qint64>{500});

    // All thirteen values the dialog writes are in the preferences.
    EXPECT_EQ(prefs().getBufferSize(), 500);
    EXPECT_EQ(prefs().getEndThreshold(), 12);
    // The two ellipsis fields were not touched, so the values they opened with are written back.
    EXPECT_EQ(prefs().getLogViewEllipsis(), 5000);
    EXPECT_EQ(prefs().getRegexEllipsis(), 5000);
    EXPECT_EQ(prefs().getShowRegexStats(), window.showRegexStatsCheckbox()->isChecked());
    EXPECT_EQ(prefs().getLinuxTreeLinesEnable(), window.LinuxTreeLinesEnableCheckBox()->isChecked());
    EXPECT_EQ(prefs().getLinuxTreeFontMult(), 3);
    // 6 to 9 are the log view's places in swatches(), the four colours that wait for OK.
    EXPECT_EQ(prefs().logViewFontLMFColor, Color(6, 0x40, 0x80));
    EXPECT_EQ(prefs().logViewFontLMBColor, Color(7, 0x40, 0x80));
    EXPECT_EQ(prefs().logViewFontDMFColor, Color(8, 0x40, 0x80));
    EXPECT_EQ(prefs().logViewFontDMBColor, Color(9, 0x40, 0x80));
    EXPECT_EQ(prefs().logViewFontName, window.fontMenu()->itemText(0));
    EXPECT_EQ(prefs().logViewFontSize, 23);

    // Once the folder can be made, OK saves what the window holds.
    ASSERT_TRUE(QFile::remove(location.productFolder));
    modal->messages.clear();
    window.okButton()->click();
    EXPECT_TRUE(modal->messages.isEmpty());
    EXPECT_TRUE(window.saved());
    // The first 500 comes from the failed attempt, which told the listener at the switch and not
    // after the save. The second attempt adds both calls.
    EXPECT_EQ(seen, (QList<qint64>{500, 500, 500}));
    MainWindowPreferencesState nextStart;
    nextStart.loadPrefs();
    EXPECT_EQ(PreferenceTable::valuesOf(nextStart), PreferenceTable::valuesOf(prefs()));
    EXPECT_EQ(nextStart.getBufferSize(), 500);
    prefs().delListener(&listener);
}

TEST_F(PreferencesWindowTest, APickedColourGoesToItsKeysColourAndSwatchOnly)
{
    PreferencesWindow window;
    window.show();
    // The keys are listed dark before light, unlike swatches(), and byKey follows this order: the
    // same index must mean the same colour in both lists.
    const QStringList keys = {"DMNoRes",    "DMGoodRes",  "DMErrorRes", "LMNoRes",    "LMGoodRes",
                              "LMErrorRes", "LogVLMFore", "LogVDMFore", "LogVLMBack", "LogVDMBack"};
    const QList<QToolButton*> byKey = {
        window.darkModeNoResultButton(),    window.darkModeGoodResultButton(),
        window.darkModeErrorResultButton(), window.lightModeNoResultButton(),
        window.lightModeGoodResultButton(), window.lightModeErrorResultButton(),
        window.lmForeColorButton(),         window.dmForeColorButton(),
        window.lmBackColorButton(),         window.dmBackColorButton()};
    const PreferenceTable::Values stored = PreferenceTable::valuesOf(prefs());
    for (qsizetype k = 0; k < keys.size(); ++k) {
        // Both snapshots are taken afresh before each pick, since earlier picks have already
        // changed some colours. A pick that leaks into another key or swatch fails in the round
        // that caused it.
        QMap<QString, Color> pendingBefore;
        QList<Color> swatchesBefore;
        for (qsizetype j = 0; j < keys.size(); ++j) {
            pendingBefore[keys[j]] = window.pendingColor(keys[j]);
            swatchesBefore << swatchColour(byKey[j]);
        }
        // The key's index is the green part, so every pick is distinct. LMNoRes, at index 3,
        // becomes Color(0x10, 3, 0x30).
        const Color picked(0x10, std::uint8_t(k), 0x30);
        // Keys are matched whatever their letter case.
        window.handleColorSelection(picked, keys[k].toLower());
        for (qsizetype j = 0; j < keys.size(); ++j) {
            EXPECT_EQ(window.pendingColor(keys[j]), j == k ? picked : pendingBefore[keys[j]])
                << keys[j].toStdString();
            EXPECT_EQ(swatchColour(byKey[j]), j == k ? picked : swatchesBefore[j]) << keys[j].toStdString();
        }
    }
    // A key must match as a whole: LMNoResult begins with a real key and still changes nothing,
    // and neither does a null string. Both calls return quietly.
    window.handleColorSelection(Color(1, 1, 1), QStringLiteral("LMNoResult"));
    window.handleColorSelection(Color(1, 1, 1), QString());
    EXPECT_EQ(window.pendingColor(QStringLiteral("LMNoRes")), Color(0x10, 3, 0x30));
    // The analysis tree's six colours are stored when picked; the log view's wait for OK.
    const PreferenceTable::Values now = PreferenceTable::valuesOf(prefs());
    for (qsizetype i = 0; i < now.size(); ++i) {
        const QString field = PreferenceTable::fields()[size_t(i)].name;
        // Names that start with regexTree and contain Color are the tree colours stored at once.
        // Every other preference has to equal the snapshot from before the first pick.
        if (!field.startsWith(QLatin1String("regexTree")) || !field.contains(QLatin1String("Color"))) {
            EXPECT_EQ(now[i], stored[i]) << field.toStdString();
        }
    }
    EXPECT_EQ(prefs().regexTreeNoResultColor, Color(0x10, 3, 0x30));
    EXPECT_EQ(prefs().regexTreeErrorColorDark, Color(0x10, 2, 0x30));
}

TEST_F(PreferencesWindowTest, EachPressMakesAPickerThatStartsOnThePendingColour)
{
    PreferencesWindow window;
    window.show();
    window.dmForeColorButton()->click();
    modal->chooseInColorPanel(Color(1, 2, 3));
    // A second press on the same swatch, left without a choice of its own, shows that a new picker
    // is made and that opening one does not disturb the pending colour.
    window.dmForeColorButton()->click();
    window.lightModeGoodResultButton()->click();
    modal->chooseInColorPanel(Color(4, 5, 6));
    ASSERT_EQ(window.colorPickers.size(), 3u);
    EXPECT_EQ(window.colorPickers[0]->colorType, QStringLiteral("LogVDMFore"));
    EXPECT_EQ(window.colorPickers[1]->colorType, QStringLiteral("LogVDMFore"));
    EXPECT_NE(window.colorPickers[0], window.colorPickers[1]);
    EXPECT_EQ(window.colorPickers[2]->colorType, QStringLiteral("LMGoodRes"));
    EXPECT_EQ(window.colorPickers[2]->parent, &window);
    // The first start colour is the stored one, as nothing is pending yet. The second is the
    // colour just picked, not yet stored, and the third is the default of a swatch not used
    // before.
    EXPECT_EQ(modal->startColors,
              (QList<Color>{prefs().logViewFontDMFColor, Color(1, 2, 3), Color(0x0E, 0x45, 0x1C)}));
    EXPECT_EQ(modal->panelTitles,
              (QStringList{"Select dark mode foreground text color", "Select dark mode foreground text color",
                           "Choose Regex Tree Light Mode Good Results Color"}));
    for (const ColorPanelRequest& request : modal->colorPanelRequests)
        EXPECT_EQ(request.size, QSize(230, 415));
    EXPECT_EQ(window.pendingColor(QStringLiteral("LogVDMFore")), Color(1, 2, 3))
        << "a picker shown again keeps the colour until a new one is chosen";
    EXPECT_EQ(window.pendingColor(QStringLiteral("LMGoodRes")), Color(4, 5, 6));
    EXPECT_EQ(window.colorPickers.size(), 3u) << "no picker leaves the list";
}

TEST_F(PreferencesWindowTest, TheOpenColourPanelReportsToThePickerShownLastUntilAPageChangeOrClosingEndsIt)
{
    const std::function<void(PreferencesWindow&)> endings[] = {
        [](PreferencesWindow& window) { window.PreferencesTabPanel()->setCurrentIndex(2); },
        [](PreferencesWindow& window) { window.cancelButton()->click(); },
        [](PreferencesWindow& window) { window.close(); },
        [](PreferencesWindow& window) { window.okButton()->click(); },
    };
    for (const auto& end : endings) {
        const Color goodBefore = prefs().regexTreeGoodResultColor;
        const Color errorBefore = prefs().regexTreeErrorColor;
        PreferencesWindow window;
        window.show();
        // The first ending moves to page 2, and the tab panel reports a change only when the index
        // really changes, so each round starts from another page.
        window.PreferencesTabPanel()->setCurrentIndex(1);
        // The dialog stays usable while the panel is open: each change reaches its swatch at once.
        window.lightModeGoodResultButton()->click();
        ASSERT_TRUE(modal->colorPanelOpen());
        // The panel belongs to the dialog that opened it, which ties it to that window and not to
        // the application as a whole.
        EXPECT_EQ(modal->colorPanelOwners.last(), &window);
        modal->chooseInColorPanel(Color(0x11, 0, 0));
        modal->chooseInColorPanel(Color(0x22, 0, 0));
        EXPECT_EQ(prefs().regexTreeGoodResultColor, Color(0x22, 0, 0));
        EXPECT_EQ(swatchColour(window.lightModeGoodResultButton()), Color(0x22, 0, 0));
        // A second swatch's picker takes every later change; the first receives nothing more.
        window.lightModeErrorResultButton()->click();
        modal->chooseInColorPanel(Color(0x33, 0, 0));
        EXPECT_EQ(prefs().regexTreeGoodResultColor, Color(0x22, 0, 0));
        EXPECT_EQ(prefs().regexTreeErrorColor, Color(0x33, 0, 0));

        end(window);
        EXPECT_FALSE(modal->colorPanelOpen());
        // The false result says that no panel was open to take the colour, which differs from a
        // colour that was taken and went nowhere.
        EXPECT_FALSE(modal->chooseInColorPanel(Color(0x44, 0, 0)));
        EXPECT_EQ(prefs().regexTreeErrorColor, Color(0x33, 0, 0));
        // Picked tree colours stay stored even after Cancel, so they are put back by hand for the
        // next ending.
        prefs().regexTreeGoodResultColor = goodBefore;
        prefs().regexTreeErrorColor = errorBefore;
    }
    EXPECT_TRUE(guardReports.isEmpty()) << guardReports.join('\n').toStdString();
}

TEST_F(PreferencesWindowTest, APickerNeverReachesAWindowThatHasGone)
{
    // Shared ownership lets the picker outlive the window that made it, which is the case tested
    // in the second half.
    std::shared_ptr<ButtonAssocColorPicker> kept;
    {
        auto window = std::make_unique<PreferencesWindow>();
        window->show();
        // The window goes while its colour panel is open; the panel's later colours go nowhere.
        window->swatch_Pressed(QStringLiteral("LMNoRes"));
        const Color before = prefs().regexTreeNoResultColor;
        // Destroys the window without closing it first, so its destruction alone has to cut the
        // link to the open panel.
        window.reset();
        modal->chooseInColorPanel(Color(2, 2, 2));
        EXPECT_EQ(prefs().regexTreeNoResultColor, before);
    }
    {
        PreferencesWindow window;
        window.show();
        kept = window.createColorPicker(QStringLiteral("DMErrorRes"));
    }
    // The picker's link to its window reads as null once the window is gone, so a kept picker can
    // tell that there is nobody left to report to.
    EXPECT_EQ(kept->parent, nullptr);
    const Color before = prefs().regexTreeErrorColorDark;
    EXPECT_NO_THROW(kept->Show(Color(), QStringLiteral("late"), 0, 0, 230, 415));
    // Here the panel does open and takes the colour, hence true; the picker then has no window to
    // pass it to and the preference stays as it was.
    EXPECT_TRUE(modal->chooseInColorPanel(Color(3, 3, 3)));
    EXPECT_EQ(prefs().regexTreeErrorColorDark, before);
    EXPECT_TRUE(guardReports.isEmpty()) << guardReports.join('\n').toStdString();
}

TEST_F(PreferencesWindowTest, TheFontPageShowsDefaultButNeverStoresIt)
{
    // An empty font name comes from the file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(prefsFile()).path()));
    {
        QFile file(prefsFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<SkelvanePreferences><logViewFontName></logViewFontName>"
                   "<logViewFontSize>0</logViewFontSize></SkelvanePreferences>");
    }
    // Values other than those in the file are set first, so the empty name and the size 0 seen
    // below can only come from loading.
    prefs().logViewFontName = QStringLiteral("Courier New");
    prefs().logViewFontSize = 12;
    prefs().loadPrefs();
    ASSERT_TRUE(modal->messages.isEmpty());
    ASSERT_TRUE(prefs().logViewFontName.isEmpty());
    PreferencesWindow window;
    window.show();
    EXPECT_EQ(window.fontMenu()->currentText(), QStringLiteral("default"));
    EXPECT_EQ(window.sizeMenu()->currentText(), QStringLiteral("default"));
    // In the font box "default" is shown as text without being a row. In the size box it is a row,
    // which choose() relies on below, and it stands for the size 0.
    EXPECT_EQ(window.fontMenu()->findText(QStringLiteral("default")), -1);
    EXPECT_EQ(window.sizeMenu()->findText(QStringLiteral("0")), -1);
    choose(window.sizeMenu(), QStringLiteral("14"));
    EXPECT_EQ(window.exampleText()->FontSize(), 14.0f);
    choose(window.sizeMenu(), QStringLiteral("default"));
    // The row "default" is turned back into the number 0, which is also what OK stores.
    EXPECT_EQ(window.exampleText()->FontSize(), 0.0f);
    EXPECT_EQ(window.exampleText()->text(), QStringLiteral("Hello there"));
    window.okButton()->click();
    EXPECT_TRUE(window.saved());
    EXPECT_EQ(prefs().logViewFontSize, 0);
    EXPECT_TRUE(prefs().logViewFontName.isEmpty()) << "the empty name stays empty, never \"default\"";
    MainWindowPreferencesState restarted;
    restarted.loadPrefs();
    EXPECT_TRUE(restarted.logViewFontName.isEmpty());
}

TEST_F(PreferencesWindowTest, TextTypedIntoTheFontPagesBoxesIsNeverStored)
{
    const QStringList installed = FontUtils::installedFamilies();
    ASSERT_FALSE(installed.isEmpty());
    // Neither the name nor the size matches what is typed below, so any typed text that got
    // through would change a stored value.
    prefs().logViewFontName = QStringLiteral("No Such Font 9");
    prefs().logViewFontSize = 11;
    PreferencesWindow window;
    window.show();
    window.PreferencesTabPanel()->setCurrentIndex(2);
    // A size typed and left by Tab, then a font typed and ended with Return, which presses OK.
    window.sizeMenu()->lineEdit()->clear();
    QTest::keyClicks(window.sizeMenu(), QStringLiteral("17"));
    // The event is sent straight to the box, so it reacts as if it had been left by Tab, without
    // depending on where the focus really goes.
    QFocusEvent leaving(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(window.sizeMenu(), &leaving);
    window.fontMenu()->lineEdit()->clear();
    // An installed family is typed on purpose: even a text that matches a row exactly must not
    // count as a choice.
    QTest::keyClicks(window.fontMenu(), installed.last());
    // The sample still uses the old size, so the typed 17 was not taken when the box was left.
    EXPECT_EQ(window.exampleText()->FontSize(), 11.0f);
    QTest::keyClick(window.fontMenu(), Qt::Key_Return);
    EXPECT_TRUE(window.saved());
    EXPECT_EQ(prefs().logViewFontName, QStringLiteral("No Such Font 9"));
    EXPECT_EQ(prefs().logViewFontSize, 11);
}

TEST_F(PreferencesWindowTest, EditPreferencesOpensItAndTheOpenViewsFollowOk)
{
    // Connects the dialog to the main window's menu action. The hook is static and shared by every
    // main window, so the last statement of the test clears it again.
    PreferencesWindow::installInMainWindow();
    mainWindow window;
    LogViewCanvas* view = window.LogViewCanvas1();
    ResultsView results;
    results.show();
    // A format chosen in the font dialog holds until the preferences change.
    results.applyFormat(QStringLiteral("Serif"), 9, Color(1, 1, 1), Color(2, 2, 2));
    const QString font = FontUtils::installedFamilies().value(0);
    // Queued before the menu action, which runs the dialog modally and would otherwise have no
    // answer. The colours are fed in after each press, and OK ends the run.
    modal->modalAnswers.push_back([&](QWidget* shown) {
        auto* preferences = qobject_cast<PreferencesWindow*>(shown);
        ASSERT_NE(preferences, nullptr);
        choose(preferences->fontMenu(), font);
        choose(preferences->sizeMenu(), QStringLiteral("17"));
        preferences->lmForeColorButton()->click();
        modal->chooseInColorPanel(Color(0x10, 0x20, 0x30));
        preferences->lmBackColorButton()->click();
        modal->chooseInColorPanel(Color(0xF0, 0xE0, 0xD0));
        preferences->okButton()->click();
    });
    EXPECT_TRUE(window._PreferencesEditMenuItem_Action());
    ASSERT_EQ(modal->modalWindows.size(), 1);
    EXPECT_EQ(modal->modalWindows[0].title, QStringLiteral("Preferences"));
    EXPECT_TRUE(guardReports.isEmpty()) << guardReports.join('\n').toStdString();
    // The views are asked after the dialog has closed and nothing refreshes them by hand, so the
    // new format can reach them only through the change of the preferences.
    EXPECT_EQ(view->getFontSize(), 17);
    EXPECT_EQ(window.getFontName(), font);
    EXPECT_EQ(window.getForeColor(), Color(0x10, 0x20, 0x30));
    EXPECT_EQ(window.getBackColor(), Color(0xF0, 0xE0, 0xD0));
    EXPECT_EQ(results.viewer()->getFontName(), font);
    EXPECT_EQ(results.viewer()->getFontSize(), 17);
    EXPECT_EQ(results.viewer()->getForeColor(), Color(0x10, 0x20, 0x30));
    EXPECT_EQ(results.viewer()->getBackColor(), Color(0xF0, 0xE0, 0xD0));

    // A restart reads them back from the file.
    MainWindowPreferencesState restarted;
    restarted.loadPrefs();
    EXPECT_EQ(restarted.logViewFontSize, 17);
    EXPECT_EQ(restarted.logViewFontName, font);
    EXPECT_EQ(restarted.logViewFontLMFColor, Color(0x10, 0x20, 0x30));
    mainWindow::preferencesWindowHook = nullptr;
}

// The results follow OK; the tree's nodes keep the colours their last run gave them, in either
// appearance, as the tree does not listen to the preferences.
TEST_F(PreferencesWindowTest, AnAnalysisWindowsResultsFollowOkAndItsTreeKeepsItsRunsColours)
{
    RegexWindowFast analysis;
    analysis.show();
    RegexCmdTreeView* tree = analysis.getRegexCmdTree();
    // As a run leaves them: Root File found results; Reports has not run.
    const auto ran = tree->nodeOf(tree->RootNode(0));
    // Sets by hand what a run would: the outcome, and a copy of the colour that the preferences
    // give for it at that time. The copy is why later changes do not touch the node.
    ran->outcome = MyTreeViewNode::Outcome::Results;
    ran->textColor = RunCommand::preferenceColour(ran->outcome);
    tree->refresh();
    const Color runColour(0x0E, 0x45, 0x1C);
    ASSERT_EQ(tree->RootNode(0)->TextColor(), runColour);

    PreferencesWindow window;
    window.show();
    const Color good(0xFF, 0x88, 0x00);
    // A tree colour is stored by this call, before OK, so the new colour is in force for later
    // lookups at once.
    window.handleColorSelection(good, QStringLiteral("LMGoodRes"));
    choose(window.sizeMenu(), QStringLiteral("21"));
    window.okButton()->click();
    EXPECT_TRUE(guardReports.isEmpty()) << guardReports.join('\n').toStdString();
    EXPECT_EQ(analysis.getSearchResultsListBox()->getFontSize(), 21);
    // The same outcome now gives another colour, while the row below still shows the copy taken
    // earlier.
    EXPECT_EQ(RunCommand::preferenceColour(ran->outcome), good) << "the next run colours by it";
    EXPECT_EQ(tree->RootNode(0)->TextColor(), runColour);
    // A node that has not run holds no colour of its own, and OK must not give it one.
    EXPECT_FALSE(tree->RootNode(1)->HasTextColor());

    // The light colour has to remain even after a change to the dark appearance followed by a
    // save, when the preference for this outcome is a different one.
    DarkAppearance::setOverride(true);
    prefs().savePrefs();
    EXPECT_EQ(tree->RootNode(0)->TextColor(), runColour);
    EXPECT_FALSE(tree->RootNode(1)->HasTextColor());
}

TEST_F(PreferencesWindowTest, ATreeColourPickedAndCancelledColoursTheNextRunsNodes)
{
    prefs().savePrefs();
    const QByteArray savedFile = fileBytes();
    PreferencesWindow window;
    window.show();
    const Color picked(0x12, 0x34, 0x56);
    window.lightModeGoodResultButton()->click();
    modal->chooseInColorPanel(picked);
    // A log view colour is picked in the same session to set the two kinds side by side: after
    // Cancel the tree colour is kept and this one is dropped.
    window.lmForeColorButton()->click();
    modal->chooseInColorPanel(Color(0x65, 0x43, 0x21));
    EXPECT_EQ(swatchColour(window.lightModeGoodResultButton()), picked);
    window.cancelButton()->click();
    EXPECT_EQ(prefs().regexTreeGoodResultColor, picked);
    EXPECT_EQ(RunCommand::preferenceColour(MyTreeViewNode::Outcome::Results), picked);
    EXPECT_NE(prefs().logViewFontLMFColor, Color(0x65, 0x43, 0x21)) << "the log view's colour waits for OK";
    EXPECT_EQ(fileBytes(), savedFile) << "the picked colour is saved with the next save";
}

// OK stores whatever whole number a field holds, and the next start reads it back as it is; each
// user of a preference keeps it to what it can work with, so the windows go on working.
TEST_F(PreferencesWindowTest, AnyWholeNumberStoredLeavesTheWindowsWorking)
{
    // Writes 30000 numbered lines, so the text of a line tells its number and a wrong page shows
    // up at once. The folder removes itself at the end of the test.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("paged.log"));
    constexpr int kLines = 30000; // more than a page of the default size
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int line = 0; line < kLines; ++line)
            file.write(QStringLiteral("entry %1 of the log\n").arg(line).toUtf8());
    }
    constexpr qint64 kHuge = std::numeric_limits<qint64>::max();
    struct Preference
    {
        const char* name;
        const char* field; // none: the font size, which the Font page offers as rows
    };
    const Preference preferences[] = {
        {"mBufferSize", "BufferSizeTextField"},
        {"mEndThreshold", "EndThresholdTextField"},
        {"mLogViewEllipsis", "ViewerEllipsisTextField"},
        {"mRegexEllipsis", "RegexEllipsisTextField"},
        {"linuxTreeFontMult", "LinuxTreeFontMultTextField"},
        {"logViewFontSize", nullptr},
    };
    // These windows stay open through every round, so each one has to cope with the change from
    // one extreme value to the next and not just with a fresh start.
    mainWindow logWindow;
    logWindow.show();
    LogViewCanvas* view = logWindow.LogViewCanvas1();
    ResultsView results;
    results.show();
    LineList shown;
    for (int i = 0; i < 3; ++i)
        shown.append(std::make_shared<LineDescriptor>(i, 0, QStringLiteral("result %1").arg(i)));
    results.setResultLines(shown);
    RegexWindowFast analysis;
    analysis.show();

    for (const Preference& preference : preferences) {
        const PreferenceField& field = PreferenceTable::field(QLatin1String(preference.name));
        // Six preferences with five values each make thirty rounds: zero, a negative number, the
        // largest possible one, the smallest positive one and a moderate one.
        for (const qint64 value : {qint64(0), qint64(-1), kHuge, qint64(1), qint64(500)}) {
            const std::string name = std::string(preference.name) + " " + std::to_string(value);
            const PreferenceTable::Values before = PreferenceTable::valuesOf(prefs());
            {
                // The font size has no free text field, and a value such as -1 need not be a row,
                // so it is put into the preferences first. The dialog then has to carry it through
                // OK unchanged.
                if (!preference.field)
                    prefs().logViewFontSize = value;
                PreferencesWindow window;
                window.show();
                if (preference.field)
                    window.control<QLineEdit>(QLatin1String(preference.field))
                        ->setText(QString::number(value));
                window.okButton()->click();
                ASSERT_TRUE(window.saved()) << name;
            }
            EXPECT_TRUE(modal->messages.isEmpty()) << name;
            EXPECT_EQ(field.read(prefs()).value<qint64>(), value) << name;
            // Loading afresh shows that even the largest number survives being written to the file
            // and read again.
            MainWindowPreferencesState nextStart;
            nextStart.loadPrefs();
            EXPECT_EQ(field.read(nextStart).value<qint64>(), value) << name;
            {
                PreferencesWindow reopened;
                reopened.show();
                if (preference.field) {
                    EXPECT_EQ(reopened.control<QLineEdit>(QLatin1String(preference.field))->text(),
                              QString::number(value))
                        << name;
                } else {
                    // 0 is the one size shown as a word; any other number appears as its digits.
                    EXPECT_EQ(reopened.sizeMenu()->currentText(),
                              value == 0 ? QStringLiteral("default") : QString::number(value))
                        << name;
                }
            }

            // The log view pages through the whole file, and the whole-file search finds every line.
            logWindow.openFile(path);
            // The file is read in the background, so the title and the rows are checked only after
            // that work has ended.
            logWindow.waitForBackgroundWork();
            ASSERT_EQ(logWindow.windowTitle(), QStringLiteral("Skelvane : paged.log [Lines: 30000]")) << name;
            // With the font size at 500 or beyond, a single row may be taller than the view. The
            // rows are then not checked, but the jumps and the layout must still work.
            const bool rowsFit = view->viewFont().pointSizeF() < 100;
            for (const qint64 line : {qint64(0), qint64(21000), qint64(9000), qint64(kLines - 5000)}) {
                ASSERT_TRUE(logWindow.gotoLine(line)) << name;
                // The frame is read straight afterwards, so the layout is done now instead of
                // being left to the next paint.
                view->relayout();
                if (rowsFit) {
                    ASSERT_FALSE(view->frame().rows.isEmpty()) << name;
                    EXPECT_EQ(view->frame().rows.first().text,
                              QStringLiteral("entry %1 of the log").arg(line))
                        << name;
                }
            }
            // grab() paints the window into an image, so the painting code runs with this value
            // even if the window system never asks for a paint.
            logWindow.grab();
            logWindow.logSearchField()->setText(QStringLiteral("of the log"));
            logWindow.searchApplyButton_Pressed();
            logWindow.waitForBackgroundWork();
            // Every line holds the searched text, so 30000 hits mean that no line was lost or
            // counted twice between pages.
            EXPECT_EQ(logWindow.searchResultList.size(), size_t(kLines)) << name;
            results.grab();
            analysis.grab();
            // The views give back the stored number as it is, even when they draw with a font kept
            // to a workable size.
            EXPECT_EQ(view->getFontSize(), prefs().logViewFontSize) << name;
            EXPECT_EQ(results.viewer()->getFontSize(), prefs().logViewFontSize) << name;
            // Measured in a font the views can draw with, however large the stored size.
            results.viewer()->relayout();
            // A height or width of zero would leave later layout sums without a usable measure, so
            // all four have to be positive for every stored value.
            for (const double measure : {view->lineHeight, view->textWidth, results.viewer()->lineHeight,
                                         results.viewer()->textWidth})
                EXPECT_GT(measure, 0.0) << name;
            if (!preference.field) {
                // The font dialog starts on the log view's size and hands it on as it is.
                FormatDesc format;
                // chooseFormat() runs its dialog modally, so the press on OK has to be queued
                // before the call.
                modal->modalAnswers.push_back(
                    [](QWidget* dialog) { static_cast<FontWindow*>(dialog)->okButton()->click(); });
                EXPECT_TRUE(FontWindow::chooseFormat(format)) << name;
                EXPECT_EQ(format.fontSize, value) << name;
                // Hands the raw size to the results list without any check in between, so the list
                // itself has to cope with it when it paints.
                analysis.getSearchResultsListBox()->setFont(format.fontName, format.fontSize);
                analysis.grab();
            }
            EXPECT_TRUE(guardReports.isEmpty()) << name << ": " << guardReports.join('\n').toStdString();
            // Puts every preference back, so the next round varies one value only and a failure
            // can be traced to the name and number in its message.
            PreferenceTable::apply(before, prefs());
        }
    }
}
