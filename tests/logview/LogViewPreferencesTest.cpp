#include "app/MainWindowPreferencesState.h"
#include "logview/LogViewCanvas.h"
#include "logview/LogViewOptionsDialog.h"
#include "logview/mainWindow.h"
#include "platform/widgets/DarkAppearance.h"
#include "platform/widgets/TestModalService.h"

#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// Keeps the preferences of a test out of the user's own folder.
class PreferencesFolder
{
public:
    PreferencesFolder()
    {
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(MainWindowPreferencesState::preferencesLocation().file);
    }
    ~PreferencesFolder() { QFile::remove(MainWindowPreferencesState::preferencesLocation().file); }
};

} // namespace

TEST(LogViewPreferencesTest, FontAndColoursChosenInTheDialogReachTheViewAndSurviveARestart)
{
    PreferencesFolder folder;
    ScopedModalService modal;
    MainWindowPreferencesState& prefs = *MainWindowPreferencesState::getInstance();
    const QString savedName = prefs.logViewFontName;
    const qint64 savedSize = prefs.logViewFontSize;
    const Color savedColours[4] = {prefs.logViewFontLMFColor, prefs.logViewFontLMBColor,
                                   prefs.logViewFontDMFColor, prefs.logViewFontDMBColor};

    mainWindow window;
    LogViewCanvas* view = window.LogViewCanvas1();
    const Color chosen[4] = {Color(0x10, 0x20, 0x30), Color(0xF0, 0xE0, 0xD0), Color(0xAA, 0xBB, 0xCC),
                             Color(0x01, 0x02, 0x03)};
    {
        LogViewOptionsDialog dialog(&window);
        for (int which = 0; which < 4; ++which) {
            modal->colorAnswers.push_back(chosen[which]);
            dialog.chooseColour(which);
        }
        modal->colorAnswers.push_back(std::nullopt);
        dialog.chooseColour(0); // a cancelled picker keeps the colour
        dialog.sizeSpin()->setValue(17);
        dialog.okButton_Pressed();
    }
    // Saving told the view: it measures the new size at once.
    EXPECT_EQ(view->getFontSize(), 17);
    EXPECT_EQ(window.getFontSize(), 17);
    EXPECT_EQ(window.getForeColor(), DarkAppearance::isDarkMode() ? chosen[2] : chosen[0]);
    EXPECT_EQ(prefs.logViewFontName, savedName); // the font list was not touched
    EXPECT_EQ(prefs.logViewFontLMBColor, chosen[1]);
    EXPECT_EQ(prefs.logViewFontDMBColor, chosen[3]);

    // A restart reads them back from the file.
    MainWindowPreferencesState restarted;
    restarted.loadPrefs();
    EXPECT_EQ(restarted.logViewFontSize, 17);
    EXPECT_EQ(restarted.logViewFontName, savedName);
    EXPECT_EQ(restarted.logViewFontLMFColor, chosen[0]);
    EXPECT_EQ(restarted.logViewFontLMBColor, chosen[1]);
    EXPECT_EQ(restarted.logViewFontDMFColor, chosen[2]);
    EXPECT_EQ(restarted.logViewFontDMBColor, chosen[3]);

    prefs.logViewFontName = savedName;
    prefs.logViewFontSize = savedSize;
    prefs.logViewFontLMFColor = savedColours[0];
    prefs.logViewFontLMBColor = savedColours[1];
    prefs.logViewFontDMFColor = savedColours[2];
    prefs.logViewFontDMBColor = savedColours[3];
}

TEST(LogViewPreferencesTest, SetColorIsKeptButNeverDrawn)
{
    mainWindow window;
    const Color before = window.getForeColor();
    window.setColor(Color(1, 2, 3), Color(4, 5, 6));
    EXPECT_EQ(window.LogViewCanvas1()->foreColor, Color(1, 2, 3));
    EXPECT_EQ(window.getForeColor(), before);
    window.setFont(QString(), 0);
    EXPECT_GT(window.LogViewCanvas1()->lineHeight, 5);
    EXPECT_GT(window.LogViewCanvas1()->textWidth, 0);
}

TEST(LogViewPreferencesTest, ASaveThatFailsFromTheDialogsOkIsShownAndTheDialogStaysOpen)
{
    PreferencesFolder folder;
    ScopedModalService modal;
    const MainWindowPreferencesState::Location location = MainWindowPreferencesState::preferencesLocation();
    // A file where the preferences folder should be: the folder cannot be made.
    ASSERT_TRUE(QDir().mkpath(location.makerFolder));
    QDir(location.productFolder).removeRecursively();
    QFile blocker(location.productFolder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    mainWindow window;
    LogViewOptionsDialog dialog(&window);
    dialog.show();
    QPushButton* ok = nullptr;
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("OK"))
            ok = button;
    ASSERT_NE(ok, nullptr);
    EXPECT_NO_THROW(ok->click());
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_TRUE(modal->messages[0].message.contains(QStringLiteral("Cannot create the preferences folder")))
        << modal->messages[0].message.toStdString();
    EXPECT_TRUE(dialog.isVisible()) << "nothing was saved, so the dialog was not accepted";
    QFile::remove(location.productFolder);
}
