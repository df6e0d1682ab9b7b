/*
 * Loads and saves the preferences object as XML through a PreferencesRecord, a list of values
 * whose properties are registered from the preference table. Loading fills the record with the
 * current values, lets the serializer overwrite them from the file and applies the result; saving
 * copies the values out and writes them. Both register the record's properties before they use the
 * serializer.
 */
#include "app/MainWindowPreferencesState.h"

#include "app/PreferenceTable.h"
#include "platform/MsgReport.h"
#include "platform/Reflection.h"
#include "xmlser/XmlSerializer.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace {

using PreferenceTable::Values;

// The saved form of the preferences: one property per row of the preference table, in its order.
// Reading starts from the current values, and what the reader set before a failure is kept.
class PreferencesRecord : public Reflection::Reflectable
{
public:
    Values values;

    // QList::value gives an invalid QVariant past the end, which the getter in addProperty turns
    // into a default V instead of reading out of range.
    QVariant at(qsizetype index) const { return values.value(index); }
    // Storing at index 3 in a list of one resizes it to four and leaves rows 1 and 2 as invalid
    // QVariants.
    void put(qsizetype index, QVariant value)
    {
        if (index >= values.size())
            values.resize(index + 1);
        values[index] = std::move(value);
    }
};

template <class V>
void addProperty(Reflection::ClassBuilder<PreferencesRecord>& builder, const QString& name, qsizetype index)
{
    using R = PreferencesRecord;
    builder.property<V>(
        name, [index](const R& record) { return record.at(index).value<V>(); },
        [index](R& record, V value) { record.put(index, QVariant::fromValue(std::move(value))); });
}

void registerPreferencesRecord()
{
    // The static's initializer runs once per process, so later loads and saves do not register the
    // class again.
    static const auto registered = [] {
        Reflection::ClassBuilder<PreferencesRecord> builder(QStringLiteral("MainWindowPreferencesState"));
        const auto& table = PreferenceTable::fields();
        for (size_t i = 0; i < table.size(); ++i) {
            const PreferenceField& f = table[i];
            // A new Type needs a case here, or its rows are neither saved nor loaded.
            switch (f.type) {
            case PreferenceField::Type::Integer:
                addProperty<qint64>(builder, f.name, qsizetype(i));
                break;
            case PreferenceField::Type::Boolean:
                addProperty<bool>(builder, f.name, qsizetype(i));
                break;
            case PreferenceField::Type::Color:
                addProperty<Color>(builder, f.name, qsizetype(i));
                break;
            case PreferenceField::Type::Text:
                addProperty<QString>(builder, f.name, qsizetype(i));
                break;
            }
        }
        return builder.commit();
    }();
    Q_UNUSED(registered);
}

std::function<void(const QString&)>& loadErrorReporter()
{
    static std::function<void(const QString&)> reporter;
    return reporter;
}

void reportLoadError(const QString& message)
{
    if (loadErrorReporter())
        loadErrorReporter()(message);
    else
        MsgReport::note(QStringLiteral("MainWindowPreferencesState"), QStringLiteral("loadPrefs"), message);
}

} // namespace

// Setting an empty function brings back the MsgReport note, since reportLoadError tests for one.
void MainWindowPreferencesState::setLoadErrorReporter(std::function<void(const QString&)> reporter)
{
    loadErrorReporter() = std::move(reporter);
}

void MainWindowPreferencesState::loadPrefs()
{
    const Location location = preferencesLocation();
    // Having no saved file yet is not an error: the object keeps its current values and nothing is
    // reported.
    if (!QFileInfo(location.makerFolder).isDir() || !QFileInfo(location.productFolder).isDir() ||
        !QFileInfo::exists(location.file))
        return;
    registerPreferencesRecord();
    PreferencesRecord record;
    record.values = PreferenceTable::valuesOf(*this);
    std::optional<QString> failure;
    try {
        const auto document = XmlSerialization::XmlDocument::loadFile(location.file);
        XmlSerialization::XmlSerializer serializer;
        serializer.DeSerialize(&record, kRootElementName, document.get());
    } catch (const RuntimeException& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Done after a failure too, and before the report, so the reporter runs when the values that
    // could be read are already in place.
    PreferenceTable::apply(record.values, *this);
    if (failure)
        reportLoadError(kLoadErrorPrefix + *failure);
}

// Listeners are told only after the file is written; when writePrefs throws, triggerChange is not
// reached.
void MainWindowPreferencesState::savePrefs()
{
    writePrefs();
    triggerChange();
}

void MainWindowPreferencesState::writePrefs()
{
    const Location location = preferencesLocation();
    registerPreferencesRecord();
    PreferencesRecord record;
    record.values = PreferenceTable::valuesOf(*this);
    // mkpath also creates missing parent folders and succeeds when the folder already exists, so a
    // first save needs no preparation.
    if (!QDir().mkpath(location.productFolder))
        throw IOException(QStringLiteral("Cannot create the preferences folder ") + location.productFolder);
    XmlSerialization::XmlSerializer serializer;
    serializer.Serialize(&record, kRootElementName)->saveFile(location.file);
}
