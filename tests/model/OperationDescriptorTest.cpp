/*
 * Checks the comma-separated text form of an operation record in both directions, the escaping
 * that lets its fields contain commas and backslashes, and the number reader behind the width. The
 * last field depends on the output base: it is the format for "f" or "F" and the width otherwise.
 * The remaining tests cover the prepared form, which holds the amount and the output side already
 * parsed and has to follow changes made directly to the record's fields.
 */
#include "model/OperationDescriptor.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

OperationDescriptor record(const QString& amount, const QString& in, const QString& out,
                           const QString& format, qint64 width)
{
    OperationDescriptor d;
    d.amount = amount;
    d.inputBase = in;
    d.outputBase = out;
    d.outputFormat = format;
    d.truncationSize = width;
    return d;
}

} // namespace

TEST(OperationDescriptor, WritesTheTextForm)
{
    // The output base decides which of format and width is written. With base d, format #.## and
    // width 8 the text ends in 8 and the format is dropped; with base F, format 0.0 and width 3 it
    // ends in 0.0 and the width is dropped.
    struct Case
    {
        OperationDescriptor d;
        QString text;
    } cases[] = {
        {record("", "", "", "", -1), ",,,-1"},
        {record("3", "d", "h", "", 8), "3,d,h,8"},
        {record("$x*2.5", "d", "f", "#.##", -1), "$x*2.5,d,f,#.##"},
        {record("7", "d", "d", "#.##", 8), "7,d,d,8"},
        {record("1", "d", "F", "0.0", 3), "1,d,F,0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.d.getAsString(), c.text) << c.text.toStdString();
}

TEST(OperationDescriptor, ReadsTheTextFormAsBefore)
{
    // The previous values the reading record holds, to see which fields a text leaves alone.
    const OperationDescriptor previous = record("pa", "pi", "po", "pf", 99);
    // The amount is the first field, the output base the last but one, and the fields between them
    // are joined as the input base: a,b,c,d,h,16 gives a, then b,c,d, then h and 16. With three
    // fields, as in 5,h,-1, the middle one serves as both bases. An unescaped comma therefore
    // shifts the split, so Max($x,2),d,d,-1 reads the amount as Max($x.
    struct Case
    {
        QString text;
        QString amount, in, out, format;
        qint64 width;
        bool fails;
    } cases[] = {
        {",,,-1", "", "", "", "pf", -1, false},
        {"1,d,f,#.##", "1", "d", "f", "#.##", 99, false},
        {"1,d,F,0.0", "1", "d", "F", "0.0", 99, false},
        {"a,b,c,d,h,16", "a", "b,c,d", "h", "pf", 16, false},
        {"5,h,-1", "5", "h", "h", "pf", -1, false},
        {"x,y", "x", "y", "x", "pf", 99, true},
        {"Max($x,2),d,d,-1", "Max($x", "2),d", "d", "pf", -1, false},
        {"1,d,f,#,###", "1", "d,f", "#", "pf", 99, true},
        {"42", "42", "pi", "po", "pf", 99, true},
        {"", "", "pi", "po", "pf", 99, true},
        {"a\\b,c\\d,e,7", "a\\b", "c\\d", "e", "pf", 7, false},
    };
    for (const auto& c : cases) {
        // Starts afresh from the previous values, so a field that a text does not set still shows
        // pa, pi, po, pf or 99. A failing text keeps what was read before the failure: x,y sets
        // the amount and both bases, then fails on y as the width.
        OperationDescriptor d = previous;
        if (c.fails)
            EXPECT_THROW(d.setFromString(c.text), RuntimeException) << c.text.toStdString();
        else
            EXPECT_NO_THROW(d.setFromString(c.text)) << c.text.toStdString();
        EXPECT_EQ(d.amount, c.amount) << c.text.toStdString();
        EXPECT_EQ(d.inputBase, c.in) << c.text.toStdString();
        EXPECT_EQ(d.outputBase, c.out) << c.text.toStdString();
        EXPECT_EQ(d.outputFormat, c.format) << c.text.toStdString();
        EXPECT_EQ(d.truncationSize, c.width) << c.text.toStdString();
    }
}

// A text with too few fields is out of bounds, while a last field that is empty, has trailing
// letters or exceeds qint64 is an invalid argument.
TEST(OperationDescriptor, FailuresHaveTheirKinds)
{
    OperationDescriptor d;
    EXPECT_THROW(d.setFromString("42"), OutOfBoundsException);
    EXPECT_THROW(d.setFromString("1,d,d,"), InvalidArgumentException);
    EXPECT_THROW(d.setFromString("1,d,d,12x"), InvalidArgumentException);
    EXPECT_THROW(d.setFromString("1,d,d,99999999999999999999"), InvalidArgumentException);
}

TEST(OperationDescriptor, EveryFieldRoundTripsCommasAndBackslashes)
{
    const QString awkward[] = {"",    ",",   "a,b",    "\\",        "\\\\",     "a\\",       "a\\,b",
                               "\\,", ",\\", "x\\\\,", "Max($x,2)", "#,###.00", "c:\\dir\\", "\\n,\\t"};
    for (const QString& a : awkward) {
        for (const QString& b : awkward) {
            for (const char* out : {"h", "f"}) {
                OperationDescriptor d = record(a, b, out, b + a, 12);
                // The plain base gets the awkward text in front, so it is escaped as well and can
                // never equal f. The other base must stay exactly f, or the format would not be
                // written.
                d.outputBase = out == QLatin1String("f") ? QString("f") : a + "h";
                OperationDescriptor back;
                back.setFromString(d.getAsString());
                EXPECT_EQ(back.amount, d.amount) << d.getAsString().toStdString();
                EXPECT_EQ(back.inputBase, d.inputBase) << d.getAsString().toStdString();
                EXPECT_EQ(back.outputBase, d.outputBase) << d.getAsString().toStdString();
                // The text carries either the format or the width, so the one left out cannot be
                // expected back.
                if (d.outputBase == QLatin1String("f"))
                    EXPECT_EQ(back.outputFormat, d.outputFormat) << d.getAsString().toStdString();
                else
                    EXPECT_EQ(back.truncationSize, d.truncationSize) << d.getAsString().toStdString();
            }
        }
    }
}

TEST(OperationDescriptor, EscapeRuleOnBackslashRuns)
{
    // The texts are C++ literals, so two backslashes in the source stand for one in the string.
    // Backslashes count as escapes in a run that ends at a comma or at the end of the text; a run
    // before a letter is kept whole, however long.
    struct Case
    {
        QString text;
        QStringList fields;
    } cases[] = {
        {"a\\,b,c", {"a,b", "c"}}, // odd run: literal comma
        {"a\\\\,b", {"a\\", "b"}}, // even run: separator after half the run
        {"a\\\\\\,b", {"a\\,b"}},  // three: one backslash, then a literal comma
        {"a\\\\", {"a\\"}},        // run at the end stands for half
        {"a\\b", {"a\\b"}},        // a backslash elsewhere is literal
        {"a\\\\b,c", {"a\\\\b", "c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OperationDescriptor::splitFields(c.text), c.fields) << c.text.toStdString();
    // The single backslash before the comma is doubled and one more is added for the comma, which
    // makes three; the one at the end is doubled, which makes two.
    EXPECT_EQ(OperationDescriptor::escapeField("a\\,b\\"), "a\\\\\\,b\\\\");
    EXPECT_EQ(OperationDescriptor::escapeField("a\\b"), "a\\b");
}

TEST(OperationDescriptor, WholeNumbersReadExactlyUpToTheLimits)
{
    // Signs and leading zeros are accepted, and the last two rows are the exact limits of qint64.
    // One past the upper limit must fail below rather than wrap, and so must spaces, exponents and
    // a sign without digits.
    struct Case
    {
        const char* text;
        qint64 value;
    } cases[] = {
        {"0", 0},
        {"-0", 0},
        {"+7", 7},
        {"007", 7},
        {"-42", -42},
        {"999999999999999999", 999999999999999999LL},
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OperationDescriptor::parseInt64(c.text), c.value) << c.text;
    for (const char* bad : {"", "-", "+", "9223372036854775808", "1 ", " 1", "1e3", "--1"})
        EXPECT_THROW(OperationDescriptor::parseInt64(bad), InvalidArgumentException) << bad;
}

TEST(OperationDescriptor, ThePreparedFormReadsTheTextsAsTheirReadersDo)
{
    // The expected values come from the readers themselves, not from a table. 18446744073709551615
    // is the largest quint64, so it has digits but no whole value; the number after it has
    // neither. With -3 it is the other way round: a whole value but no digits.
    const char* amounts[] = {"3",
                             "-3",
                             "+0",
                             "",
                             "3x",
                             "18446744073709551615",
                             "18446744073709551616",
                             "$n",
                             " 3",
                             "١",
                             "00",
                             "9223372036854775808"};
    for (const char* amount : amounts) {
        const QString text = QString::fromUtf8(amount);
        const auto form = OperationDescriptor::Prepared(record(text, "", "", "", -1));
        try {
            const qint64 whole = OperationDescriptor::parseInt64(text);
            EXPECT_EQ(form.amountWhole, whole) << amount;
        } catch (const InvalidArgumentException&) {
            EXPECT_FALSE(form.amountWhole) << amount;
        }
        // Plain digits as Qt reads them, without a sign or anything else around them.
        bool ok = false;
        const quint64 digits = text.toULongLong(&ok);
        const bool plain = ok && !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
                               return c >= '0' && c <= '9';
                           });
        EXPECT_EQ(form.amountDigits, plain ? std::optional<quint64>(digits) : std::nullopt) << amount;
    }
    const char* bases[] = {"Left",   "left", "LEFT",  "Right", "rIGHT",
                           "Center", "",     "Lefts", "Lef",   "ＬＥＦＴ"};
    for (const char* base : bases) {
        const QString text = QString::fromUtf8(base);
        const auto form = OperationDescriptor::Prepared(record("1", "", text, "", -1));
        // The whole word has to match, in any case: rIGHT is Right, while Lefts, Lef and the
        // full-width letters give no side.
        const auto side = text.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0
                              ? OperationDescriptor::Prepared::Left
                          : text.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0
                              ? OperationDescriptor::Prepared::Right
                              : OperationDescriptor::Prepared::NoSide;
        EXPECT_EQ(form.outputSide, side) << base;
    }
}

TEST(OperationDescriptor, ThePreparedFormFollowsEveryChangeOfItsFields)
{
    OperationDescriptor d = record("3", "", "Left", "", -1);
    // Takes the prepared form, checks it, and asks again with nothing changed in between, which
    // must return the same object.
    const auto expect = [&d](std::optional<qint64> whole, OperationDescriptor::Prepared::Side side,
                             const char* after) {
        const OperationDescriptor::Prepared& form = d.prepared();
        EXPECT_EQ(form.amountWhole, whole) << after;
        EXPECT_EQ(form.outputSide, side) << after;
        EXPECT_EQ(&d.prepared(), &form) << after;
    };
    using Side = OperationDescriptor::Prepared::Side;
    expect(3, Side::Left, "made");
    d.amount = "4";
    expect(4, Side::Left, "an assigned amount");
    // Writes a character inside the string without assigning the field, so the prepared form has
    // to be checked against the field's present text rather than rely on an assignment.
    d.amount[0] = QLatin1Char('5');
    expect(5, Side::Left, "a character changed in place");
    d.amount.append(QLatin1Char('0'));
    expect(50, Side::Left, "an appended character");
    d.amount.chop(1);
    expect(5, Side::Left, "a chopped character");
    // The 5 read before must not survive a text that is no number.
    d.amount = "x";
    expect(std::nullopt, Side::Left, "an amount that does not read");
    d.outputBase.replace(QLatin1String("Left"), QLatin1String("Right"));
    expect(std::nullopt, Side::Right, "a base replaced in place");
    // Replaces amount and bases together; the lower-case left still counts as the left side.
    d.setFromString("7,a,left,8");
    expect(7, Side::Left, "a text form read");
    d = record("8", "", "Center", "", -1);
    expect(8, Side::NoSide, "a record assigned");
    // A const copy must be able to give its prepared form too.
    const OperationDescriptor copy = d;
    EXPECT_EQ(copy.prepared().amountWhole, 8);
    EXPECT_EQ(copy.prepared().outputSide, Side::NoSide);
}
