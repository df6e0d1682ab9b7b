#include "vars/VariableTable.h"

#include "platform/Exceptions.h"

namespace {
const QString kUser = QStringLiteral("user");
const QString kScript = QStringLiteral("script");
const QString kMapping = QStringLiteral("mapping");

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

VariableNotFoundException notFound(const QString& name)
{
    return VariableNotFoundException(QStringLiteral("Variable ") + name +
                                     QStringLiteral(" not found in variable table."));
}

// Variables whose values name each other are followed this far, so a cycle ends in an error.
constexpr int kMaxIndirection = 64;

quint64 convert(const QString& digits, int radix, const QString& original)
{
    bool ok = false;
    const quint64 value = digits.toULongLong(&ok, radix);
    // toULongLong accepts a leading sign and blanks; the numeric arguments are plain digits.
    bool plain = !digits.isEmpty();
    for (QChar c : digits) {
        if (!c.isLetterOrNumber())
            plain = false;
    }
    if (!ok || !plain)
        throw InvalidArgumentException(QStringLiteral("Cannot read ") + original +
                                       QStringLiteral(" as an unsigned number"));
    return value;
}
} // namespace

QString VariableTable::checkForVar(const QString& text)
{
    if (!text.startsWith(QLatin1Char('$')))
        return text;
    const std::shared_ptr<VarDescriptor> d = variables.value(text);
    if (!d)
        throw notFound(text);
    return d->value;
}

std::shared_ptr<VarTableState> VariableTable::generateStateRecord()
{
    auto state = std::make_shared<VarTableState>();
    for (const std::shared_ptr<VarDescriptor>& d : variables.values()) {
        if (d && !same(d->type, kMapping))
            state->varList.append(d);
    }
    return state;
}

quint64 VariableTable::getAsUInt64(const QString& text)
{
    return getAsUInt64(text, 0);
}

quint64 VariableTable::getAsUInt64(const QString& text, int depth)
{
    if (text.startsWith(QLatin1Char('$'))) {
        const std::shared_ptr<VarDescriptor> d = variables.value(text);
        if (!d)
            throw notFound(text);
        if (depth >= kMaxIndirection)
            throw InvalidArgumentException(QStringLiteral("Variable ") + text +
                                           QStringLiteral(" names other variables in a circle"));
        return getAsUInt64(d->value, depth + 1);
    }
    const QString prefix = text.left(2).toLower();
    if (prefix == QLatin1String("&d"))
        return convert(text.mid(2), 10, text);
    if (prefix == QLatin1String("&b"))
        return convert(text.mid(2), 2, text);
    if (prefix == QLatin1String("&h"))
        return convert(text.mid(2), 16, text);
    if (prefix == QLatin1String("&o"))
        return convert(text.mid(2), 8, text);
    return convert(text, 10, text);
}

bool VariableTable::hasVar(const QString& name)
{
    return variables.hasKey(name);
}

void VariableTable::populateFromStateRecord(const std::shared_ptr<VarTableState>& state)
{
    variables.clear();
    if (!state)
        throw NilObjectException(QStringLiteral("VariableTable::populateFromStateRecord -- no state record"));
    for (const std::shared_ptr<VarDescriptor>& d : state->varList) {
        if (!d)
            throw NilObjectException(
                QStringLiteral("VariableTable::populateFromStateRecord -- missing variable"));
        variables.setValue(d->name, d);
    }
}

void VariableTable::removeVariable(const QString& name)
{
    const std::shared_ptr<VarDescriptor> d = variables.value(name);
    if (d && same(d->type, kMapping))
        variables.remove(name);
}

void VariableTable::setUserVariable(const QString& name, const QString& value)
{
    if (!name.startsWith(QLatin1Char('$')))
        throw InvalidVariableName(QStringLiteral("Script given variable ") + name +
                                  QStringLiteral(" missing preceeding $"));
    const std::shared_ptr<VarDescriptor> existing = variables.value(name);
    if (!existing) {
        auto d = std::make_shared<VarDescriptor>();
        d->name = name;
        d->type = kScript;
        d->value = value;
        variables.setValue(name, d);
        return;
    }
    if (same(existing->type, kUser) || same(existing->type, kScript)) {
        existing->value = value;
        variables.setValue(name, existing);
        return;
    }
    throw IllegalVariableAccess(QStringLiteral("Script attempted to set regex action defined variable value. "
                                               " Scripts can only change user specified or "
                                               "script created variables"));
}

void VariableTable::setVariable(const std::shared_ptr<VarDescriptor>& descriptor)
{
    if (!descriptor)
        throw NilObjectException(QStringLiteral("VariableTable::setVariable -- no descriptor"));
    variables.setValue(descriptor->name, descriptor);
}
