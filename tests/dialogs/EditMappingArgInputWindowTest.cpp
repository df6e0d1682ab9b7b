#include "dialogs/EditMappingArgInputWindow.h"
#include "DialogTestSupport.h"
#include "platform/Pcre2Regex.h"

#include <algorithm>
#include <random>
#include <string_view>

using CaptureGroupDialog = DialogTest;

namespace {

// The entries "$1" to "$count".
QStringList entries(int count)
{
    QStringList rows;
    for (int n = 1; n <= count; ++n)
        rows.append(QStringLiteral("$") + QString::number(n));
    return rows;
}

} // namespace

// The entries count the stretches of the pattern's text from a "(" to the nearest ")" after it,
// left to right, as a search for \(.*?\) finds them: the text is read as characters, not as a
// pattern, so whether it compiles or what its groups capture does not matter.
TEST_F(CaptureGroupDialog, OffersOneRowForEachParenthesisedStretchOfThePatternText)
{
    struct Case
    {
        const char* pattern;
        int rows;
    };
    const Case cases[] = {
        {"(a)(b)", 2},
        {"(a)|(b)", 2},
        {"()", 1},
        // Non-capturing, named and look-around groups count like any other.
        {"(?:a)(b)", 2},
        {"(?<name>a)(?=b)(?!c)", 3},
        // Escaped parentheses and those in a class too.
        {"\\(a\\)", 1},
        {"[(]a[)]", 1},
        // Nested: a "(" up to the first ")" after it, then on after that ")".
        {"((a)(b))", 2},
        {"((a))", 1},
        {"(a(b)c(d)e)", 2},
        // A "(" with no ")" after it gives nothing; a ")" before any "(" neither.
        {"(a", 0},
        {"a)", 0},
        {"(a)(", 1},
        {")(a)", 1},
        {"", 0},
        {"plain", 0},
        // Patterns that do not compile are counted all the same.
        {"(?<n>a)(?<n>b)", 2},
        {"(a))", 1},
        {"[a", 0},
        // The dot of \(.*?\) does not take a line break.
        {"(a\nb)", 0},
        {"(a\rb)", 0},
        {"(a\n(b)", 1},
        {"(a\r\nb)(c)\n(d)", 2},
        {"(1)(2)(3)(4)(5)(6)(7)(8)(9)(10)(11)", 11},
    };
    const auto& controls = EditMappingArgInputWindow::kSpec.controls;
    const auto helpArea = std::find_if(controls.begin(), controls.end(), [](const ControlSpec& control) {
        return std::string_view(control.name) == "helpTextArea";
    });
    ASSERT_NE(helpArea, controls.end());
    const QString help = QString::fromUtf8(helpArea->text);
    for (const Case& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        auto target = args(QStringLiteral("$7 - old"), QString(), QString());
        EditMappingArgInputWindow dialog(target, pattern);
        open(dialog);
        EXPECT_EQ(rowsOf(dialog.mappingArgComboBox()), entries(c.rows)) << c.pattern;
        EXPECT_TRUE(dialog.mappingArgComboBox()->currentText().isEmpty()) << "the record is not read";
        // No word about the pattern, whatever it is.
        EXPECT_EQ(dialog.helpTextArea()->toPlainText(), help) << c.pattern;
    }
}

// The count of entries is the number of matches of \(.*?\), found one after another, over texts
// of parentheses, escapes, classes and line breaks.
TEST_F(CaptureGroupDialog, TheCountIsThatOfASearchForAParenthesisedStretch)
{
    const auto stretch = Pcre2Regex::compile(QStringLiteral("(*ANYCRLF)\\(.*?\\)"));
    Pcre2Matcher matcher(stretch);
    auto matches = [&matcher](const QString& text) {
        int count = 0;
        for (qsizetype at = 0; at <= text.size() && matcher.match(text, at); at = matcher.end(0))
            ++count;
        return count;
    };
    const QString alphabet = QStringLiteral("(()a\\[]\n\r");
    std::mt19937 random(61);
    for (int round = 0; round < 5000; ++round) {
        QString text;
        const int length = int(random() % 24);
        for (int i = 0; i < length; ++i)
            text.append(alphabet.at(qsizetype(random() % alphabet.size())));
        ASSERT_EQ(EditMappingArgInputWindow::groupEntryCount(text), matches(text)) << text.toStdString();
    }
    // A long text of openings with no closing after them is counted at once.
    EXPECT_EQ(EditMappingArgInputWindow::groupEntryCount(QString(2'000'000, u'(')), 0);
    EXPECT_EQ(EditMappingArgInputWindow::groupEntryCount(QString(2'000'000, u'(') + u')'), 1);
}

TEST_F(CaptureGroupDialog, OkWritesTheChosenOrTypedTextIntoAmountOnly)
{
    VariableTable table;
    struct Case
    {
        int row; // -1: type the text instead
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {{1, "", "$2"}, {0, "", "$1"}, {-1, "$0", "$0"}, {-1, "", ""}, {-1, " $9 ", " $9 "}};
    for (const Case& c : cases) {
        auto target = filledRecord(&table);
        EditMappingArgInputWindow dialog(target, QStringLiteral("(\\d+)-(\\w+)"));
        open(dialog);
        if (c.row >= 0)
            dialog.mappingArgComboBox()->setCurrentIndex(c.row);
        else
            dialog.mappingArgComboBox()->setEditText(QString::fromUtf8(c.typed));
        pressOk(dialog);
        EXPECT_TRUE(dialog.valid);
        EXPECT_EQ(target->amount, QString::fromUtf8(c.stored));
        EXPECT_EQ(target->inputBase, QStringLiteral("input, kept"));
        EXPECT_EQ(target->truncationSize, 42);
    }
}
