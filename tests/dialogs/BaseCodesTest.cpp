#include "dialogs/BaseCodes.h"

#include <gtest/gtest.h>

TEST(BaseCodes, CodesShowAsTheirLabelInAnyCaseAndAnythingElseAsDecimal)
{
    struct Case
    {
        const char* code;
        bool withDouble;
        const char* label;
    };
    const Case cases[] = {
        {"d", false, "Decimal"},  {"D", false, "Decimal"}, {"h", false, "Hex"},    {"H", false, "Hex"},
        {"b", false, "Binary"},   {"B", true, "Binary"},   {"f", true, "Double"},  {"F", true, "Double"},
        {"f", false, "Decimal"},  {"", false, "Decimal"},  {"x", true, "Decimal"}, {"hex", false, "Decimal"},
        {" h", false, "Decimal"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BaseCodes::labelForCode(QString::fromUtf8(c.code), c.withDouble),
                  QString::fromUtf8(c.label))
            << c.code;
}

TEST(BaseCodes, WholeLabelsInAnyCaseGiveTheirCodeAndAnythingElseDecimal)
{
    struct Case
    {
        const char* label;
        bool withDouble;
        const char* code;
    };
    const Case cases[] = {
        {"Decimal", false, "d"}, {"hex", false, "h"},   {"HEX", false, "h"},         {"Binary", false, "b"},
        {"bInArY", true, "b"},   {"Double", true, "f"}, {"double", true, "f"},       {"Double", false, "d"},
        {"", false, "d"},        {"h", false, "d"},     {"Hexadecimal", false, "d"}, {" Hex", false, "d"},
        {"Hex ", false, "d"},    {"16", false, "d"},    {"Octal", true, "d"},        {"   ", false, "d"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BaseCodes::codeForLabel(QString::fromUtf8(c.label), c.withDouble),
                  QString::fromUtf8(c.code))
            << '"' << c.label << '"';
    EXPECT_EQ(BaseCodes::labels(false), (QStringList{"Decimal", "Hex", "Binary"}));
    EXPECT_EQ(BaseCodes::labels(true), (QStringList{"Decimal", "Hex", "Binary", "Double"}));
}

TEST(BaseCodes, WidthsFrom1To64AreKeptAndEverythingElseIsTheDefault)
{
    struct Case
    {
        const char* text;
        qint64 width;
    };
    const Case cases[] = {
        {"1", 1},    {"64", 64},    {"8", 8},    {" 16 ", 16},
        {"+8", 8},   {"08", 8},     {"0", -1},   {"65", -1},
        {"-1", -1},  {"-5", -1},    {"100", -1}, {"", -1},
        {"abc", -1}, {"12abc", -1}, {"1.5", -1}, {"99999999999999999999", -1},
        {"   ", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BaseCodes::widthFromText(QString::fromUtf8(c.text)), c.width) << '"' << c.text << '"';

    struct Shown
    {
        qint64 width;
        const char* text;
    };
    const Shown shown[] = {{1, "1"}, {64, "64"}, {-1, "-1"}, {0, "-1"}, {65, "-1"}, {100, "-1"}, {-7, "-1"}};
    for (const Shown& s : shown)
        EXPECT_EQ(BaseCodes::textForWidth(s.width), QString::fromUtf8(s.text)) << s.width;
}
