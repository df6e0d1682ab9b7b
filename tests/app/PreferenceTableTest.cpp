/*
 * Checks the table that describes each preference as a row with a name, a type, a default and a
 * way to read and write it. Values travel between objects as a list in row order: valuesOf takes
 * them out of one object and apply puts them into another, so position alone links a value to its
 * preference. The last test covers the strict parser for typed whole numbers, which is separate
 * from the reading of the preferences file.
 */
#include "app/PreferenceTable.h"
#include "app/MainWindowPreferencesState.h"
#include "platform/Color.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

// A value of the row's type that differs from its default and that the row accepts.
QVariant otherValue(const PreferenceField& field, int salt)
{
    // With the row index as salt, numbers, colours and texts also tend to differ from row to row,
    // so a value that lands in the wrong row shows up. Booleans have just one other value and
    // ignore the salt. Example: default 20000 and salt 8 give 20000 - 1 - 8 = 19991.
    switch (field.type) {
    case PreferenceField::Type::Integer:
        return QVariant::fromValue(field.defaultValue().value<qint64>() - 1 - salt);
    case PreferenceField::Type::Boolean:
        return QVariant::fromValue(!field.defaultValue().toBool());
    case PreferenceField::Type::Color:
        return QVariant::fromValue(Color(std::uint8_t(salt), 0x11, 0x22, std::uint8_t(salt + 1)));
    case PreferenceField::Type::Text:
        return QVariant::fromValue(QStringLiteral("Font %1").arg(salt));
    }
    return {};
}

} // namespace

TEST(PreferenceTable, ANewObjectHoldsEveryDefaultOfTheTable)
{
    MainWindowPreferencesState prefs;
    const auto& table = PreferenceTable::fields();
    const PreferenceTable::Values values = PreferenceTable::valuesOf(prefs);
    // The loop below indexes values by table row, so a size mismatch has to stop the test here.
    ASSERT_EQ(values.size(), qsizetype(table.size()));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(values[qsizetype(i)], table[i].defaultValue()) << table[i].name.toStdString();
    }
    EXPECT_EQ(prefs.getBufferSize(), 20000);
    EXPECT_EQ(prefs.getEndThreshold(), 3000);
    EXPECT_EQ(prefs.getLinuxTreeFontMult(), 1);
    EXPECT_TRUE(prefs.getLinuxTreeLinesEnable());
    EXPECT_FALSE(prefs.getShowRegexStats());
    EXPECT_EQ(prefs.regexTreeGoodResultColorDark, Color(0xAA, 0xFF, 0x00));
}

TEST(PreferenceTable, CopyingValuesCarriesEveryFieldAndNotifiesNoOne)
{
    struct Counter : preferenceChangeListener
    {
        int calls = 0;
        void processChange() override { ++calls; }
    };
    MainWindowPreferencesState source;
    const auto& table = PreferenceTable::fields();
    for (size_t i = 0; i < table.size(); ++i)
        table[i].write(source, otherValue(table[i], int(i)));
    MainWindowPreferencesState target;
    Counter counter;
    target.addListener(&counter);
    PreferenceTable::apply(PreferenceTable::valuesOf(source), target);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].read(target), otherValue(table[i], int(i))) << table[i].name.toStdString();
        // The target began with the defaults, so a row that apply skipped would still hold its
        // default.
        EXPECT_NE(table[i].read(target), table[i].defaultValue()) << table[i].name.toStdString();
    }
    EXPECT_EQ(counter.calls, 0);
    target.delListener(&counter);

    PreferenceTable::Values shortList = PreferenceTable::valuesOf(source);
    // The list must have one value for each row; one too few is refused with an exception.
    shortList.removeLast();
    EXPECT_THROW(PreferenceTable::apply(shortList, target), OutOfBoundsException);
}

TEST(PreferenceTable, ARowIsFoundByItsExactName)
{
    // Lookup is case-sensitive. For an unknown name indexOf answers -1, while field throws, since
    // it has no row to return.
    EXPECT_EQ(PreferenceTable::indexOf(QStringLiteral("linuxTreeFontMult")), 0);
    EXPECT_EQ(PreferenceTable::field(QStringLiteral("mBufferSize")).name, QStringLiteral("mBufferSize"));
    EXPECT_EQ(PreferenceTable::indexOf(QStringLiteral("mbuffersize")), -1);
    EXPECT_THROW(PreferenceTable::field(QStringLiteral("mbuffersize")), NilObjectException);
}

TEST(PreferenceTable, TypedWholeNumbers)
{
    struct Case
    {
        const char* text;
        std::optional<qint64> value;
    };
    // Blanks around the number, a single sign and leading zeros are accepted; the digits must be
    // ASCII decimal and the result must fit qint64. The smallest value comes from numeric_limits
    // because C++ reads -9223372036854775808 as a minus applied to a literal that is already too
    // large.
    const Case cases[] = {
        {"20000", 20000},
        {"0", 0},
        {"-1", -1},
        {"+7", 7},
        {"  42 ", 42},
        {"007", 7},
        {"9223372036854775807", 9223372036854775807LL},
        {"-9223372036854775808", std::numeric_limits<qint64>::min()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"1 000", std::nullopt},
        {"1,000", std::nullopt},
        {"--1", std::nullopt},
        {"+", std::nullopt},
        {"0x10", std::nullopt},
        {"\xd9\xa3", std::nullopt}, // an Arabic-Indic three
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreferenceTable::parseWholeNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}
