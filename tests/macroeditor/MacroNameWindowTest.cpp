/*
 * Runs the macro name dialog with scripted answers and checks what its caller reads afterwards,
 * then checks its texts and geometry. A queued answer plays the user: it reads the field as it
 * opened, may type into it, and closes the window in one of three ways. The result of ShowModal,
 * valid and macroName are then compared with the row.
 */
#include "macroeditor/MacroNameWindow.h"
#include "analysis/mapping/MappingTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(MacroNameWindow, TheNameComesBackAsTypedAndOnlyAfterOk)
{
    enum class Close { Ok, Cancel, CloseBox };
    struct Case
    {
        const char* given;
        const char* typed; // nullptr: the field is left as it opened
        Close close;
        bool valid;
        const char* name;
    } cases[] = {
        {"", "", Close::Ok, true, ""},
        {"", "tidy", Close::Cancel, false, ""},
        {"tidy", nullptr, Close::Ok, true, "tidy"},
        {"tidy", "other", Close::CloseBox, false, "tidy"},
        {"tidy", "other", Close::Cancel, false, "tidy"},
        {"", "  padded name  ", Close::Ok, true, "  padded name  "},
        {"a,b", "x(y)", Close::Ok, true, "x(y)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed ? c.typed : c.given);
        // Each row gets its own modal service, so an answer left over from one row cannot reach
        // the next.
        ScopedModalService modal;
        QString shownOnOpening;
        modal->modalAnswers.push_back([&](QWidget* window) {
            auto* field = window->findChild<QLineEdit*>(QStringLiteral("macroNameTextField"));
            ASSERT_TRUE(field);
            shownOnOpening = field->text();
            if (c.typed)
                field->setText(QString::fromUtf8(c.typed));
            if (c.close == Close::CloseBox)
                window->close();
            else
                window
                    ->findChild<QPushButton*>(c.close == Close::Ok ? QStringLiteral("okButton")
                                                                   : QStringLiteral("cancelButton"))
                    ->click();
        });
        MacroNameWindow dialog(QString::fromUtf8(c.given));
        EXPECT_EQ(dialog.ShowModal(), c.valid);
        EXPECT_EQ(dialog.valid, c.valid);
        // After Cancel or the close box the given name stands: "tidy" with "other" typed still
        // gives "tidy". After Ok the text is taken untrimmed, so the padded name keeps its two
        // spaces at each end.
        EXPECT_EQ(dialog.macroName, QString::fromUtf8(c.name));
        EXPECT_EQ(shownOnOpening, QString::fromUtf8(c.given));
    }
}

TEST(MacroNameWindow, ItsLayoutKeepsTheButtonsAtTheBottomLeftAndWidensTheField)
{
    MacroNameWindow dialog{QString()};
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Macro Name"));
    EXPECT_EQ(dialog.size(), QSize(425, 161));
    EXPECT_EQ(dialog.Label1()->text(), QStringLiteral("Macro Name"));
    const QString help = dialog.helpTextArea()->toPlainText();
    EXPECT_EQ(help.size(), 136);
    EXPECT_TRUE(
        help.startsWith(QStringLiteral("Enter the parameters for the macro creation operation.  \n    + "
                                       "Macro Name - the unique name of the macro")));
    EXPECT_TRUE(dialog.helpTextArea()->isReadOnly());

    dialog.resize(525, 261);
    // The window is now 100 wider and 100 taller. Field and help area both end at x 505 (132+373
    // and 20+485), 20 from the right edge, and the buttons end at y 241 (219+22), 20 from the
    // bottom.
    EXPECT_EQ(dialog.macroNameTextField()->geometry(), QRect(132, 20, 373, 22));
    EXPECT_EQ(dialog.Label1()->geometry(), QRect(20, 22, 100, 20));
    EXPECT_EQ(dialog.helpTextArea()->geometry(), QRect(20, 54, 485, 153));
    EXPECT_EQ(dialog.okButton()->geometry(), QRect(20, 219, 80, 22));
    EXPECT_EQ(dialog.cancelButton()->geometry(), QRect(132, 219, 80, 22));
}

} // namespace
