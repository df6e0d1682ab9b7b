#include "DialogTestSupport.h"
#include "dialogs/AndOperationInputWindow.h"
#include "dialogs/InsertStrOperationInputWindow.h"
#include "dialogs/LinePWindowOperationInputWindow.h"
#include "dialogs/MacroOperationInputWindow.h"
#include "dialogs/MathOperationInputWindow.h"
#include "dialogs/OrOperationInputWindow.h"
#include "dialogs/ReplaceStrOperationInputWindow.h"
#include "vars/MacroTable.h"

#include <QPlainTextEdit>
#include <functional>

using DialogTexts = DialogTest;

// The titles and help texts are the program's own words, slips included: the math dialog has the
// OR dialog's title, the AND and OR help speaks of the shift operation, and the extra-lines help
// is the anchor window's.
TEST_F(DialogTexts, EachDialogShowsItsTitleAndHelpAsTheProgramHasThem)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<ArgumentDialog>()> make;
        const char* title;
        int line;
        const char* helpLine;
    };
    const Case cases[] = {
        {"math", [] { return std::make_unique<MathOperationInputWindow>(newRecord()); },
         "OR Operation Arguments", -1, nullptr},
        {"and", [] { return std::make_unique<AndOperationInputWindow>(newRecord()); },
         "AND Operation Arguments", 0, "Enter the parameters for the shift operation.  "},
        {"or", [] { return std::make_unique<OrOperationInputWindow>(newRecord()); }, "OR Operation Arguments",
         0, "Enter the parameters for the shift operation.  "},
        {"replace", [] { return std::make_unique<ReplaceStrOperationInputWindow>(newRecord()); }, nullptr, 0,
         "Enter the parameters for the filter operation.  "},
        {"macro",
         [] {
             return std::make_unique<MacroOperationInputWindow>(newRecord(), std::make_shared<MacroTable>());
         },
         nullptr, 0, "Enter the parameters for the macor operation.  "},
        {"insert", [] { return std::make_unique<InsertStrOperationInputWindow>(newRecord()); }, nullptr, 6,
         " counting from the from the right will give \"1_000_000\""},
        {"extra lines, first", [] { return std::make_unique<LinePWindowOperationInputWindow>(newRecord()); },
         "Regex Extra Line Arguments", 0, "Enter the regex parameters for the anchor window operation"},
        {"extra lines, anchor", [] { return std::make_unique<LinePWindowOperationInputWindow>(newRecord()); },
         nullptr, 3, "A regex expression describing where to start the search window."},
        {"extra lines, last", [] { return std::make_unique<LinePWindowOperationInputWindow>(newRecord()); },
         nullptr, 8,
         "This allows one to define a regex to seatch for and then slurp the given following lines into the "
         "results."},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ArgumentDialog> dialog = c.make();
        if (c.title) {
            EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.title)) << c.name;
        }
        if (c.line < 0)
            continue;
        auto* help = dialog->findChild<QPlainTextEdit*>(QStringLiteral("helpTextArea"));
        ASSERT_NE(help, nullptr) << c.name;
        const QStringList lines = help->toPlainText().split(u'\n');
        ASSERT_GT(lines.size(), c.line) << c.name;
        EXPECT_EQ(lines[c.line], QString::fromUtf8(c.helpLine)) << c.name;
    }
}
