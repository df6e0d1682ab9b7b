/*
 * Checks the base conversions, the shifts and masks, and the number reading and writing in
 * NumberText and VariableAccess. The action tests send a command and a value to a node and look at
 * two things: whether the node answered, and what it left in the output. Failures must raise with
 * a message that names the operation and the value, and leave the output alone. The NumberText
 * tests work through lengths, digits, widths and radixes in loops and take Qt's own conversions as
 * the reference, adding conditions where Qt reads more than parseUnsigned accepts.
 */
#include "ActionTestSupport.h"

#include "actions/ANDActionTreeNode.h"
#include "actions/B2DActionTreeNode.h"
#include "actions/B2HActionTreeNode.h"
#include "actions/D2BActionTreeNode.h"
#include "actions/D2HActionTreeNode.h"
#include "actions/H2BActionTreeNode.h"
#include "actions/H2DActionTreeNode.h"
#include "actions/LSFTActionTreeNode.h"
#include "actions/NumberText.h"
#include "actions/ORActionTreeNode.h"
#include "actions/RSFTActionTreeNode.h"
#include "actions/VariableAccess.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <gtest/gtest.h>

TEST(Conversions, ConvertBetweenBases)
{
    const D2BActionTreeNode d2b;
    const D2HActionTreeNode d2h;
    const H2DActionTreeNode h2d;
    const H2BActionTreeNode h2b;
    const B2HActionTreeNode b2h;
    const B2DActionTreeNode b2d;
    struct Case
    {
        // A row refers to one of the nodes declared above, so those have to outlive the table.
        const ActionTreeNode& kind;
        QString cmd;
        // The rows include the largest 64-bit value, which needs 64 binary or 16 hex digits, and
        // leading zeros, which are read and dropped: 0001 gives 1.
        QString value;
        QString output;
    } cases[] = {
        {d2b, "d2b", "10", "1010"},
        {b2d, "b2d", "1010", "10"},
        {d2h, "d2h", "16", "10"},
        {h2d, "h2d", "10", "16"},
        {h2b, "h2b", "10", "10000"},
        {b2h, "b2h", "10000", "10"},
        {d2b, "d2b", "1", "1"},
        {d2h, "d2h", "15", "F"},
        {h2d, "h2d", "ff", "255"},
        {d2b, "d2b", "0", "0"},
        {d2b, "D2B", "18446744073709551615", QString(64, '1')},
        {d2h, "d2h", "18446744073709551615", "FFFFFFFFFFFFFFFF"},
        {b2d, "b2d", "0001", "1"},
    };
    for (const auto& c : cases) {
        // The command has just a name and an empty text, since a conversion needs no arguments.
        // Its name matches in either case, as the D2B row shows.
        const Outcome got = run(c.kind, CmdDescriptor(c.cmd, QString()), c.value);
        EXPECT_TRUE(got.answered) << c.cmd.toStdString() << " " << c.value.toStdString();
        EXPECT_EQ(got.output, c.output) << c.cmd.toStdString() << " " << c.value.toStdString();
    }
    // A node asked for another kind's command declines and leaves the output as it found it, so a
    // caller can offer the command to the next node.
    EXPECT_FALSE(run(d2b, CmdDescriptor("d2h", QString()), "10").answered);
    EXPECT_EQ(run(d2b, CmdDescriptor("d2h", QString()), "10").output, "<untouched>");
}

TEST(Conversions, UnreadableValuesRaiseWithTheKindsSuffix)
{
    struct Case
    {
        // Each row owns its node here, and the loop asks the node for its type to build the
        // command, so a row cannot pair a kind with the wrong name.
        std::shared_ptr<ActionTreeNode> kind;
        // The values fail in different ways: a wrong digit, empty text, a 0x prefix, a leading
        // space, or too many bits. A 1 followed by 64 binary zeros is 2^64, one more than the
        // largest value that fits.
        QString value;
        QString suffix;
    } cases[] = {
        {std::make_shared<D2BActionTreeNode>(), "12z",
         " encountered while trying to convert: 12z from decimal to binary"},
        {std::make_shared<D2HActionTreeNode>(), "",
         " encountered while trying to convert:  from decimal to hex"},
        {std::make_shared<H2DActionTreeNode>(), "0x1F",
         " encountered while trying to convert: 0x1F from hex to decimal"},
        {std::make_shared<H2BActionTreeNode>(), "12345678901234567",
         " encountered while trying to convert: 12345678901234567 from hex to binary"},
        {std::make_shared<B2HActionTreeNode>(), "102",
         " encountered while trying to convert: 102 from binary to hex"},
        {std::make_shared<B2DActionTreeNode>(), " 1",
         " encountered while trying to convert:  1 from binary to decimal"},
        {std::make_shared<D2BActionTreeNode>(), "18446744073709551616",
         " encountered while trying to convert: 18446744073709551616 from decimal to binary"},
        {std::make_shared<B2DActionTreeNode>(), "1" + QString(64, '0'),
         " encountered while trying to convert: 1" + QString(64, '0') + " from binary to decimal"},
    };
    for (const auto& c : cases) {
        QString output = "kept";
        try {
            c.kind->handleCmd(CmdDescriptor(c.kind->getType(), QString()), c.value, output, nullptr, c.value);
            ADD_FAILURE() << c.value.toStdString() << " was converted";
        } catch (const InvalidArgumentException& e) {
            EXPECT_TRUE(e.message().endsWith(c.suffix)) << e.message().toStdString();
            // The message must be longer than the suffix, so a reason stands in front of it. The
            // wording of that reason is left open here.
            EXPECT_GT(e.message().size(), c.suffix.size());
        }
        EXPECT_EQ(output, "kept");
    }
}

TEST(Bitwise, ShiftsAndMasks)
{
    const LSFTActionTreeNode lsft;
    const RSFTActionTreeNode rsft;
    const ANDActionTreeNode andKind;
    const ORActionTreeNode orKind;
    struct Case
    {
        const ActionTreeNode& kind;
        QString cmd;
        // The amount carries its own radix prefix and does not follow the input letter: &h3 is 3,
        // &b1000 is 8, &o10 is 8, and no prefix means decimal. It may also name a variable: $n and
        // $m both shift 1 to 65536, which is a count of 16.
        QString amount, in, out;
        // The width is a minimum number of digits and never cuts: 511 AND 255 at width 4 still
        // gives 11111111. The zero and negative widths here add no padding.
        qint64 width;
        // With an unknown input letter the value is not read at all and counts as zero, so even
        // the text "ignored" gives 0.
        QString value;
        // Counts of 64 and up must give 0. The C++ shift operators are undefined for such counts
        // on a 64-bit number, so they need handling of their own.
        QString output;
    } cases[] = {
        {lsft, "lsft", "4", "d", "h", -1, "1", "10"},
        {rsft, "rsft", "&h3", "h", "b", -1, "F0", "11110"},
        {andKind, "and", "&hFF", "h", "h", -1, "1234", "34"},
        {orKind, "or", "&b1000", "b", "b", 8, "11", "00001011"},
        {andKind, "and", "255", "d", "b", 4, "511", "11111111"},
        {lsft, "LSFT", "4", "x", "d", -1, "ignored", "0"},
        {lsft, "lsft", "1", "d", "x", -1, "5", "<untouched>"},
        {andKind, "And", "0", "d", "h", -1, "77", "0"},
        {andKind, "and", "0", "d", "b", -1, "77", "0"},
        {andKind, "and", "0", "d", "d", -1, "77", "0"},
        {orKind, "or", "5", "d", "b", 8, "0", "00000101"},
        {orKind, "or", "511", "d", "b", 8, "0", "111111111"},
        {orKind, "or", "5", "d", "d", 8, "0", "5"},
        {orKind, "or", "5", "D", "H", 0, "0", "5"},
        {lsft, "lsft", "4", "h", "h", -1, "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFF0"},
        {rsft, "rsft", "63", "h", "d", -1, "8000000000000000", "1"},
        {lsft, "lsft", "&o10", "d", "d", -1, "1", "256"},
        {lsft, "lsft", "&d2", "d", "d", -1, "1", "4"},
        // A count of 64 or more shifts every bit out.
        {lsft, "lsft", "64", "d", "d", -1, "1", "0"},
        {rsft, "rsft", "200", "h", "d", -1, "FFFFFFFFFFFFFFFF", "0"},
        // A width beyond what 64 bits can need pads to 64 digits.
        {orKind, "or", "1", "d", "b", 1000, "0", QString(63, '0') + "1"},
        {orKind, "or", "1", "d", "h", -7, "0", "1"},
        {lsft, "lsft", "$n", "d", "d", -1, "1", "65536"},
        {lsft, "lsft", "$m", "d", "d", -1, "1", "65536"},
        {andKind, "and", "&hf0", "h", "h", 2, "ab", "A0"},
    };
    for (const auto& c : cases) {
        const Outcome got = run(c.kind, command(c.cmd, args(c.amount, c.in, c.out, c.width)), c.value);
        EXPECT_TRUE(got.answered) << c.cmd.toStdString() << " " << c.value.toStdString();
        EXPECT_EQ(got.output, c.output)
            << c.cmd.toStdString() << " " << c.amount.toStdString() << " " << c.value.toStdString();
    }
    // The shift kinds answer to their own names only: a left shift node declines "rsft".
    const Outcome other = run(lsft, command("rsft", args("1", "d", "d")), "1");
    EXPECT_FALSE(other.answered);
    EXPECT_EQ(other.output, "<untouched>");
}

TEST(Bitwise, ErrorsNameTheOperationAndTheValue)
{
    const LSFTActionTreeNode lsft;
    const RSFTActionTreeNode rsft;
    const ANDActionTreeNode andKind;
    const ORActionTreeNode orKind;
    struct Case
    {
        const ActionTreeNode& kind;
        CmdDescriptor cmd;
        QString value;
        // An empty start matches any message, for rows where only the ending is pinned. The first
        // row has zz both as amount and as value, and its message begins the way an unreadable
        // value's does, so a bad value is reported ahead of a bad amount.
        QString start;
        QString end;
    } cases[] = {
        {lsft, command("lsft", args("zz", "d", "d")), "zz", "\"zz\" is not",
         " encountered while trying to LEFT SHIFT: zz"},
        {rsft, command("rsft", args("q", "d", "d")), "12", "Cannot read q",
         " encountered while trying to RIGHT SHIFT: 12"},
        {andKind, command("and", args("$mask", "d", "d")), "7", "Variable $mask not found in variable table.",
         " encountered while trying to AND: 7"},
        {lsft, command("lsft", args("$loopA", "d", "d")), "7", "",
         " encountered while trying to LEFT SHIFT: 7"},
        {orKind, command("or", nullptr), "7", "", " encountered while trying to OR: 7"},
        {orKind, CmdDescriptor("or", QString("not a record")), "7", "", " encountered while trying to OR: 7"},
    };
    for (const auto& c : cases) {
        QString output = "kept";
        try {
            // The variable table is passed explicitly, because some rows need a name that is
            // missing from it and one needs a variable that cannot be resolved.
            c.kind.handleCmd(c.cmd, c.value, output, testVariables(), c.value);
            ADD_FAILURE() << c.cmd.cmd.toStdString() << " did not fail";
        } catch (const RuntimeException& e) {
            EXPECT_TRUE(e.message().startsWith(c.start))
                << e.message().toStdString() << " / " << c.start.toStdString();
            EXPECT_TRUE(e.message().endsWith(c.end)) << e.message().toStdString();
        }
        EXPECT_EQ(output, "kept");
    }
    // The loop above accepts any RuntimeException. These calls pin the type: a record of the wrong
    // class is a bad cast, while a null record and a null variable table are both nil objects. The
    // table is required even though the amount 1 names no variable.
    QString output;
    EXPECT_THROW(orKind.handleCmd(CmdDescriptor("or", QString("x")), "7", output, testVariables(), "7"),
                 IllegalCastException);
    EXPECT_THROW(orKind.handleCmd(command("or", nullptr), "7", output, testVariables(), "7"),
                 NilObjectException);
    EXPECT_THROW(orKind.handleCmd(command("or", args("1", "d", "d")), "7", output, nullptr, "7"),
                 NilObjectException);
}

TEST(Bitwise, ShiftAmountAccessors)
{
    // The text given to the constructor does not fill the arguments, so the getter raises until
    // setValueFromString has run.
    LSFTActionTreeNode node("lsft(3,d,h,8)");
    EXPECT_THROW(node.getShiftAmount(), NilObjectException);
    node.setValueFromString("3,d,h,8");
    EXPECT_EQ(node.getShiftAmount(), "3");
    // Setting the amount changes just the first of the four fields, and it is kept as written:
    // &h10 does not become 16.
    node.setShiftAmount("&h10");
    EXPECT_EQ(node.getValueAsString(), "&h10,d,h,8");
}

TEST(Bitwise, ACountFollowsItsRecordAndItsVariableFromHitToHit)
{
    const LSFTActionTreeNode lsft;
    // The command is built from this same record, so later edits to it are seen by the node
    // without making a new command.
    auto record = args("1", "d", "d");
    const CmdDescriptor cmd = command("lsft", record);
    VariableTable variables;
    variables.setUserVariable("$shift", "2");
    struct Step
    {
        // Lambdas without captures convert to plain function pointers, so each step gets the
        // record and the table as arguments.
        void (*edit)(OperationDescriptor&, VariableTable&);
        // The value is 3 throughout, so the result gives away the count: 6 is a shift by 1, 24 by
        // 3, 48 by 4, 12 by 2 and 96 by 5.
        const char* output;
    } steps[] = {
        {[](OperationDescriptor&, VariableTable&) {}, "6"},
        {[](OperationDescriptor& r, VariableTable&) { r.amount = "3"; }, "24"},
        {[](OperationDescriptor& r, VariableTable&) { r.amount[0] = QLatin1Char('4'); }, "48"},
        {[](OperationDescriptor& r, VariableTable&) { r.amount = "$shift"; }, "12"},
        {[](OperationDescriptor&, VariableTable& v) { v.setUserVariable("$shift", "&h5"); }, "96"},
        {[](OperationDescriptor& r, VariableTable&) { r.amount = "&b11"; }, "24"},
        {[](OperationDescriptor& r, VariableTable&) { r.amount = "64"; }, "0"},
    };
    for (const Step& step : steps) {
        // The steps build on each other and must run in this order. One changes a single character
        // in place and another changes only the variable while the record still says $shift, so a
        // node that remembers a count has to notice both.
        step.edit(*record, variables);
        EXPECT_EQ(run(lsft, cmd, "3", &variables).output, step.output);
    }
    QString output;
    // The amount is valid and counts have already been read with this record, yet a null table
    // still raises. An earlier success must not let the node skip that check.
    record->amount = "2";
    EXPECT_THROW(lsft.handleCmd(cmd, "3", output, nullptr, "3"), NilObjectException);
    // 2^64 does not fit the count's type. It must raise as unreadable and not pass for a count of
    // 64 or more, which would quietly give 0.
    record->amount = "18446744073709551616";
    EXPECT_THROW(lsft.handleCmd(cmd, "3", output, &variables, "3"), InvalidArgumentException);
}

TEST(NumberText, AmountsWithRadixPrefixes)
{
    struct Case
    {
        // The prefix letter works in either case. Leading zeros do not mean octal, so 007 is
        // decimal 7, and octal needs &o.
        QString text;
        quint64 value;
    } cases[] = {
        {"42", 42},    {"&d42", 42},  {"&D42", 42}, {"&b101", 5},
        {"&hff", 255}, {"&HFF", 255}, {"&o17", 15}, {"18446744073709551615", ~quint64(0)},
        {"007", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VariableAccess::getAsUInt64(testVariables(), c.text), c.value) << c.text.toStdString();
    // A prefix without digits, an unknown prefix, signs, fractions, spaces and a digit outside the
    // radix all raise, as does 2^64. None of them is read as far as it goes.
    for (const char* bad : {"", "&h", "&x12", "-1", "+1", "1.5", "&b102", " 1", "18446744073709551616"})
        EXPECT_THROW(VariableAccess::getAsUInt64(testVariables(), bad), InvalidArgumentException) << bad;
    EXPECT_EQ(VariableAccess::getAsUInt64(testVariables(), "$m"), 16u);
    // A variable that cannot be resolved and one that does not exist are different failures, and
    // the second has its own exception type.
    EXPECT_THROW(VariableAccess::getAsUInt64(testVariables(), "$loopA"), RuntimeException);
    EXPECT_THROW(VariableAccess::getAsUInt64(testVariables(), "$none"), VariableNotFoundException);
    // The table is required even for a plain number.
    EXPECT_THROW(VariableAccess::getAsUInt64(nullptr, "1"), NilObjectException);
}

// Every length of decimal output, odd and even, and the widths of the other radixes, against Qt.
TEST(NumberText, UnsignedFormatsMatchQt)
{
    // The values cover odd and even digit counts from one digit up to the twenty of the largest
    // 64-bit number.
    const quint64 values[] = {0, 7, 10, 99, 100, 101, 999, 1000, 65535, 123456789, 4294967296ULL,
                              9999999999999999999ULL, ~quint64(0),
                              // Either side of 2^32, where decimal writing changes its divisions.
                              4294967295ULL, 4294967297ULL, 4294967300ULL, 429496729600ULL, 1000000000,
                              999999999, 10000000000ULL};
    for (const quint64 value : values)
        for (const int radix : {10, 16, 2, 8, 36}) {
            // Qt writes letter digits in lower case and formatUnsigned in upper case, hence
            // toUpper.
            const QString expected = QString::number(value, radix).toUpper();
            EXPECT_EQ(NumberText::formatUnsigned(value, radix, -1), expected) << value << " " << radix;
            // Reading the text back must give the same number, so one loop checks writer and
            // reader against each other as well as against Qt.
            EXPECT_EQ(NumberText::parseUnsigned(expected, radix), value) << value << " " << radix;
        }
    // Either side of every power of ten, where decimal output gains a digit.
    for (quint64 power = 1; power <= 10000000000000000000ULL; power *= 10) {
        // For the power 1 the lower neighbour is 0, still in range. Five times the last power
        // wraps around 64 bits, which does no harm here: the wrapped number is still a valid
        // input, and both sides format the same one.
        for (const quint64 value : {power - 1, power, power + 1, 5 * power})
            EXPECT_EQ(NumberText::formatUnsigned(value, 10, -1), QString::number(value)) << value;
        // Multiplying 10^19 by ten would wrap to 7766279631452241920, which still meets the loop
        // condition, so the loop has to be left here.
        if (power == 10000000000000000000ULL)
            break;
    }
    EXPECT_EQ(NumberText::formatUnsigned(255, 16, 8), "000000FF");
    EXPECT_EQ(NumberText::formatUnsigned(5, 10, 3), "005");
    // These lie just outside the radixes that have digits, 2 to 36 with 0-9 and A-Z.
    for (const int radix : {-1, 0, 1, 37})
        EXPECT_THROW(NumberText::formatUnsigned(5, radix, -1), InvalidArgumentException) << radix;
}

// Every width up to past the widest output, for short and long digits, against Qt's padding.
TEST(NumberText, UnsignedWidthsPadWithZerosUpToTheWidest)
{
    // The values run from a single digit to the largest, whose binary form already fills 64 places
    // and can take no padding.
    for (const quint64 value : {quint64(0), quint64(0x324), quint64(123456789), ~quint64(0)})
        for (const int radix : {16, 2, 10})
            for (qint64 width = -1; width <= NumberText::kMaxWidth + 6; ++width) {
                const QString digits = QString::number(value, radix).toUpper();
                // rightJustified leaves a text alone when the width is negative or smaller than
                // its length, which is how a minimum width should act. Widths above kMaxWidth are
                // cut to it before the comparison.
                const QString expected = digits.rightJustified(qMin(width, NumberText::kMaxWidth), u'0');
                EXPECT_EQ(NumberText::formatUnsigned(value, radix, width), expected)
                    << value << " " << radix << " " << width;
            }
}

// Every hex digit at every place of numbers up to eight digits and just past them, at widths
// around eight, against Qt.
TEST(NumberText, HexWritesOfEveryDigitAtEveryPlaceMatchQt)
{
    for (int place = 0; place <= 8; ++place)
        for (quint64 digit = 0; digit < 16; ++digit)
            for (const quint64 rest : {quint64(0), quint64(0x5), quint64(0xA0B1C2D3)}) {
                // The digit is shifted to its place and the mask keeps the part of rest that lies
                // below it. For place 2, digit B and rest A0B1C2D3 the mask is FF, giving BD3. A
                // zero digit makes a shorter number, and place 8 goes one digit past the first
                // eight.
                const quint64 value = (digit << (4 * place)) | (rest & ((quint64(1) << (4 * place)) - 1));
                // The widths sit around eight digits, with 70 added as one beyond kMaxWidth.
                for (const qint64 width : {-1, 0, 1, 3, 7, 8, 9, 12, 70}) {
                    const QString expected = QString::number(value, 16).toUpper().rightJustified(
                        qMin(width, NumberText::kMaxWidth), u'0');
                    EXPECT_EQ(NumberText::formatUnsigned(value, 16, width), expected)
                        << value << " " << width;
                }
            }
}

// Texts of every length up to past the longest that cannot overflow, with a character that is no
// digit of the radix at each place, read against Qt's reading of the same digits.
TEST(NumberText, UnsignedReadsMatchQt)
{
    // Qt alone is not a strict enough reference: toULongLong skips surrounding spaces and takes a
    // 0x prefix in radix 16, while parseUnsigned accepts digits only.
    const auto isDigitOf = [](QChar c, int radix) {
        const char16_t u = c.unicode();
        // A character that is neither a digit nor a letter gets 99, which is above any radix used
        // here.
        const int value = u >= '0' && u <= '9'   ? u - '0'
                          : u >= 'a' && u <= 'z' ? u - 'a' + 10
                          : u >= 'A' && u <= 'Z' ? u - 'A' + 10
                                                 : 99;
        return value < radix;
    };
    // Radix 16 uses all 22 characters, so both letter cases occur. The others use the first
    // characters up to their radix, which are exactly their digits.
    const QString digits = QStringLiteral("0123456789abcdefABCDEF");
    for (const int radix : {2, 8, 10, 16})
        for (qsizetype length = 1; length <= 66; ++length)
            for (const QChar odd : {QChar(u'0'), QChar(u'1'), QChar(u'9'), QChar(u'g'), QChar(u'-'),
                                    QChar(u' '), QChar(u'\u0663'), QChar(u'x')})
                for (qsizetype at : {qsizetype(0), length / 2, length - 1}) {
                    QString text;
                    // Small digits mostly, so most texts fit 64 bits; every digit of the radix comes.
                    const qsizetype used = radix == 16 ? digits.size() : radix;
                    // Every fifth character steps through the digits and the rest alternate
                    // between 1 and 0. In radix 10, eleven characters give 01010101012, where the
                    // final 2 is the third digit taken from the list.
                    for (qsizetype k = 0; k < length; ++k)
                        text.append(k % 5 == 0 ? digits[(k / 5) % used] : QChar(char16_t(u'0' + k % 2)));
                    // One character is then replaced at the start, the middle or the end. Some
                    // replacements are digits in each radix, 9 only in the larger two and others
                    // in none, so the same loop makes readable and unreadable texts.
                    text[at] = odd;
                    bool ok = false;
                    const quint64 expected = text.toULongLong(&ok, radix);
                    // A text counts as readable only if Qt reads it and each character is a digit
                    // of the radix. Overflow is left to Qt to detect.
                    ok = ok &&
                         std::all_of(text.begin(), text.end(), [&](QChar c) { return isDigitOf(c, radix); });
                    const std::string what = text.toStdString() + " in " + std::to_string(radix);
                    if (ok) {
                        EXPECT_EQ(NumberText::parseUnsigned(text, radix), expected) << what;
                        continue;
                    }
                    try {
                        NumberText::parseUnsigned(text, radix);
                        ADD_FAILURE() << what << " was read";
                    } catch (const InvalidArgumentException& e) {
                        // Only the start is compared, because the text may have failed for a wrong
                        // character or for its size, and the ending can differ between the two.
                        EXPECT_TRUE(e.message().startsWith("\"" + text + "\" is not an unsigned " +
                                                           NumberText::radixName(radix) + " number"))
                            << e.message().toStdString();
                    }
                }
    // The last text has twenty digits but a value of 1, so more than sixteen hex digits alone must
    // not count as overflow.
    for (const char* hex :
         {"ffffffffffffffff", "FFFFFFFFFFFFFFFF", "0123456789abcdef", "00000000000000000001"})
        EXPECT_EQ(NumberText::parseUnsigned(hex, 16), QString(hex).toULongLong(nullptr, 16)) << hex;
    const struct
    {
        const char* text;
        int radix;
        // Here the whole message is pinned. Empty text and overflow add a reason in brackets,
        // while a wrong digit adds none. The hex text with 17 digits is 2^64, the smallest value
        // that is too large.
        const char* message;
    } failures[] = {
        {"", 10, "\"\" is not an unsigned decimal number (empty text)"},
        {"12z", 10, "\"12z\" is not an unsigned decimal number"},
        {"10000000000000000", 16,
         "\"10000000000000000\" is not an unsigned hexadecimal number (more than 64 bits)"},
        {"18446744073709551616", 10,
         "\"18446744073709551616\" is not an unsigned decimal number (more than 64 bits)"},
        {"8", 8, "\"8\" is not an unsigned octal number"},
    };
    for (const auto& f : failures) {
        try {
            NumberText::parseUnsigned(f.text, f.radix);
            ADD_FAILURE() << f.text << " was read";
        } catch (const InvalidArgumentException& e) {
            EXPECT_EQ(e.message(), f.message);
        }
    }
}

// Hex texts of 8 to 16 digits, where the first and last eight overlap, with every digit and
// characters near the hex digits (or with a hex digit's low byte) at every place, against Qt.
TEST(NumberText, HexReadsOfEightToSixteenDigitsMatchQt)
{
    // Upper and lower case letters are mixed so that both occur in either half. A length of 12
    // makes the first and last eight characters share four, and a length of 16 makes them share
    // none.
    const QString base = QStringLiteral("9aF03bE17cD25fA4");
    // The punctuation and the letters G and g stand right next to the digit and letter ranges.
    // U+0130, U+0161, U+0146 and U+FF41 end in the bytes of 0, a, F and A, so a reader that drops
    // the high byte would take them for digits. The last one is half of a surrogate pair.
    const char16_t odd[] = {u'0',
                            u'9',
                            u'a',
                            u'f',
                            u'A',
                            u'F',
                            u'/',
                            u':',
                            u'@',
                            u'G',
                            u'`',
                            u'g',
                            u'\u0130',
                            u'\u0161',
                            u'\u0146',
                            u'\uFF41',
                            char16_t(0xD83D)};
    for (qsizetype length = 8; length <= 16; ++length)
        for (qsizetype at = 0; at < length; ++at)
            for (const char16_t c : odd) {
                QString text = base.left(length);
                text[at] = QChar(c);
                const bool hex =
                    (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
                const std::string what = text.toStdString();
                if (hex) {
                    EXPECT_EQ(NumberText::parseUnsigned(text, 16), text.toULongLong(nullptr, 16)) << what;
                    continue;
                }
                try {
                    NumberText::parseUnsigned(text, 16);
                    ADD_FAILURE() << what << " was read";
                } catch (const InvalidArgumentException& e) {
                    // Sixteen hex digits always fit 64 bits, so the one possible reason is a wrong
                    // character and the full message can be compared. The comparison is made on
                    // QString, which keeps a lone surrogate as it is.
                    EXPECT_EQ(e.message(), "\"" + text + "\" is not an unsigned hexadecimal number") << what;
                }
            }
}

TEST(NumberText, DoubleFormats)
{
    struct Case
    {
        double value;
        // A 0 is a place that is always written and a # one that is dropped when it is not needed:
        // 0.5 gives 0.50 with "0.00", and 3 gives just 3 with "#.##", without its point.
        QString format;
        // Text around the places is copied as it stands. For 1.005 both decimals round to zero and
        // drop out together with the point, leaving "Value: 1 units". With no place before the
        // point a zero is still written, so ".##" turns 0.25 into 0.25. In "v. #" a space follows
        // the point, so it stays literal text.
        QString text;
    } cases[] = {
        {3.14159, "#.##", "3.14"},
        {2.5, "#.##", "2.5"},
        {3.0, "#.##", "3"},
        {0.5, "0.00", "0.50"},
        {1234567.891, "#,###.##", "1,234,567.89"},
        {-2.26, "#.#", "-2.3"},
        {7.0, "000", "007"},
        {52.5, "", "52.5"},
        {1.005, "Value: #.## units", "Value: 1 units"},
        // A point just before the first digit place is the format's point, not literal text.
        {0.25, ".##", "0.25"},
        {0.5, ".00", "0.50"},
        {3.0, ".##", "3"},
        {2.75, "Rate .# s", "Rate 2.8 s"},
        {2.0, "v. #", "v. 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberText::formatDouble(c.value, c.format), c.text) << c.format.toStdString();
}
