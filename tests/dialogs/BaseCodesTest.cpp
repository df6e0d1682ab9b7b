#include "dialogs/BaseCodes.h"

#include <gtest/gtest.h>

TEST(BaseCodes, CodesShowAsTheirLabelInAnyCaseAndAnythingElseAsDecimalOrAsStored)
{
    struct Case
    {
        const char* code;
        bool withDouble;
        const char* label;
        const char* labelAsStored;
    };
    const Case cases[] = {
        {"d", false, "Decimal", "Decimal"}, {"D", false, "Decimal", "Decimal"},
        {"h", false, "Hex", "Hex"},         {"H", false, "Hex", "Hex"},
        {"b", false, "Binary", "Binary"},   {"B", true, "Binary", "Binary"},
        {"f", true, "Double", "Double"},    {"F", true, "Double", "Double"},
        {"f", false, "Decimal", "f"},       {"", false, "Decimal", ""},
        {"x", true, "Decimal", "x"},        {"hex", false, "Decimal", "hex"},
        {" h", false, "Decimal", " h"},
    };
    for (const Case& c : cases) {
        const QString code = QString::fromUtf8(c.code);
        EXPECT_EQ(BaseCodes::labelForCode(code, c.withDouble), QString::fromUtf8(c.label)) << c.code;
        EXPECT_EQ(BaseCodes::labelForCode(code, c.withDouble, BaseCodes::UnknownCode::AsStored),
                  QString::fromUtf8(c.labelAsStored))
            << c.code;
    }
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
}
