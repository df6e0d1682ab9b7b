/*
 * Tests for the font dialog, run against preferences, modal answers and a colour panel that the
 * shared fixture controls. A typical test seeds the main view's font and colours, opens a
 * FontWindow on a FormatDesc held by shared pointer, works its lists and colour buttons, and ends
 * it with OK or another way out. Choices show at once in the sample field and the two swatches,
 * and they reach the record only when OK copies them there. The order matters: preferences come
 * before opening, because opening fills the lists and start values, and a modal answer is queued
 * before the call that shows the dialog.
 */
#include "SettingsTestSupport.h"

#include "analysis/RegexWindowFast.h"
#include "app/FontUtils.h"
#include "platform/Exceptions.h"
#include "platform/widgets/DesktopRectangle.h"
#include "results/widgets/DynamicResultsViewer.h"
#include "settings/ControlLookup.h"
#include "settings/FontWindow.h"
#include "settings/SampleTextField.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

class FontWindowTest : public SettingsTest
{
protected:
    // The main view's font and colours, as the preferences give them while no main window exists.
    void setLogView(const QString& name, qint64 size)
    {
        // Call this before the dialog under test opens, since opening is when the start values are
        // taken. Both colour pairs are written whichever appearance is active, so a test can
        // switch to dark and find the other pair ready.
        prefs().logViewFontName = name;
        prefs().logViewFontSize = size;
        prefs().logViewFontLMFColor = kLightFore;
        prefs().logViewFontLMBColor = kLightBack;
        prefs().logViewFontDMFColor = kDarkFore;
        prefs().logViewFontDMBColor = kDarkBack;
    }

    // Picks a row the way a user does. The row must exist with exactly this text: findText returns
    // -1 otherwise, and the fatal assertion then leaves only this helper, so the calling test
    // carries on with nothing chosen.
    static void choose(QComboBox* box, const QString& row)
    {
        const int index = box->findText(row);
        ASSERT_GE(index, 0) << row.toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated only for a user's choice, not for setCurrentIndex, so it is emitted
        // by hand. The index is set first so that a handler reading the current row finds the new
        // one.
        emit box->activated(index);
    }

    // All twelve channel values differ, so a swapped foreground and background, a swapped light
    // and dark pair or a mixed-up channel fails a comparison.
    static constexpr Color kLightFore{0x11, 0x22, 0x33};
    static constexpr Color kLightBack{0xEE, 0xDD, 0xCC};
    static constexpr Color kDarkFore{0xF0, 0xF1, 0xF2};
    static constexpr Color kDarkBack{0x01, 0x02, 0x03};
};

} // namespace

TEST_F(FontWindowTest, OpensOnTheMainViewsFontAndColoursNotOnTheRecord)
{
    setLogView(QStringLiteral("DejaVu Sans Mono"), 14);
    auto record = std::make_shared<FormatDesc>();
    // The record's name, size and colour all differ from the preferences, so any of them showing
    // up in the dialog would prove it had read the record.
    record->fontName = QStringLiteral("Ignored");
    record->fontSize = 33;
    record->fCol = Color(9, 9, 9);
    FontWindow dialog(record);
    EXPECT_EQ(dialog.formatDesc, record);
    EXPECT_EQ(dialog.fontMenu()->count(), 0) << "the lists fill when the dialog opens";
    dialog.ensureOpened();

    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Font"));
    EXPECT_EQ(dialog.size(), QSize(429, 231));
    EXPECT_EQ(dialog.fontMenu()->currentText(), QStringLiteral("DejaVu Sans Mono"));
    // The start font is only text in the edit field; no row is current, even where that family is
    // in the list. This keeps a start value distinct from a choice.
    EXPECT_EQ(dialog.fontMenu()->currentIndex(), -1);
    EXPECT_EQ(dialog.fontMenu()->count(), FontUtils::installedFamilies().size());
    EXPECT_EQ(dialog.fontMenu()->findText(QStringLiteral("default")), -1);
    // One "default" row plus the sizes 1 to 40 makes 41 rows, so a row's index equals its point
    // size and row 0 stands for size 0. The font list has no such extra row, as the check above
    // shows.
    ASSERT_EQ(dialog.sizeMenu()->count(), 41);
    EXPECT_EQ(dialog.sizeMenu()->itemText(0), QStringLiteral("default"));
    EXPECT_EQ(dialog.sizeMenu()->itemText(1), QStringLiteral("1"));
    EXPECT_EQ(dialog.sizeMenu()->itemText(40), QStringLiteral("40"));
    EXPECT_EQ(dialog.sizeMenu()->currentText(), QStringLiteral("14"));
    EXPECT_EQ(dialog.exampleText()->FontName(), QStringLiteral("DejaVu Sans Mono"));
    EXPECT_EQ(dialog.exampleText()->FontSize(), 14.0f);
    EXPECT_EQ(dialog.exampleText()->text(), QStringLiteral("Hello there"));
    EXPECT_TRUE(dialog.exampleText()->isReadOnly());
    EXPECT_EQ(FontWindow::swatchColor(dialog.foreColorRect()), kLightFore);
    EXPECT_EQ(FontWindow::swatchColor(dialog.backColorRect()), kLightBack);
    EXPECT_EQ(dialog.foreColorRect()->BorderColor, QColor(Qt::black));
    EXPECT_EQ(dialog.backColorLable()->text(), QStringLiteral("Background"));
    EXPECT_TRUE(dialog.okButton()->isDefault());
    EXPECT_EQ(dialog.foreColorPicker()->parent, &dialog);
    EXPECT_EQ(dialog.backColorPicker()->parent, &dialog);

    // The appearance changes after the first dialog has opened, so a second dialog is built to
    // take the dark pair from the same preferences.
    DarkAppearance::setOverride(true);
    FontWindow dark(std::make_shared<FormatDesc>());
    dark.ensureOpened();
    EXPECT_EQ(FontWindow::swatchColor(dark.foreColorRect()), kDarkFore);
    EXPECT_EQ(FontWindow::swatchColor(dark.backColorRect()), kDarkBack);
}

TEST_F(FontWindowTest, ControlsStandWhereTheLayoutPutsThem)
{
    struct Case
    {
        const char* name;
        QRect place;
    };
    // Each place is left, top, width, height. The right-hand controls end at 409 (309+100, 329+80,
    // 20+389), which leaves 20 of the 429 wide window, the same as the left margin. Each colour
    // button has the same rectangle as its swatch, so moving one means moving the other.
    const Case cases[] = {
        {"fontMenu", QRect(20, 48, 268, 22)},        {"sizeMenu", QRect(309, 48, 100, 22)},
        {"exampleText", QRect(20, 116, 389, 61)},    {"okButton", QRect(237, 189, 80, 22)},
        {"cancelButton", QRect(329, 189, 80, 22)},   {"foreColorButton", QRect(119, 82, 80, 22)},
        {"backColorButton", QRect(329, 82, 80, 22)}, {"foreColorRect", QRect(119, 82, 80, 22)},
        {"backColorRect", QRect(329, 82, 80, 22)},
    };
    FontWindow dialog(std::make_shared<FormatDesc>());
    for (const Case& c : cases) {
        auto* control = dialog.findChild<QWidget*>(QLatin1String(c.name));
        // The fatal assertion stops the test before a missing control is dereferenced on the next
        // line.
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->geometry(), c.place) << c.name;
    }
    // Captions keep their left, top and width, and are never cut below their text.
    for (const char* label : {"fontLabel", "sizeLabel", "foreColorLabel", "backColorLable"}) {
        auto* caption = dialog.findChild<QLabel*>(QLatin1String(label));
        ASSERT_NE(caption, nullptr) << label;
        EXPECT_GE(caption->height(), caption->fontMetrics().height()) << label;
        EXPECT_TRUE(caption->font().bold()) << label;
        EXPECT_EQ(caption->font().pointSize(), 15) << label;
    }
    // The label's object name really is "backColorLable", so the usual spelling must find nothing.
    // The two exceptions keep a missing name apart from a name that belongs to a control of
    // another type.
    EXPECT_THROW(ControlLookup::find<QLabel>(&dialog, QStringLiteral("backColorLabel")), NilObjectException);
    EXPECT_THROW(ControlLookup::find<QLabel>(&dialog, QStringLiteral("okButton")), IllegalCastException);
}

TEST_F(FontWindowTest, FontSizeAndSampleFollowTheChosenRows)
{
    // A row gives the view's font and size, up to three user actions, and two results: the shown
    // pair is read right after opening, before any action, and the handed pair is read from the
    // record after OK.
    struct Case
    {
        const char* what;
        QString viewFont;
        qint64 viewSize;
        // Only null or not null counts here: any text selects the family held in installed,
        // whereas sizeRow is itself the text of the row to choose.
        const char* fontRow; // nullptr: none chosen
        const char* sizeRow;
        const char* typedSize;
        QString shownFont;
        QString shownSize;
        QString handedFont;
        qint64 handedSize;
    };
    // Using value() with a fallback avoids indexing an empty list. With no families installed, the
    // cases that choose a font row then fail in choose().
    const QString installed = FontUtils::installedFamilies().value(0, QStringLiteral("System"));
    // Size 0 and "default" are two forms of one value. A view at 0 shows "default" and hands back
    // 0; choosing "default" over 12 hands back 0; choosing "12" over 0 hands back 12. An empty
    // view font likewise shows "default" but is handed back as "System". A size outside the list,
    // such as 72, is still shown and kept.
    const Case cases[] = {
        {"nothing chosen", QStringLiteral("Courier New"), 12, nullptr, nullptr, nullptr,
         QStringLiteral("Courier New"), QStringLiteral("12"), QStringLiteral("Courier New"), 12},
        {"no view font", QString(), 0, nullptr, nullptr, nullptr, QStringLiteral("default"),
         QStringLiteral("default"), QStringLiteral("System"), 0},
        {"a font no one has", QStringLiteral("No Such Font 9"), 72, nullptr, nullptr, nullptr,
         QStringLiteral("No Such Font 9"), QStringLiteral("72"), QStringLiteral("No Such Font 9"), 72},
        {"size row default", QStringLiteral("Mono"), 12, nullptr, "default", nullptr, QStringLiteral("Mono"),
         QStringLiteral("12"), QStringLiteral("Mono"), 0},
        {"size row 12 from default", QStringLiteral("Mono"), 0, nullptr, "12", nullptr,
         QStringLiteral("Mono"), QStringLiteral("default"), QStringLiteral("Mono"), 12},
        {"font row", QStringLiteral("Mono"), 9, "first", nullptr, nullptr, QStringLiteral("Mono"),
         QStringLiteral("9"), installed, 9},
        {"font then size", QStringLiteral("Mono"), 9, "first", "14", nullptr, QStringLiteral("Mono"),
         QStringLiteral("9"), installed, 14},
        {"typed size is not a choice", QStringLiteral("Mono"), 11, nullptr, nullptr, "99",
         QStringLiteral("Mono"), QStringLiteral("11"), QStringLiteral("Mono"), 11},
    };
    for (const Case& c : cases) {
        setLogView(c.viewFont, c.viewSize);
        auto record = std::make_shared<FormatDesc>();
        FontWindow dialog(record);
        dialog.ensureOpened();
        EXPECT_EQ(dialog.fontMenu()->currentText(), c.shownFont) << c.what;
        EXPECT_EQ(dialog.sizeMenu()->currentText(), c.shownSize) << c.what;
        // Font goes before size, so the case with both also shows that choosing a size keeps the
        // font chosen just before it.
        if (c.fontRow)
            choose(dialog.fontMenu(), installed);
        if (c.sizeRow)
            choose(dialog.sizeMenu(), QLatin1String(c.sizeRow));
        // Keys typed into the edit field choose no row, so the sample stays at 11 and OK hands
        // back 11.
        if (c.typedSize)
            QTest::keyClicks(dialog.sizeMenu()->lineEdit(), QLatin1String(c.typedSize));
        EXPECT_EQ(dialog.exampleText()->text(), QStringLiteral("Hello there")) << c.what;
        // The handler is called directly, and the results are read through the record pointer that
        // the test shares with the dialog.
        dialog.okButton_Pressed();
        EXPECT_TRUE(dialog.accepted()) << c.what;
        EXPECT_EQ(record->fontName, c.handedFont) << c.what;
        EXPECT_EQ(record->fontSize, c.handedSize) << c.what;
        EXPECT_EQ(record->fCol, kLightFore) << c.what;
        EXPECT_EQ(record->bCol, kLightBack) << c.what;
    }
}

TEST_F(FontWindowTest, TheSampleIsDrawnAtTheSizeItHoldsUpToTheLargestFontOfTheProgram)
{
    struct Case
    {
        qint64 viewSize;
        // Sizes up to and including the limit are drawn as they are, and anything above is drawn
        // at the limit. The 401 and 500 rows guard against a lower cap, and 250000 is drawn at
        // kLargestPointSize yet handed back as 250000.
        double drawnPoints; // 0: the default size
    } cases[] = {
        {0, 0},
        {12, 12},
        {401, 401},
        {500, 500},
        {FontUtils::kLargestPointSize, double(FontUtils::kLargestPointSize)},
        {FontUtils::kLargestPointSize + 1, double(FontUtils::kLargestPointSize)},
        {250000, double(FontUtils::kLargestPointSize)},
    };
    // The default is asked of the same helper with size 0 rather than written as a number, because
    // it may differ between machines.
    const double defaultPoints = FontUtils::fontFor(QStringLiteral("Mono"), 0).pointSizeF();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewSize);
        setLogView(QStringLiteral("Mono"), c.viewSize);
        auto record = std::make_shared<FormatDesc>();
        FontWindow dialog(record);
        dialog.ensureOpened();
        EXPECT_EQ(dialog.exampleText()->font().pointSizeF(),
                  c.drawnPoints > 0 ? c.drawnPoints : defaultPoints);
        dialog.okButton_Pressed();
        EXPECT_EQ(record->fontSize, c.viewSize) << "the size handed back is the one held, not the one drawn";
    }
}

TEST_F(FontWindowTest, TextTypedIntoEitherBoxIsNeitherConvertedNorApplied)
{
    // A typed text that names a row, ended the two ways Qt's box would take it as that row.
    const QStringList installed = FontUtils::installedFamilies();
    ASSERT_FALSE(installed.isEmpty());
    // Return presses the default button by itself; after the focus leaves, the test has to press
    // OK.
    enum class End { Return, FocusLeaves };
    struct Case
    {
        const char* box;
        QString typed;
        End end;
    };
    const Case cases[] = {
        {"sizeMenu", QStringLiteral("17"), End::Return},
        {"sizeMenu", QStringLiteral("17"), End::FocusLeaves},
        {"fontMenu", installed.last(), End::Return},
        {"fontMenu", installed.last(), End::FocusLeaves},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed.toStdString() +
                     (c.end == End::Return ? " Return" : " focus leaves"));
        // The start font is no installed family and the start size is not 17, so a typed text
        // wrongly taken as a row would be visible in both the sample and the record.
        setLogView(QStringLiteral("No Such Font 9"), 11);
        auto record = std::make_shared<FormatDesc>();
        FontWindow dialog(record);
        // The dialog is really shown here, because QDialog passes Return on only to a default
        // button that is visible.
        dialog.show();
        auto* box = ControlLookup::find<QComboBox>(&dialog, QLatin1String(c.box));
        box->lineEdit()->clear();
        QTest::keyClicks(box, c.typed);
        EXPECT_EQ(box->currentText(), c.typed);
        if (c.end == End::Return) {
            // Return goes on to the default button, which hands back the sample as it was.
            QTest::keyClick(box, Qt::Key_Return);
            EXPECT_TRUE(dialog.accepted());
        } else {
            // The event is sent straight to the box, so the case does not depend on the window
            // system giving or taking focus.
            QFocusEvent leaving(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(box, &leaving);
            dialog.okButton_Pressed();
        }
        EXPECT_EQ(dialog.exampleText()->FontName(), QStringLiteral("No Such Font 9"));
        EXPECT_EQ(dialog.exampleText()->FontSize(), 11.0f);
        EXPECT_EQ(record->fontName, QStringLiteral("No Such Font 9"));
        EXPECT_EQ(record->fontSize, 11);
        // A row chosen from the list afterwards is applied as ever.
        choose(dialog.sizeMenu(), QStringLiteral("17"));
        // The dialog has already been accepted at this point, yet the sample still follows a
        // chosen row, including the very size that had no effect when typed.
        EXPECT_EQ(dialog.exampleText()->FontSize(), 17.0f);
    }
}

TEST_F(FontWindowTest, ASelectionChangeWithoutARowChangesNothing)
{
    setLogView(QStringLiteral("Mono"), 10);
    FontWindow dialog(std::make_shared<FormatDesc>());
    dialog.ensureOpened();
    // A marker in place of the usual sample text: a handler that rewrote the sample would
    // overwrite it.
    dialog.exampleText()->setText(QStringLiteral("untouched"));
    // Both lists still have no current row (index -1), so the handlers must return without reading
    // one.
    dialog.fontMenu_SelectionChanged(dialog.fontMenu());
    dialog.sizeMenu_SelectionChanged(dialog.sizeMenu());
    EXPECT_EQ(dialog.exampleText()->text(), QStringLiteral("untouched"));
    EXPECT_EQ(dialog.exampleText()->FontName(), QStringLiteral("Mono"));
    EXPECT_EQ(dialog.exampleText()->FontSize(), 10.0f);
}

TEST_F(FontWindowTest, TheColourPanelReportsEveryChangeToTheSwatchOfThePickerShownLast)
{
    setLogView(QStringLiteral("Mono"), 10);
    auto record = std::make_shared<FormatDesc>();
    FontWindow dialog(record);
    dialog.show();
    // An alpha other than opaque, so that losing it on the way from the panel to the swatch or the
    // record would show.
    const Color seeThrough(0x40, 0x80, 0xC0, 0x7F);

    // Show returns at once with the panel open; every change there reaches the swatch.
    dialog.foreColorButton()->click();
    ASSERT_TRUE(modal->colorPanelOpen());
    EXPECT_EQ(modal->colorPanelOwners.last(), &dialog);
    EXPECT_EQ(modal->colorPanelRequests.last().size, QSize(230, 415));
    EXPECT_TRUE(modal->colorPanelRequests.last().withAlpha) << "the pickers offer opacity";
    EXPECT_TRUE(modal->chooseInColorPanel(Color(1, 2, 3)));
    EXPECT_EQ(FontWindow::swatchColor(dialog.foreColorRect()), Color(1, 2, 3));
    EXPECT_TRUE(modal->chooseInColorPanel(seeThrough));
    EXPECT_EQ(FontWindow::swatchColor(dialog.foreColorRect()), seeThrough) << "transparency kept";
    EXPECT_EQ(FontWindow::swatchColor(dialog.backColorRect()), kLightBack);
    EXPECT_EQ(record->fCol, Color()) << "nothing reaches the record before OK";

    // A second press starts from the view's colour again; the swatch keeps its colour meanwhile.
    dialog.foreColorButton()->click();
    EXPECT_EQ(FontWindow::swatchColor(dialog.foreColorRect()), seeThrough);

    // The background's picker, shown while the panel is open, takes every later change.
    dialog.backColorButton()->click();
    EXPECT_TRUE(modal->chooseInColorPanel(Color(7, 8, 9)));
    EXPECT_TRUE(modal->chooseInColorPanel(Color(7, 8, 10)));
    EXPECT_EQ(FontWindow::swatchColor(dialog.backColorRect()), Color(7, 8, 10));
    EXPECT_EQ(FontWindow::swatchColor(dialog.foreColorRect()), seeThrough);
    EXPECT_EQ(dialog.foreColorRect()->BorderColor, QColor(Qt::black));
    // One entry for each press, in order. The second is the view's colour again, although the
    // swatch already held seeThrough by then.
    EXPECT_EQ(modal->startColors, (QList<Color>{kLightFore, kLightFore, kLightBack}));
    EXPECT_EQ(modal->panelTitles,
              (QStringList{FontWindow::kForeTitle, FontWindow::kForeTitle, FontWindow::kBackTitle}));
    EXPECT_EQ(dialog.exampleText()->text(), QStringLiteral("Hello there"));

    // OK takes the swatches and leaves the panel to the user.
    const int closes = modal->colorPanelCloses;
    dialog.okButton()->click();
    EXPECT_TRUE(guardReports.isEmpty()) << guardReports.join('\n').toStdString();
    EXPECT_EQ(record->fCol, seeThrough);
    EXPECT_EQ(record->bCol, Color(7, 8, 10));
    EXPECT_EQ(modal->colorPanelCloses, closes);
    EXPECT_TRUE(modal->colorPanelOpen());
}

TEST_F(FontWindowTest, CancelEscapeAndTheCloseBoxLeaveTheRecordAsItWas)
{
    setLogView(QStringLiteral("Mono"), 10);
    // Each way out must hide the dialog with accepted() false, so the loop can make the same
    // checks after all three.
    const std::function<void(FontWindow&)> endings[] = {
        [](FontWindow& dialog) { dialog.cancelButton()->click(); },
        [](FontWindow& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
        [](FontWindow& dialog) { dialog.close(); },
    };
    for (const auto& end : endings) {
        auto record = std::make_shared<FormatDesc>();
        FontWindow dialog(record);
        dialog.show();
        // Size, font and foreground are all changed first, so that a dialog writing to its record
        // early would be caught.
        choose(dialog.sizeMenu(), QStringLiteral("22"));
        choose(dialog.fontMenu(), dialog.fontMenu()->itemText(0));
        dialog.foreColorButton()->click();
        modal->chooseInColorPanel(Color(5, 5, 5));
        end(dialog);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.accepted());
        // These are the values of a fresh FormatDesc: empty name, size 0 and Color().
        EXPECT_TRUE(record->fontName.isEmpty());
        EXPECT_EQ(record->fontSize, 0);
        EXPECT_EQ(record->fCol, Color());
        EXPECT_EQ(record->bCol, Color());
    }
}

TEST_F(FontWindowTest, ChoosingAFormatFillsTheCallersRecordOnlyOnOk)
{
    setLogView(QStringLiteral("Mono"), 10);
    FormatDesc format;
    format.fontName = QStringLiteral("Kept");
    format.fontSize = 8;
    // The answer has to be queued beforehand, because chooseFormat returns only once the dialog
    // has ended. The callback receives the shown window and acts as the user.
    modal->modalAnswers.push_back([](QWidget* window) {
        auto* dialog = static_cast<FontWindow*>(window);
        dialog->cancelButton()->click();
    });
    EXPECT_FALSE(FontWindow::chooseFormat(format));
    EXPECT_EQ(format.fontName, QStringLiteral("Kept"));
    EXPECT_EQ(format.fontSize, 8);

    modal->modalAnswers.push_back([](QWidget* window) {
        auto* dialog = static_cast<FontWindow*>(window);
        choose(dialog->sizeMenu(), QStringLiteral("16"));
        dialog->okButton()->click();
    });
    // OK writes the whole format and not just what was changed: only the size was chosen, yet
    // "Kept" becomes "Mono" and the colour becomes the view's, since the dialog never started from
    // the caller's values.
    EXPECT_TRUE(FontWindow::chooseFormat(format));
    EXPECT_EQ(format.fontName, QStringLiteral("Mono"));
    EXPECT_EQ(format.fontSize, 16);
    EXPECT_EQ(format.fCol, kLightFore);
    EXPECT_EQ(modal->modalWindows.last().title, QStringLiteral("Font"));
}

TEST_F(FontWindowTest, TheSharedDialogHasNoRecordAndItsOkWritesNothing)
{
    FontWindow* shared = FontWindow::instance();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(FontWindow::instance(), shared);
    EXPECT_EQ(FontWindow::existingInstance(), shared);
    EXPECT_EQ(shared->formatDesc, nullptr);
    shared->show();
    EXPECT_EQ(shared->fontMenu()->count(), FontUtils::installedFamilies().size());
    // The shared dialog has no record to fill, so OK throws before it hides or accepts anything.
    EXPECT_THROW(shared->okButton_Pressed(), NilObjectException);
    EXPECT_TRUE(shared->isVisible()) << "a failed OK keeps the dialog open";
    EXPECT_FALSE(shared->accepted());
    shared->close();
    // Closing only schedules the deletion. No event loop runs here to carry it out, so the
    // deferred delete is delivered by hand; after this line shared must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // existingInstance() is asked because, unlike instance(), it does not make a new dialog.
    EXPECT_EQ(FontWindow::existingInstance(), nullptr);
}

TEST_F(FontWindowTest, APickerNeverReachesADialogThatHasGone)
{
    setLogView(QStringLiteral("Mono"), 10);
    // Declared outside both blocks so that it outlives the dialog its picker came from.
    std::shared_ptr<DesktopColorPicker> kept;
    {
        auto dialog = std::make_unique<FontWindow>(std::make_shared<FormatDesc>());
        // Before the dialog opens the picker knows no dialog: a colour is dropped quietly.
        EXPECT_NO_THROW(dialog->foreColorButton_Pressed());
        EXPECT_TRUE(modal->chooseInColorPanel(Color(1, 1, 1)));
        // White is the swatch's colour before opening; the view's colours arrive only with
        // ensureOpened().
        EXPECT_EQ(FontWindow::swatchColor(dialog->foreColorRect()), Color(0xFF, 0xFF, 0xFF));

        // The dialog goes while its colour panel is open; the panel's later colours go nowhere.
        dialog->ensureOpened();
        dialog->foreColorButton_Pressed();
        dialog.reset();
        EXPECT_TRUE(modal->chooseInColorPanel(Color(2, 2, 2)));
    }
    {
        FontWindow dialog(std::make_shared<FormatDesc>());
        dialog.ensureOpened();
        // The picker is owned through shared pointers, so this copy keeps it alive after the
        // dialog has gone. Its link to the dialog must then read as null rather than dangle.
        kept = dialog.backColorPicker()->shared_from_this();
        EXPECT_EQ(kept->Window(), &dialog);
    }
    EXPECT_EQ(kept->Window(), nullptr);
    // A picker without a dialog can still open the panel; the colour chosen there has no swatch to
    // go to and is dropped without an error.
    EXPECT_NO_THROW(kept->Show(Color(), QStringLiteral("late"), 0, 0, 230, 415));
    EXPECT_TRUE(modal->chooseInColorPanel(Color(3, 3, 3)));
    EXPECT_TRUE(guardReports.isEmpty()) << guardReports.join('\n').toStdString();
}

TEST_F(FontWindowTest, TheAnalysisWindowsFontCommandAppliesOnlyWhatOkChose)
{
    setLogView(QStringLiteral("Mono"), 10);
    // This must come before the command is used, since it connects the analysis window to this
    // dialog.
    FontWindow::installInAnalysisWindow();
    RegexWindowFast analysis;
    analysis.show();
    DynamicResultsViewer* viewer = analysis.getSearchResultsListBox();
    // Saved beforehand so that the cancelled run can be compared with the viewer's own values,
    // whatever they are.
    const QString fontBefore = viewer->getFontName();
    const qint64 sizeBefore = viewer->getFontSize();
    const Color foreBefore = viewer->getForeColor();

    modal->modalAnswers.push_back([](QWidget* shown) {
        auto* dialog = qobject_cast<FontWindow*>(shown);
        // A failed assertion here leaves only the callback, not the test.
        ASSERT_NE(dialog, nullptr);
        choose(dialog->sizeMenu(), QStringLiteral("30"));
        dialog->cancelButton()->click();
    });
    // The action returns true after Cancel as well as after OK, so only the viewer's state tells
    // the two apart.
    EXPECT_TRUE(analysis._FontMenuItem_Action());
    EXPECT_EQ(viewer->getFontName(), fontBefore) << "Cancel applies nothing";
    EXPECT_EQ(viewer->getFontSize(), sizeBefore);
    EXPECT_EQ(viewer->getForeColor(), foreBefore);

    // The callback captures this to reach the fixture's modal object, through which it picks both
    // colours.
    modal->modalAnswers.push_back([this](QWidget* shown) {
        auto* dialog = static_cast<FontWindow*>(shown);
        choose(dialog->sizeMenu(), QStringLiteral("21"));
        dialog->foreColorButton()->click();
        modal->chooseInColorPanel(Color(0x20, 0x40, 0x60));
        dialog->backColorButton()->click();
        modal->chooseInColorPanel(Color(0xF8, 0xF0, 0xE0));
        dialog->okButton()->click();
    });
    EXPECT_TRUE(analysis._FontMenuItem_Action());
    EXPECT_TRUE(guardReports.isEmpty()) << guardReports.join('\n').toStdString();
    // No font row was chosen, so the name is the one the dialog opened with, taken from the
    // preferences.
    EXPECT_EQ(viewer->getFontName(), QStringLiteral("Mono"));
    EXPECT_EQ(viewer->getFontSize(), 21);
    EXPECT_EQ(viewer->getForeColor(), Color(0x20, 0x40, 0x60));
    EXPECT_EQ(viewer->getBackColor(), Color(0xF8, 0xF0, 0xE0));
    // fontDialog belongs to the class and outlives this test, so it is cleared to keep later tests
    // from inheriting it.
    RegexWindowFast::fontDialog = nullptr;
}
