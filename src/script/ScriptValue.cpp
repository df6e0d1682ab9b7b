#include "script/ScriptValue.h"

#include "platform/Exceptions.h"

#include <QLocale>
#include <cmath>
#include <limits>

QString ScriptTypeRef::name() const
{
    QString n;
    switch (base) {
    case ScriptType::Void:
        n = QStringLiteral("Nothing");
        break;
    case ScriptType::Boolean:
        n = QStringLiteral("Boolean");
        break;
    case ScriptType::Int64:
        n = QStringLiteral("Integer");
        break;
    case ScriptType::UInt64:
        n = QStringLiteral("UInt64");
        break;
    case ScriptType::Double:
        n = QStringLiteral("Double");
        break;
    case ScriptType::String:
        n = QStringLiteral("String");
        break;
    }
    return array ? n + QStringLiteral("()") : n;
}

ScriptValue ScriptValue::ofArray(std::shared_ptr<ScriptArray> v)
{
    ScriptValue r;
    // The tag of an array value is its element type, so only isArray() tells an array of Integer
    // from an Integer. It is read before the move below empties the pointer; a null array gives a
    // Void value.
    r.type = v ? v->elementType : ScriptType::Void;
    r.a = std::move(v);
    return r;
}

ScriptValue ScriptValue::defaultOf(ScriptTypeRef type)
{
    if (type.array) {
        // Each call makes a new array, so two variables with default values never share their
        // elements.
        auto arr = std::make_shared<ScriptArray>();
        arr->elementType = type.base;
        return ofArray(std::move(arr));
    }
    ScriptValue r;
    r.type = type.base;
    r.i = 0;
    // Makes d the active member of the union; the other scalar types start from the zero in i, a
    // String from its empty s.
    if (type.base == ScriptType::Double)
        r.d = 0.0;
    return r;
}

double ScriptValue::toDouble() const
{
    switch (type) {
    case ScriptType::Int64:
        return double(i);
    case ScriptType::UInt64:
        return double(u);
    case ScriptType::Double:
        return d;
    case ScriptType::Boolean:
        return b ? 1.0 : 0.0;
    default:
        return 0.0;
    }
}

static qint64 doubleToInt64(double v)
{
    // Out-of-range and NaN conversions are undefined in C++; the script gets a defined answer.
    if (std::isnan(v))
        return 0;
    // The literal rounds to 2^63 as a double, so the test catches exactly the values above the
    // largest qint64; the cast below sees only values that fit, and truncates: -3.7 gives -3.
    if (v >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (v <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return qint64(v);
}

qint64 ScriptValue::toInt64() const
{
    switch (type) {
    case ScriptType::Int64:
        return i;
    case ScriptType::UInt64:
        return qint64(u);
    case ScriptType::Double:
        return doubleToInt64(d);
    case ScriptType::Boolean:
        return b ? 1 : 0;
    default:
        return 0;
    }
}

quint64 ScriptValue::toUInt64() const
{
    switch (type) {
    case ScriptType::Int64:
        return quint64(i);
    case ScriptType::UInt64:
        return u;
    case ScriptType::Double:
        if (std::isnan(d))
            return 0;
        if (d >= 18446744073709551615.0)
            return std::numeric_limits<quint64>::max();
        // Values from 2^63 up to 2^64, such as 1e19, fit only the unsigned type and must not pass
        // through the signed conversion.
        if (d >= 0)
            return quint64(d);
        // A negative value truncates as signed and keeps its two's-complement form: -3.7 gives -3,
        // read as 18446744073709551613.
        return quint64(doubleToInt64(d));
    case ScriptType::Boolean:
        return b ? 1 : 0;
    default:
        return 0;
    }
}

ScriptValue ScriptValue::convertedTo(ScriptType target) const
{
    if (target == type)
        return *this;
    switch (target) {
    case ScriptType::Int64:
        return ofInt(toInt64());
    case ScriptType::UInt64:
        return ofUInt(toUInt64());
    case ScriptType::Double:
        return ofDouble(toDouble());
    // Boolean and String targets leave the value as it is, type included, so the result need not
    // have the type asked for.
    default:
        return *this;
    }
}

ScriptValue ScriptValue::convertedExactlyTo(ScriptType target) const
{
    if (target == type)
        return *this;
    // 2^63 and 2^64 exactly.
    constexpr double kSignedLimit = 9223372036854775808.0;
    constexpr double kUnsignedLimit = 18446744073709551616.0;
    auto overflow = [this](const char* targetName) -> ScriptValue {
        throw OverflowException(
            QStringLiteral("The value %1 does not fit %2").arg(toText(), QLatin1String(targetName)));
    };
    switch (target) {
    case ScriptType::Int64:
        if (type == ScriptType::UInt64 && u > quint64(std::numeric_limits<qint64>::max()))
            return overflow("a 64-bit integer");
        // The range test is negated as a whole because each comparison with NaN is false: NaN
        // fails it and throws as well.
        if (type == ScriptType::Double && !(d >= -kSignedLimit && d < kSignedLimit))
            return overflow("a 64-bit integer");
        return ofInt(toInt64());
    case ScriptType::UInt64:
        if (type == ScriptType::Double && !(d >= -kSignedLimit && d < kUnsignedLimit))
            return overflow("64 bits");
        return ofUInt(toUInt64());
    default:
        return convertedTo(target);
    }
}

QString ScriptValue::toText() const
{
    switch (type) {
    case ScriptType::Int64:
        return QString::number(i);
    case ScriptType::UInt64:
        return QString::number(u);
    case ScriptType::Double:
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
        // The shortest form that reads back as the same double: 0.1 gives "0.1", not its long
        // binary expansion.
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    case ScriptType::Boolean:
        return b ? QStringLiteral("True") : QStringLiteral("False");
    case ScriptType::String:
        return s;
    default:
        return {};
    }
}
