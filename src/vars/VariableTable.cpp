#include "vars/VariableTable.h"

#include "platform/Exceptions.h"
#include "platform/TextBuffersPrivate.h"

#include <algorithm>
#include <array>
#include <unordered_set>

namespace {

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

VariableNotFoundException notFound(const QString& name)
{
    return VariableNotFoundException(QStringLiteral("Variable ") + name +
                                     QStringLiteral(" not found in variable table."));
}

quint64 convert(const QString& digits, int radix, const QString& original)
{
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, radix);
    // toULongLong also takes a sign, blanks and a "0x" or "0b" prefix; the numeric arguments are
    // the digits of their radix alone.
    bool plain = !digits.isEmpty();
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        const int digit = u >= '0' && u <= '9'   ? u - '0'
                          : u >= 'a' && u <= 'z' ? u - 'a' + 10
                          : u >= 'A' && u <= 'Z' ? u - 'A' + 10
                                                 : radix;
        if (digit >= radix)
            plain = false;
    }
    if (!ok || !plain)
        throw InvalidArgumentException(QStringLiteral("Cannot read ") + original +
                                       QStringLiteral(" as an unsigned number"));
    return value;
}

// Names compare as the dictionary's keys do; the usual case, the very same text, costs nothing.
bool sameName(const QString& a, const QString& b)
{
    return a.size() == b.size() && (a.constData() == b.constData() || VariableDictionary::sameKey(a, b));
}

// The innermost ordered writer of this thread, of any table.
thread_local VariableTable::OrderedWriter* currentWriter = nullptr;
std::atomic<quint64> passCounter{0};

const QString kUndef = QStringLiteral("undef");

// Equal texts; one stored from the other shares its characters, which settles it here, inline.
inline bool sameText(const QString& a, const QString& b)
{
    if (a.constData() == b.constData())
        return a.size() == b.size();
    return a.size() == b.size() && a == b;
}

// Where this thread last found the variables it writes without an ordered writer: a "var" command
// writes the same few names line after line. Only hints; the dictionary checks each one.
struct WriteHint
{
    const VariableTable* table = nullptr;
    const QChar* name = nullptr;
    size_t index = 0;
};
thread_local std::array<WriteHint, 4> writeHints;
thread_local unsigned nextWriteHint = 0;

size_t& writeHintFor(const VariableTable* table, const QString& name)
{
    for (WriteHint& hint : writeHints)
        if (hint.table == table && hint.name == name.constData())
            return hint.index;
    WriteHint& hint = writeHints[nextWriteHint++ % writeHints.size()];
    hint = {table, name.constData(), size_t(-1)};
    return hint.index;
}

std::shared_ptr<VarDescriptor> describe(const QString& name, const QString& type, const QString& value,
                                        const QString& scope = kUndef)
{
    auto d = std::make_shared<VarDescriptor>();
    d->name = name;
    d->scope = scope;
    d->type = type;
    d->value = value;
    return d;
}

// Every occurrence of name in text, left to right and never overlapping, replaced by value; the
// name's letters match as the table's keys do. A value put in is not searched again.
QString replaceName(const QString& text, const QString& name, const QString& value)
{
    const qsizetype length = name.size();
    const char16_t first = VariableDictionary::fold(name[0].unicode());
    QString out;
    bool replaced = false;
    qsizetype copied = 0;
    for (qsizetype at = 0; at + length <= text.size();) {
        if (VariableDictionary::fold(text[at].unicode()) != first ||
            !VariableDictionary::sameKey(QStringView(text).mid(at, length), name)) {
            ++at;
            continue;
        }
        if (!replaced)
            out.reserve(text.size() + value.size());
        replaced = true;
        out += QStringView(text).mid(copied, at - copied);
        out += value;
        at += length;
        copied = at;
    }
    if (!replaced)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace

QString VariableTable::checkForVar(const QString& text) const
{
    if (!text.startsWith(QLatin1Char('$')))
        return text;
    if (const OrderedWriter* writer = writerOfThisThread())
        if (const OrderedWriter::Pending* pending = writer->find(text))
            return pending->value;
    return variables.read([&](const VariableDictionary::Unlocked& dict) {
        const auto d = dict.value(text);
        if (!d)
            throw notFound(text);
        return d->value;
    });
}

std::shared_ptr<VarTableState> VariableTable::generateStateRecord() const
{
    auto state = std::make_shared<VarTableState>();
    for (const std::shared_ptr<VarDescriptor>& d : variables.values())
        if (d && !same(d->type, kMapping))
            state->varList.append(d);
    return state;
}

quint64 VariableTable::getAsUInt64(const QString& text) const
{
    const QString number = variables.read([&](const VariableDictionary::Unlocked& dict) {
        QString current = text;
        QStringList chain;
        // A circle is a variable met again, as the table tells names apart; a set keeps a long
        // chain linear.
        std::unordered_set<const VarDescriptor*> seen;
        while (current.startsWith(QLatin1Char('$'))) {
            const auto d = dict.value(current);
            if (!d)
                throw notFound(current);
            if (!seen.insert(d.get()).second)
                throw InvalidArgumentException(QStringLiteral("Variables name each other in a circle: ") +
                                               chain.join(QStringLiteral(" -> ")) + QStringLiteral(" -> ") +
                                               current);
            chain.append(current);
            current = d->value;
        }
        return current;
    });
    const QString prefix = number.left(2).toLower();
    if (prefix == QLatin1String("&d"))
        return convert(number.mid(2), 10, number);
    if (prefix == QLatin1String("&b"))
        return convert(number.mid(2), 2, number);
    if (prefix == QLatin1String("&h"))
        return convert(number.mid(2), 16, number);
    if (prefix == QLatin1String("&o"))
        return convert(number.mid(2), 8, number);
    return convert(number, 10, number);
}

bool VariableTable::hasVar(const QString& name) const
{
    return variables.hasKey(name);
}

void VariableTable::populateFromStateRecord(const std::shared_ptr<VarTableState>& state)
{
    variables.update([&](VariableDictionary::Unlocked& dict) {
        dict.clear();
        if (!state)
            throw NilObjectException(
                QStringLiteral("VariableTable::populateFromStateRecord -- no state record"));
        for (const std::shared_ptr<VarDescriptor>& d : state->varList) {
            if (!d)
                throw NilObjectException(
                    QStringLiteral("VariableTable::populateFromStateRecord -- missing variable"));
            dict.setValue(d->name, d);
        }
    });
}

void VariableTable::removeVariable(const QString& name)
{
    variables.update([&](VariableDictionary::Unlocked& dict) {
        const auto d = dict.value(name);
        if (d && same(d->type, kMapping))
            dict.remove(name);
    });
}

void VariableTable::setUserVariable(const QString& name, const QString& value)
{
    if (!name.startsWith(QLatin1Char('$')))
        throw InvalidVariableName(QStringLiteral("Script given variable ") + name +
                                  QStringLiteral(" missing preceeding $"));
    variables.update([&](VariableDictionary::Unlocked& dict) {
        const auto existing = dict.value(name);
        if (!existing) {
            dict.setValue(name, describe(name, kScript, value));
            return;
        }
        if (!same(existing->type, kUser) && !same(existing->type, kScript))
            throw IllegalVariableAccess(QStringLiteral(
                "Script attempted to set regex action defined variable value.  Scripts can only "
                "change user specified or script created variables"));
        dict.setValue(name, describe(existing->name, existing->type, value, existing->scope));
    });
}

bool VariableTable::mayReplace(VariableDictionary::Entry& entry, quint64 stamp)
{
    if (stamp != 0 && stamp < entry.stamp)
        return false;
    entry.stamp = stamp;
    return true;
}

void VariableTable::setVariable(const std::shared_ptr<VarDescriptor>& descriptor)
{
    if (!descriptor)
        throw NilObjectException(QStringLiteral("VariableTable::setVariable -- no descriptor"));
    variables.setValue(descriptor->name, descriptor);
}

void VariableTable::setMappingValue(const QString& name, QStringView value)
{
    if (OrderedWriter* writer = writerOfThisThread()) {
        for (OrderedWriter::Pending& pending : writer->mPending)
            if (sameName(pending.name, name)) {
                if (writer->mStamp >= pending.stamp) {
                    // Written once per line: the held text keeps its room unless a reader shares it.
                    TextBuffers::assign(pending.value, value);
                    pending.stamp = writer->mStamp;
                }
                return;
            }
        writer->mPending.push_back({name, value.toString(), writer->mStamp});
        return;
    }
    storeMappingValue(name, value, 0);
}

void VariableTable::storeMappingValue(const QString& name, QStringView value, quint64 stamp)
{
    size_t& hint = writeHintFor(this, name);
    variables.update([&](VariableDictionary::Unlocked& dict) {
        VariableDictionary::Entry* entry = dict.find(name, hint);
        if (entry && !mayReplace(*entry, stamp))
            return;
        // A "mapping" variable that nobody but the table holds is written in place.
        if (entry && entry->value && entry->value.use_count() == 1 && sameText(entry->value->name, name) &&
            sameText(entry->value->type, kMapping) && sameText(entry->value->scope, kUndef)) {
            TextBuffers::assign(entry->value->value, value);
            return;
        }
        auto d = describe(name, kMapping, value.toString());
        if (entry)
            entry->value = std::move(d);
        else
            dict.setValue(name, std::move(d)).stamp = stamp;
    });
}

QString VariableTable::substituteVariables(const QString& text,
                                           const std::function<void(const QString&)>& afterEach) const
{
    // The variables as they are at this moment, taken once.
    const QList<std::shared_ptr<VarDescriptor>> listed = variables.values();
    QString working = text;
    for (const auto& d : listed) {
        if (d && !d->name.isEmpty())
            working = replaceName(working, d->name, d->value);
        if (afterEach)
            afterEach(working);
    }
    return working;
}

QList<VarDescriptor> VariableTable::snapshot() const
{
    QList<VarDescriptor> out;
    variables.read([&](const VariableDictionary::Unlocked& dict) {
        for (const auto& entry : dict.entries())
            if (entry.value)
                out.append(*entry.value);
    });
    return out;
}

void VariableTable::applyUserRow(const QString& name, const QString& value, const QString& type)
{
    variables.update([&](VariableDictionary::Unlocked& dict) {
        if (VariableDictionary::Entry* entry = dict.find(name); entry && entry->value) {
            const auto& old = entry->value;
            entry->value = describe(old->name, old->type, value, old->scope);
            return;
        }
        dict.setValue(name, describe(name, type, value));
    });
}

bool VariableTable::deleteVariable(const QString& name)
{
    return variables.remove(name);
}

void VariableTable::copyFrom(const VariableTable& other)
{
    if (&other == this)
        return;
    const QList<std::shared_ptr<VarDescriptor>> values = other.variables.values();
    variables.update([&](VariableDictionary::Unlocked& dict) {
        dict.clear();
        for (const auto& d : values)
            if (d)
                dict.setValue(d->name, d);
    });
}

quint64 VariableTable::beginOrderedPass()
{
    return passCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

VariableTable::OrderedWriter* VariableTable::writerOfThisThread() const
{
    for (OrderedWriter* writer = currentWriter; writer; writer = writer->mOuter)
        if (&writer->mTable == this)
            return writer;
    return nullptr;
}

VariableTable::OrderedWriter::OrderedWriter(VariableTable& table, quint64 pass)
    : mTable(table), mPass(pass), mOuter(currentWriter)
{
    setLine(0);
    currentWriter = this;
}

VariableTable::OrderedWriter::~OrderedWriter()
{
    currentWriter = mOuter;
    try {
        publish();
    } catch (...) {
        // Only memory can fail here; the values written before stay.
    }
}

const VariableTable::OrderedWriter::Pending* VariableTable::OrderedWriter::find(const QString& name) const
{
    for (const Pending& pending : mPending)
        if (sameName(pending.name, name))
            return &pending;
    return nullptr;
}

void VariableTable::OrderedWriter::publish()
{
    std::vector<Pending> pending;
    pending.swap(mPending);
    for (const Pending& write : pending)
        mTable.storeMappingValue(write.name, write.value, write.stamp);
}
