/*
 * Builds the table of preferences and the bulk operations that run over it. Small builder
 * functions each fill one PreferenceField: name, caption and type, then a default, then a read and
 * write pair bound to a getter and setter or straight to a data member. makeFields lists the rows,
 * fields() keeps them, and the functions after it work on that list. A row's position links it to
 * its entry in Values, so valuesOf and apply rely on the same order.
 */
#include "app/PreferenceTable.h"

#include "app/FontUtils.h"
#include "app/MainWindowPreferencesState.h"
#include "platform/Color.h"
#include "platform/Exceptions.h"

namespace {

using P = MainWindowPreferencesState;
using Field = PreferenceField;

// Leaves defaultValue, read and write empty; calling an empty std::function throws, so a builder
// must set all three before the row is used.
Field named(const char* name, const char* caption, Field::Type type)
{
    Field f;
    f.name = QString::fromLatin1(name);
    f.caption = QString::fromLatin1(caption);
    f.type = type;
    return f;
}

// Wraps the value in a QVariant of exactly T, so T must be the type that the row's Type stands for
// and that write takes out again.
template <typename T> void defaultTo(Field& f, T fallback)
{
    f.defaultValue = [fallback] { return QVariant::fromValue(fallback); };
}

// Routes both directions through the object's own getter and setter, so whatever these do applies
// to the table as well. A value that cannot be converted to T reaches the setter as a default T,
// such as 0 for the text "abc" in an Integer row.
template <typename T> void bindAccessors(Field& f, T (P::*getter)() const, void (P::*setter)(T))
{
    f.read = [getter](const P& prefs) { return QVariant::fromValue((prefs.*getter)()); };
    f.write = [setter](P& prefs, const QVariant& value) { (prefs.*setter)(value.value<T>()); };
}

// Reads and writes the data member itself, so no setter runs.
template <typename T> void bindMember(Field& f, T P::*member)
{
    f.read = [member](const P& prefs) { return QVariant::fromValue(prefs.*member); };
    f.write = [member](P& prefs, const QVariant& value) { prefs.*member = value.value<T>(); };
}

// The qint64 parameter widens smaller constants before they are wrapped, so the default has the
// same QVariant type as what read returns.
Field integer(const char* name, const char* caption, qint64 fallback)
{
    Field f = named(name, caption, Field::Type::Integer);
    defaultTo(f, fallback);
    return f;
}

Field wholeNumber(const char* name, const char* caption, qint64 fallback, qint64 (P::*getter)() const,
                  void (P::*setter)(qint64))
{
    Field f = integer(name, caption, fallback);
    bindAccessors(f, getter, setter);
    return f;
}

Field wholeNumberMember(const char* name, const char* caption, qint64 fallback, qint64 P::*member)
{
    Field f = integer(name, caption, fallback);
    bindMember(f, member);
    return f;
}

Field boolean(const char* name, const char* caption, bool fallback, bool (P::*getter)() const,
              void (P::*setter)(bool))
{
    Field f = named(name, caption, Field::Type::Boolean);
    defaultTo(f, fallback);
    bindAccessors(f, getter, setter);
    return f;
}

Field colour(const char* name, const char* caption, Color fallback, Color P::*member)
{
    Field f = named(name, caption, Field::Type::Color);
    defaultTo(f, fallback);
    bindMember(f, member);
    return f;
}

// Takes a function instead of a value: the fallback runs each time the default is asked for, not
// while the table is built, so the font look-up waits until then.
Field text(const char* name, const char* caption, std::function<QString()> fallback, QString P::*member)
{
    Field f = named(name, caption, Field::Type::Text);
    f.defaultValue = [fallback] { return QVariant::fromValue(fallback()); };
    bindMember(f, member);
    return f;
}

constexpr Color kBlack{0x00, 0x00, 0x00};
constexpr Color kWhite{0xFF, 0xFF, 0xFF};

// The order here is the order of the saved record and of Values. Names must be unique, since
// indexOf stops at the first match; captions need not be, as the two "Ellipsis" rows show.
std::vector<Field> makeFields()
{
    // Both appearances get readable log-view colours from the start, so switching the system
    // appearance before the preferences were ever saved never shows black text on black.
    return {
        wholeNumber("linuxTreeFontMult", "Tree Font Multiplier", P::kDefaultLinuxTreeFontMult,
                    &P::getLinuxTreeFontMult, &P::setLinuxTreeFontMult),
        boolean("linuxTreeLinesEnable", "Enable Tree Lines", P::kDefaultLinuxTreeLinesEnable,
                &P::getLinuxTreeLinesEnable, &P::setLinuxTreeLinesEnable),
        colour("logViewFontDMBColor", "Dark Mode Background", kBlack, &P::logViewFontDMBColor),
        colour("logViewFontDMFColor", "Dark Mode Foreground", kWhite, &P::logViewFontDMFColor),
        colour("logViewFontLMBColor", "Light Mode Background", kWhite, &P::logViewFontLMBColor),
        colour("logViewFontLMFColor", "Light Mode Foreground", kBlack, &P::logViewFontLMFColor),
        text(
            "logViewFontName", "Font", [] { return FontUtils::getFixedSizeFont(); }, &P::logViewFontName),
        wholeNumberMember("logViewFontSize", "Size", 0, &P::logViewFontSize),
        wholeNumber("mBufferSize", "Buffer Size", P::kDefaultBufferSize, &P::getBufferSize,
                    &P::setBufferSize),
        wholeNumber("mEndThreshold", "End Threshold", P::kDefaultEndThreshold, &P::getEndThreshold,
                    &P::setEndThreshold),
        wholeNumber("mLogViewEllipsis", "Ellipsis", P::kDefaultLogViewEllipsis, &P::getLogViewEllipsis,
                    &P::setLogViewEllipsis),
        wholeNumber("mRegexEllipsis", "Ellipsis", P::kDefaultRegexEllipsis, &P::getRegexEllipsis,
                    &P::setRegexEllipsis),
        // Stored without the notification of setShowRegexStats: listeners hear of a saved change.
        boolean("regexStatsEnabled", "Show Stats", false, &P::getShowRegexStats, &P::setRegexStatsEnabled),
        colour("regexTreeErrorColor", "Light Mode Error Result", P::kDefaultRegexTreeErrorColor,
               &P::regexTreeErrorColor),
        colour("regexTreeErrorColorDark", "Dark Mode Error Result", P::kDefaultRegexTreeErrorColorDark,
               &P::regexTreeErrorColorDark),
        colour("regexTreeGoodResultColor", "Light Mode Good Result", P::kDefaultRegexTreeGoodResultColor,
               &P::regexTreeGoodResultColor),
        colour("regexTreeGoodResultColorDark", "Dark Mode Good Result",
               P::kDefaultRegexTreeGoodResultColorDark, &P::regexTreeGoodResultColorDark),
        colour("regexTreeNoResultColor", "Light Mode No Result", P::kDefaultRegexTreeNoResultColor,
               &P::regexTreeNoResultColor),
        colour("regexTreeNoResultColorDark", "Dark Mode No Result", P::kDefaultRegexTreeNoResultColorDark,
               &P::regexTreeNoResultColorDark),
    };
}

} // namespace

namespace PreferenceTable {

// Built on the first call and const from then on, so references to the table and its rows stay
// valid while the program runs.
const std::vector<PreferenceField>& fields()
{
    static const std::vector<PreferenceField> table = makeFields();
    return table;
}

qsizetype indexOf(const QString& name)
{
    const auto& table = fields();
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i].name == name)
            return qsizetype(i);
    }
    return -1;
}

const PreferenceField& field(const QString& name)
{
    const qsizetype index = indexOf(name);
    if (index < 0)
        throw NilObjectException(QStringLiteral("There is no preference named ") + name);
    return fields()[size_t(index)];
}

Values valuesOf(const MainWindowPreferencesState& prefs)
{
    Values values;
    values.reserve(qsizetype(fields().size()));
    for (const PreferenceField& f : fields())
        values.append(f.read(prefs));
    return values;
}

void apply(const Values& values, MainWindowPreferencesState& prefs)
{
    const auto& table = fields();
    // Checked before the first write, so a list of the wrong length leaves prefs untouched.
    if (values.size() != qsizetype(table.size()))
        throw OutOfBoundsException(
            QStringLiteral("%1 preference values for %2 preferences").arg(values.size()).arg(table.size()));
    for (size_t i = 0; i < table.size(); ++i)
        table[i].write(prefs, values[qsizetype(i)]);
}

void applyDefaults(MainWindowPreferencesState& prefs)
{
    for (const PreferenceField& f : fields())
        f.write(prefs, f.defaultValue());
}

// Checks the shape by hand, then leaves the arithmetic to toLongLong: " -12 " is trimmed to "-12",
// its digits start at index 1, and the result is -12. "1,000", "1 2" and "+-5" fail in the digit
// loop.
std::optional<qint64> parseWholeNumber(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype digitsFrom = 0;
    if (trimmed.front() == QLatin1Char('+') || trimmed.front() == QLatin1Char('-'))
        digitsFrom = 1;
    // A sign alone, such as "+", has size 1 and digitsFrom 1; the digit loop would not run for it
    // and so could not refuse it.
    if (digitsFrom == trimmed.size())
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < trimmed.size(); ++i) {
        // Only the ASCII digits: toLongLong would take other scripts' digits too.
        const char16_t c = trimmed.at(i).unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // After the loop only the range can fail: 9223372036854775807 is accepted, 9223372036854775808
    // sets ok to false.
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace PreferenceTable
