#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>
#include <vector>

// The value types of the script language. Integer and Int64 are one type; the narrower integer
// names of the language are read as Integer, Single as Double.
enum class ScriptType : quint8 {
    Void,
    Boolean,
    Int64,
    UInt64,
    Double,
    String,
};

// A static type: a scalar type, or a one-dimensional array of one.
struct ScriptTypeRef
{
    ScriptType base = ScriptType::Void;
    bool array = false;

    bool operator==(const ScriptTypeRef&) const = default;
    bool isNumeric() const
    {
        return !array &&
               (base == ScriptType::Int64 || base == ScriptType::UInt64 || base == ScriptType::Double);
    }
    bool isInteger() const { return !array && (base == ScriptType::Int64 || base == ScriptType::UInt64); }
    bool isScalar(ScriptType t) const { return !array && base == t; }
    QString name() const;
};

struct ScriptArray;

// One run-time value. Scalars live in the union; strings and arrays beside it.
struct ScriptValue
{
    ScriptType type = ScriptType::Void;
    union {
        qint64 i;
        quint64 u;
        double d;
        bool b;
    };
    QString s;
    std::shared_ptr<ScriptArray> a;

    ScriptValue() : i(0) {}
    static ScriptValue ofInt(qint64 v)
    {
        ScriptValue r;
        r.type = ScriptType::Int64;
        r.i = v;
        return r;
    }
    static ScriptValue ofUInt(quint64 v)
    {
        ScriptValue r;
        r.type = ScriptType::UInt64;
        r.u = v;
        return r;
    }
    static ScriptValue ofDouble(double v)
    {
        ScriptValue r;
        r.type = ScriptType::Double;
        r.d = v;
        return r;
    }
    static ScriptValue ofBool(bool v)
    {
        ScriptValue r;
        r.type = ScriptType::Boolean;
        r.b = v;
        return r;
    }
    static ScriptValue ofString(QString v)
    {
        ScriptValue r;
        r.type = ScriptType::String;
        r.s = std::move(v);
        return r;
    }
    static ScriptValue ofArray(std::shared_ptr<ScriptArray> v);
    static ScriptValue defaultOf(ScriptTypeRef type);

    bool isArray() const { return a != nullptr; }
    // Numeric reads with the language's conversions (a Double to an integer truncates).
    double toDouble() const;
    qint64 toInt64() const;
    quint64 toUInt64() const;
    // The value converted to a scalar type; only numeric conversions are done here.
    ScriptValue convertedTo(ScriptType target) const;
    // The same, but a value out of the target's range, or not a number, raises OverflowException
    // instead of saturating; a negative value made unsigned keeps its two's-complement form.
    ScriptValue convertedExactlyTo(ScriptType target) const;
    // The text form of Str and CStr: integers in decimal, Doubles in their shortest round-trip form.
    QString toText() const;
    // An integer exactly, read by its own type: a checked run's Integer may hold a value beyond the
    // signed range as a UInt64, and its UInt64 a negative one as an Integer.
    __int128 wideInteger() const { return type == ScriptType::UInt64 ? __int128(u) : __int128(i); }
};

struct ScriptArray
{
    ScriptType elementType = ScriptType::Int64;
    std::vector<ScriptValue> items;
};

namespace ScriptLimits {
// A script can neither exhaust memory nor the stack: sizes and call depth are bounded.
constexpr qsizetype kMaxStringLength = 16 * 1024 * 1024;
constexpr qsizetype kMaxArrayLength = 1024 * 1024;
constexpr int kMaxCallDepth = 1000;
constexpr int kMaxNesting = 200;
constexpr int kMaxExpressionDepth = 1000;
constexpr qsizetype kMaxSourceLength = 4 * 1024 * 1024;
// The memory one run may hold in its variables, arrays and constants.
constexpr qint64 kMaxHeldBytes = 256LL * 1024 * 1024;
} // namespace ScriptLimits
