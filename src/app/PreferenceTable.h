#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class MainWindowPreferencesState;

// One saved preference: its name (the property and the element of the preferences file), how the
// preferences window names it, its value type, the value of a new preferences object, and how it
// is read from and stored into the preferences object.
struct PreferenceField
{
    enum class Type { Integer, Boolean, Color, Text };

    QString name;
    QString caption;
    Type type = Type::Integer;
    // The value of a new object: qint64, bool, Color or QString as the type says.
    std::function<QVariant()> defaultValue;
    std::function<QVariant(const MainWindowPreferencesState&)> read;
    // Stores the value and tells no listener. Every value is stored as it comes: each user of a
    // preference keeps its own bounds.
    std::function<void(MainWindowPreferencesState&, const QVariant&)> write;
};

// The one table of the saved preferences, in file order. It drives the saved record, the defaults
// of a new object, the copy of all values and the preferences window.
namespace PreferenceTable {

using Values = QList<QVariant>;

const std::vector<PreferenceField>& fields();
// The row of that name (letter case counts); NilObjectException when there is none.
const PreferenceField& field(const QString& name);
qsizetype indexOf(const QString& name);

// Every value of the object, in table order.
Values valuesOf(const MainWindowPreferencesState& prefs);
// Stores every value (a list of another length raises OutOfBoundsException); tells no listener.
void apply(const Values& values, MainWindowPreferencesState& prefs);
void applyDefaults(MainWindowPreferencesState& prefs);

// Reads typed text as a whole number: optional blanks around, an optional sign and decimal
// digits, within 64 bits. Anything else gives no value.
std::optional<qint64> parseWholeNumber(const QString& text);

} // namespace PreferenceTable
