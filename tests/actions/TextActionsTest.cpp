/*
 * Runs the commands that add text around a value, replace text, insert separators, cut out a part
 * and change case. A test mostly builds a command from a keyword and a record of texts, hands it
 * with a value to a node, and compares both the answer and the output. Outputs that still read
 * "<untouched>" show a command that was refused without writing, and "kept" plays that part where
 * a node is called directly and throws. The nodes are const and serve many runs, so what changes
 * from hit to hit sits in the record and the variable table, which the later tests edit between
 * runs.
 */
#include "ActionTestSupport.h"

#include "actions/InsertActionTreeNode.h"
#include "actions/PrefixActionTreeNode.h"
#include "actions/PstfixActionTreeNode.h"
#include "actions/ReplaceActionTreeNode.h"
#include "actions/SubStrActionTreeNode.h"
#include "actions/ToLowerActionTreeNode.h"
#include "actions/ToUpperActionTreeNode.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>
#include <vector>

// A text counts as a variable name only if "$" comes first: "a$b" is added as written, while
// "$unit" is looked up and gives "ms". The name may even be "$" alone, and both texts of a
// replacement may be variables.
TEST(TextActions, PrefixPostfixReplace)
{
    const PrefixActionTreeNode prfx;
    const PstfixActionTreeNode pofx;
    const ReplaceActionTreeNode repl;
    // Keywords match in either case, and so does the text to find: "ab" hits both halves of "AbaB"
    // and gives "xx". Replaced text is not searched again, so "aa" to "a" turns "aaaa" into "aa"
    // and not into "a". An empty text to find leaves the value as it is.
    struct Case
    {
        const ActionTreeNode& kind;
        QString cmd;
        QString find;
        QString replacement;
        QString value;
        QString output;
    } cases[] = {
        {prfx, "prfx", "ID-", "", "42", "ID-42"},
        {pofx, "pofx", "ms", "", "42", "42ms"},
        {prfx, "PRFX", "", "", "42", "42"},
        {pofx, "pofx", "", "", "42", "42"},
        {prfx, "prfx", "ID-", "", "", "ID-"},
        {prfx, "prfx", "a$b", "", "1", "a$b1"},
        {prfx, "prfx", "a,b", "", "1", "a,b1"},
        {repl, "repl", "x", "y", "", ""},
        {repl, "repl", "-", "", "12-34-56", "123456"},
        {repl, "repl", "ab", "x", "AbaB", "xx"},
        {repl, "repl", "aa", "a", "aaaa", "aa"},
        {repl, "repl", "q", "z", "abc", "abc"},
        {repl, "repl", "", "z", "abc", "abc"},
        {repl, "Repl", "é", "e", "Éclair é", "eclair e"},
        {pofx, "pofx", "$unit", "", "42", "42ms"},
        {prfx, "prfx", "$", "", "1", "dollar1"},
        {repl, "repl", "$sep", "$unit", "a:b", "amsb"},
    };
    for (const auto& c : cases) {
        const Outcome got = run(c.kind, command(c.cmd, args("", c.find, c.replacement)), c.value);
        EXPECT_TRUE(got.answered) << c.cmd.toStdString() << " " << c.value.toStdString();
        EXPECT_EQ(got.output, c.output) << c.cmd.toStdString() << " " << c.value.toStdString();
    }
    // A node refuses a keyword that is not its own and leaves the output alone; the same command
    // is then answered by the node it names.
    const Outcome refused = run(prfx, command("pofx", args("", "ms", "")), "42");
    EXPECT_FALSE(refused.answered);
    EXPECT_EQ(refused.output, "<untouched>");
    EXPECT_EQ(run(pofx, command("pofx", args("", "ms", "")), "42").output, "42ms");
}

// Replace finds what QString::replace finds, and a long line with a match at every character
// takes one pass (QString::replace took minutes on a line of 100 MB).
TEST(TextActions, ReplaceMatchesQtsReplaceAndTakesLongLinesInOnePass)
{
    const ReplaceActionTreeNode repl;
    struct Case
    {
        QString find;
        QString replacement;
        QString value;
    } cases[] = {
        {"a", "bc", "aAaA"},  {"aa", "a", "aaaaa"}, {"ab", "", "ABabxab"}, {"x", "xx", "xyx"},
        {"é", "E", "ÉéeÉ"},   {"abc", "-", "ab"},   {"\\", "/", "a\\b\\"}, {"😀", "?", "a😀b😀"},
        {"SS", "s", "ßSSss"}, {"q", "z", ""},
    };
    for (const Case& c : cases) {
        // QString::replace edits in place, so the expected text starts as a copy of the value. For
        // "aa" in "aaaaa" the hits are at 0 and 2 and the last letter is left over, which gives
        // "aaa".
        QString expected = c.value;
        expected.replace(c.find, c.replacement, Qt::CaseInsensitive);
        const Outcome got = run(repl, command("repl", args("", c.find, c.replacement)), c.value);
        EXPECT_EQ(got.output, expected) << c.find.toStdString() << " in " << c.value.toStdString();
    }
    const QString line(20000000, QLatin1Char('a'));
    const Outcome doubled = run(repl, command("repl", args("", "A", "bc")), line);
    ASSERT_EQ(doubled.output.size(), 2 * line.size());
    EXPECT_TRUE(doubled.output.startsWith("bcbc"));
    EXPECT_TRUE(doubled.output.endsWith("bcbc"));
    // "bc" cannot overlap itself, so 20,000,000 hits in 40,000,000 units leave no room for
    // anything else. This covers the middle of the line, which the checks of both ends do not.
    EXPECT_EQ(doubled.output.count(QLatin1String("bc")), line.size());
}

// One output string goes through five failing calls and must still read "kept" after the last, so
// a failure may not leave a partial result behind.
TEST(TextActions, VariableNamesNeedATable)
{
    const PstfixActionTreeNode pofx;
    const ReplaceActionTreeNode repl;
    QString output = "kept";
    try {
        // The whole text is the name, blank included. The table knows "$unit", but that must not
        // be taken as a match for the front of "$unit ms".
        pofx.handleCmd(command("pofx", args("", "$unit ms", "")), "42", output, testVariables(), "42");
        ADD_FAILURE() << "a name with a blank was taken apart";
    } catch (const VariableNotFoundException& e) {
        EXPECT_EQ(e.message(), "Variable $unit ms not found in variable table.");
    }
    try {
        // Both names are missing and the message gives the text to find, so that one is resolved
        // before the replacement.
        repl.handleCmd(command("repl", args("", "$nofind", "$norepl")), "42", output, testVariables(), "42");
        ADD_FAILURE() << "missing variables were not reported";
    } catch (const VariableNotFoundException& e) {
        EXPECT_EQ(e.message(), "Variable $nofind not found in variable table.");
    }
    // Needing a variable without having a table is a different failure from a name that the table
    // lacks, and has its own exception type.
    EXPECT_THROW(pofx.handleCmd(command("pofx", args("", "$unit", "")), "42", output, nullptr, "42"),
                 NilObjectException);
    EXPECT_THROW(pofx.handleCmd(command("pofx", nullptr), "42", output, nullptr, "42"), NilObjectException);
    // A parameter that is present but is no record, here a number, is reported as a bad cast and
    // not as a missing object.
    EXPECT_THROW(pofx.handleCmd(CmdDescriptor("pofx", 5), "42", output, nullptr, "42"), IllegalCastException);
    EXPECT_EQ(output, "kept");
}

// With "Right" the groups are counted from the end, so a short group comes first: 1000000 in
// threes is 7 = 1 + 3 + 3 characters and gives "1,000,000". With "Left" the short group comes
// last, as in "100,000,0". Where the groups come out even, no separator is put at the outer ends.
TEST(TextActions, InsertAndSubstring)
{
    const InsertActionTreeNode ins;
    const SubStrActionTreeNode sub;
    // For "sub", amount is the number of characters to skip and in the number to take, counted
    // from the side that out names: "3", "2", "Right" on "2024-05-17" skips "-17" and takes "05".
    // Skipped and taken characters together may not exceed the length, so 1 + 2 fits "abc" and 1 +
    // 3 does not. With the largest 64-bit number a plain sum would overflow, and the range must
    // still be refused.
    struct Case
    {
        const ActionTreeNode& kind;
        // An empty value is answered as it is even with a group length of 0 or -3, which is an
        // error once there is text to split.
        QString cmd, amount, in, out, value, output;
        // A refusal takes two forms: a range outside the text still writes the value to the
        // output, while an unknown direction leaves the output untouched.
        bool answer;
    } cases[] = {
        {ins, "ins", "3", ",", "Right", "1000000", "1,000,000", true},
        {ins, "ins", "3", ",", "Right", "100000", "100,000", true},
        {ins, "ins", "3", ",", "Left", "1000000", "100,000,0", true},
        {ins, "ins", "2", "-", "Left", "abcde", "ab-cd-e", true},
        {ins, "ins", "2", "-", "Right", "abcde", "a-bc-de", true},
        {ins, "ins", "2", "-", "Left", "abcdef", "ab-cd-ef", true},
        {ins, "ins", "8", "-", "Left", "abcde", "abcde", true},
        {ins, "INS", "5", "-", "right", "abcde", "abcde", true},
        {ins, "ins", "2", "", "Left", "abcde", "abcde", true},
        {ins, "ins", "0", "-", "Left", "", "", true},
        {ins, "ins", "-3", "-", "RIGHT", "", "", true},
        {ins, "ins", "2", "-", "Center", "abcde", "<untouched>", false},
        {ins, "ins", "1", ":", "Left", "é你x", "é:你:x", true},
        {ins, "ins", "2", "$sep", "Right", "123456", "12:34:56", true},
        // A character outside the basic plane (two UTF-16 units) counts as one and is never split.
        {ins, "ins", "1", "-", "Left", "a😀b", "a-😀-b", true},
        {ins, "ins", "2", "-", "Right", "😀😀😀", "😀-😀😀", true},
        {ins, "ins", "2", "-", "Left", "😀a😀", "😀a-😀", true},
        {ins, "ins", "3", ",", "Right", "12345678901😀", "123,456,789,01😀", true},
        {ins, "ins", "4", " ", "Left", "😀bcdefghijklmn", "😀bcd efgh ijkl mn", true},
        {ins, "ins", "3", ".", "Right", "abcdefghijklmnopqr", "abc.def.ghi.jkl.mno.pqr", true},
        // Separators of more than one unit: several characters, one outside the basic plane.
        {ins, "ins", "3", " - ", "Right", "1234567", "1 - 234 - 567", true},
        {ins, "ins", "2", "😀", "Left", "abcde", "ab😀cd😀e", true},
        {ins, "ins", "1", "😀", "Right", "a😀b", "a😀😀😀b", true},
        {sub, "sub", "0", "4", "Left", "2024-05-17", "2024", true},
        {sub, "sub", "5", "2", "Left", "2024-05-17", "05", true},
        {sub, "sub", "0", "2", "Right", "2024-05-17", "17", true},
        {sub, "sub", "3", "2", "Right", "2024-05-17", "05", true},
        {sub, "sub", "8", "4", "Left", "2024-05-17", "2024-05-17", false},
        {sub, "Sub", "3", "0", "left", "abc", "", true},
        {sub, "sub", "1", "2", "Left", "abc", "bc", true},
        {sub, "sub", "1", "2", "Right", "abc", "ab", true},
        {sub, "sub", "1", "3", "Left", "abc", "abc", false},
        {sub, "sub", "2", "2", "Right", "abc", "abc", false},
        {sub, "sub", "0", "1", "", "abc", "<untouched>", false},
        {sub, "sub", "9223372036854775807", "9223372036854775807", "Left", "abc", "abc", false},
        {sub, "sub", "2", "9223372036854775807", "Right", "abc", "abc", false},
        {sub, "sub", "1", "1", "Left", "a😀b", "😀", true},
        {sub, "sub", "0", "2", "Right", "a😀b", "😀b", true},
        {sub, "sub", "2", "1", "Left", "😀😀😀", "😀", true},
        {sub, "sub", "0", "4", "Left", "a😀b", "a😀b", false},
    };
    for (const auto& c : cases) {
        const Outcome got = run(c.kind, command(c.cmd, args(c.amount, c.in, c.out)), c.value);
        const QString label = c.cmd + " " + c.amount + " " + c.in + " " + c.out + " " + c.value;
        EXPECT_EQ(got.answered, c.answer) << label.toStdString();
        EXPECT_EQ(got.output, c.output) << label.toStdString();
    }
}

TEST(TextActions, InsertAndSubstringErrors)
{
    const InsertActionTreeNode ins;
    const SubStrActionTreeNode sub;
    struct Case
    {
        const ActionTreeNode& kind;
        QString cmd, amount, in, out, value;
    } cases[] = {
        {ins, "ins", "3x", ",", "Center", "abc"}, // a bad count is reported whatever the direction
        {ins, "ins", "0", ",", "Left", "abc"},    // a group length below 1 would never end
        {ins, "ins", "-2", ",", "Right", "abc"},
        {sub, "sub", "$start", "2", "Left", "abc"}, // no variables in numbers
        {sub, "sub", "1", "two", "Left", "abc"},
        {sub, "sub", "-1", "2", "Left", "abc"}, // negative start or count
        {sub, "sub", "1", "-2", "Right", "abc"},
    };
    for (const auto& c : cases) {
        // A new output for each row, so that a write by one failing call is reported for that row
        // alone.
        QString output = "kept";
        EXPECT_THROW(c.kind.handleCmd(command(c.cmd, args(c.amount, c.in, c.out)), c.value, output,
                                      testVariables(), c.value),
                     InvalidArgumentException)
            << c.cmd.toStdString() << " " << c.amount.toStdString() << " " << c.in.toStdString();
        EXPECT_EQ(output, "kept");
    }
    QString output = "kept";
    // An unknown separator variable raises another exception type than the rows above, so it is
    // checked apart from them.
    EXPECT_THROW(
        ins.handleCmd(command("ins", args("2", "$none", "Left")), "abc", output, testVariables(), "abc"),
        VariableNotFoundException);
    EXPECT_EQ(output, "kept");
}

TEST(TextActions, LowerAndUpperCase)
{
    const ToLowerActionTreeNode low;
    const ToUpperActionTreeNode upp;
    struct Case
    {
        const ActionTreeNode& kind;
        QString cmd;
        QString value;
        QString output;
    } cases[] = {
        {low, "low", "Error 404 Not Found", "error 404 not found"},
        {upp, "upp", "Error 404 Not Found", "ERROR 404 NOT FOUND"},
        {low, "LOW", "User=AbC_9", "user=abc_9"},
        {upp, "Upp", "User=AbC_9", "USER=ABC_9"},
        {upp, "upp", "", ""},
        {low, "low", "12 - ,.", "12 - ,."},
        {upp, "upp", "ÉTÉ", "ÉTÉ"},
        {low, "low", "ÉTÉ", "été"},
    };
    for (const auto& c : cases) {
        // Items made from the menus carry no record; their commands carry no value.
        const Outcome got = run(c.kind, command(c.cmd, nullptr), c.value);
        EXPECT_TRUE(got.answered);
        EXPECT_EQ(got.output, c.output);
        // A record of empty texts must make no difference from having no record.
        EXPECT_EQ(run(c.kind, command(c.cmd, args("", "", "")), c.value).output, c.output);
    }
    EXPECT_FALSE(run(low, command("upp", nullptr), "A").answered);

    // Every ASCII character, at every offset within a group of eight, and a non-ASCII one at every
    // place of a text longer than two groups: the result is Qt's own mapping.
    QString ascii;
    // Starting at 1 leaves out the null character, so the text has 127 characters.
    for (char16_t c = 1; c < 128; ++c)
        ascii += QChar(c);
    for (int shift = 0; shift < 8; ++shift) {
        // Cutting off the front moves the rest along the groups of eight: "A" stands at index 64
        // when shift is 0, the first place of a group, and at 57 when shift is 7, the second.
        const QString text = ascii.mid(shift);
        EXPECT_EQ(run(upp, command("upp", nullptr), text).output, text.toUpper()) << shift;
        EXPECT_EQ(run(low, command("low", nullptr), text).output, text.toLower()) << shift;
    }
    // 17 is two groups of eight and one character over, so the last round puts the non-ASCII
    // letter outside the full groups.
    for (int at = 0; at < 17; ++at) {
        QString mixed = QStringLiteral("abcdefghIJKLMNOPq");
        // Even places get "É" and odd ones "é", so both mappings meet a letter they must change
        // and one they must leave.
        mixed[at] = QChar(at % 2 ? 0x00e9 : 0x00c9);
        EXPECT_EQ(run(upp, command("upp", nullptr), mixed).output, mixed.toUpper()) << at;
        EXPECT_EQ(run(low, command("low", nullptr), mixed).output, mixed.toLower()) << at;
    }
}

// A character past ASCII at every place of texts of every length up to past two rounds of
// thirty-two, beside letters at both ends of each range: the result is Qt's own mapping.
TEST(TextActions, CaseOfEveryLengthWithAnyCharacterAnywhere)
{
    const ToLowerActionTreeNode low;
    const ToUpperActionTreeNode upp;
    // "@" and "[" lie directly outside A to Z, and "`" and "{" directly outside a to z, so a range
    // check that is off by one changes a character it should not.
    const QString pattern = QStringLiteral("aAzZ@[`{mM09 ~");
    // 72 is 2 * 32 + 8, so the lengths cover texts below one round, exact rounds, and remainders
    // after one and two rounds.
    for (qsizetype length = 1; length <= 72; ++length) {
        QString text;
        for (qsizetype k = 0; k < length; ++k)
            text += pattern[k % pattern.size()];
        EXPECT_EQ(run(upp, command("upp", nullptr), text).output, text.toUpper()) << length;
        EXPECT_EQ(run(low, command("low", nullptr), text).output, text.toLower()) << length;
        for (qsizetype at = 0; at < length; ++at) {
            QString mixed = text;
            mixed[at] = QChar(at % 2 ? 0x00e9 : 0x00c9);
            const std::string where = std::to_string(length) + " " + std::to_string(at);
            EXPECT_EQ(run(upp, command("upp", nullptr), mixed).output, mixed.toUpper()) << where;
            EXPECT_EQ(run(low, command("low", nullptr), mixed).output, mixed.toLower()) << where;
        }
    }
}

// Letters whose other case is longer ("ß" to "SS", "İ" to "i" and a dot) moved the rest of the line
// along one by one: a line of a million of them took hours to map.
TEST(TextActions, ALongLineOfLettersWhoseOtherCaseIsLongerIsMappedWhole)
{
    const ToLowerActionTreeNode low;
    const ToUpperActionTreeNode upp;
    const qsizetype n = 1 << 20;
    const QString sharpS(n, QChar(0x00df));
    // The ASCII start has to be mapped as well, although the letters behind it double in length: n
    // + 2 units become 2 * n + 2.
    EXPECT_EQ(run(upp, command("upp", nullptr), QStringLiteral("x=") + sharpS).output,
              QStringLiteral("X=") + QString(2 * n, u'S'));
    const QString dottedI(n, QChar(0x0130));
    const QString lowered = run(low, command("low", nullptr), dottedI).output;
    // The size is settled first, since the checks after it look only at the two ends.
    ASSERT_EQ(lowered.size(), 2 * n);
    EXPECT_EQ(lowered.left(4), QStringLiteral("i\u0307i\u0307"));
    EXPECT_EQ(lowered.right(2), QStringLiteral("i\u0307"));
}

// A caller may hand a command the same text as value and output; the result is as if they were two.
TEST(TextActions, OutputThatIsTheValue)
{
    const ToUpperActionTreeNode upp;
    const InsertActionTreeNode ins;
    QString text = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    ASSERT_TRUE(upp.handleCmd(command("upp", nullptr), text, text, testVariables(), text));
    EXPECT_EQ(text, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    // Past ASCII at either end of a long text: the mapping in place must not spoil what Qt's own
    // mapping then reads.
    for (const QString& original : {QStringLiteral("\u00e9bcdefghijklmnopqrstuvwxyz0123456789abcdefgh"),
                                    QStringLiteral("abcdefghijklmnopqrstuvwxyz0123456789abcdefg\u00df")}) {
        // The call overwrites text, so the expected result is taken from original. The sharp s at
        // the end becomes "SS", which makes the result one unit longer than the text it replaces.
        text = original;
        ASSERT_TRUE(upp.handleCmd(command("upp", nullptr), text, text, testVariables(), text));
        EXPECT_EQ(text, original.toUpper());
    }
    text = QStringLiteral("1234567");
    // Here the result outgrows the value, 9 characters from 7, so a separator must not land on
    // digits that are still to be read.
    ASSERT_TRUE(ins.handleCmd(command("ins", args("3", ",", "Right")), text, text, testVariables(), text));
    EXPECT_EQ(text, QStringLiteral("1,234,567"));
}

// The command is built once and shares its record with the test, so edits made through record
// reach it. A result that relied on arguments read at an earlier hit would fail here.
TEST(TextActions, InsertFollowsItsRecordAndItsVariableFromHitToHit)
{
    const InsertActionTreeNode ins;
    auto record = args("3", ",", "Right");
    const CmdDescriptor cmd = command("ins", record);
    VariableTable variables;
    variables.setUserVariable("$sep", "'");
    // The steps add up, each starting from what the earlier ones left. The third changes one
    // character inside the amount, so the text keeps its length and only its content tells that
    // the groups went from two to four.
    struct Step
    {
        void (*edit)(OperationDescriptor&, VariableTable&);
        const char* output;
    } steps[] = {
        {[](OperationDescriptor&, VariableTable&) {}, "1,234,567"},
        {[](OperationDescriptor& r, VariableTable&) { r.amount = "2"; }, "1,23,45,67"},
        {[](OperationDescriptor& r, VariableTable&) { r.amount[0] = QLatin1Char('4'); }, "123,4567"},
        {[](OperationDescriptor& r, VariableTable&) { r.outputBase = "left"; }, "1234,567"},
        {[](OperationDescriptor& r, VariableTable&) { r.inputBase = "$sep"; }, "1234'567"},
        {[](OperationDescriptor&, VariableTable& v) { v.setUserVariable("$sep", "_"); }, "1234_567"},
        {[](OperationDescriptor& r, VariableTable&) { r.setFromString("1,-,Right,-1"); }, "1-2-3-4-5-6-7"},
        {[](OperationDescriptor& r, VariableTable&) { r.outputBase = "Middle"; }, "<untouched>"},
    };
    for (const Step& step : steps) {
        step.edit(*record, variables);
        EXPECT_EQ(run(ins, cmd, "1234567", &variables).output, step.output);
    }
    // The direction is made valid again after "Middle", so the two failures that follow come from
    // the amount alone.
    record->outputBase = "Left";
    record->amount = "x";
    EXPECT_THROW(run(ins, cmd, "1234567", &variables), InvalidArgumentException);
    record->amount = "0";
    EXPECT_THROW(run(ins, cmd, "1234567", &variables), InvalidArgumentException);
    record->amount = "3";
    // The command works again after two failed runs. The separator is still the "-" that
    // setFromString put into the record.
    EXPECT_EQ(run(ins, cmd, "1234567", &variables).output, "123-456-7");
    // A separator named by a variable that grows from one unit to two and back between hits.
    record->inputBase = "$sep";
    for (const auto& [separator, output] :
         {std::pair{"_", "123_456_7"}, std::pair{"=>", "123=>456=>7"}, std::pair{":", "123:456:7"}}) {
        variables.setUserVariable("$sep", separator);
        EXPECT_EQ(run(ins, cmd, "1234567", &variables).output, output) << separator;
    }
}

// Four threads share one node, one command and its record, and each output must equal the one
// computed on the main thread.
TEST(TextActions, ThreadsInsertingWithOneNewRecordAllReadItAlike)
{
    const InsertActionTreeNode ins;
    for (int round = 0; round < 20; ++round) {
        // A new record each round, so the threads are first to read its arguments together.
        const CmdDescriptor cmd = command("ins", args(QString::number(2 + round % 3), ":", "Right"));
        const QString expected = run(ins, cmd, "abcdefghij").output;
        // The threads only count their mismatches, which needs an atomic; the check itself is left
        // to the main thread.
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 50; ++i)
                    if (run(ins, cmd, "abcdefghij").output != expected)
                        ++wrong;
            });
        // The threads hold references to locals of this round, so they must be joined before the
        // count is read and the round ends.
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(wrong, 0) << round;
    }
}
