#pragma once

#include "script/ScriptProgram.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class ScriptArgKind : quint8 {
    Str,      // a String
    Int,      // any number, passed as an integer
    Dbl,      // any number, passed as a Double
    Num,      // any number, kept in its type (the call's numbers share one type)
    Bool,     // a Boolean
    Scalar,   // any number, Boolean or String
    StrArray, // an array of String
    AnyArray, // any array
};

enum class ScriptResultKind : quint8 {
    Void,
    Str,
    Int,
    UInt,
    Dbl,
    Bool,
    SameNum, // the common type of the numeric arguments
    StrArray,
};

using ScriptBuiltinFn = ScriptValue (*)(ScriptRun& run, ScriptValue* args, int count);

struct ScriptBuiltin
{
    const char* name;
    int minArgs;
    int maxArgs;            // -1: any number from minArgs on
    ScriptArgKind kinds[4]; // the kind of each argument; later arguments take the last kind
    ScriptResultKind result;
    ScriptBuiltinFn fn;

    ScriptArgKind kindAt(int index) const { return kinds[index < 4 ? index : 3]; }
};

// The built-in functions of the language (1-based string positions, as the language has them).
namespace ScriptBuiltins {
// Every built-in of a name (lower case); several when the count of arguments chooses one.
QList<const ScriptBuiltin*> lookup(const QString& lowerName);
// The name of every built-in (lower case), each once, in the table's order.
const QStringList& names();
// The number formatting of Format: "#" and "0" digits, ".", "," grouping, "%", "\" escapes and
// up to three sections "positive;negative;zero". Locale-free.
QString format(double value, const QString& pattern, ScriptCancelCheck& check);
// Val: the longest leading number of a text ("&h", "&b" and "&o" prefixes included), 0 when none.
double val(const QString& text, ScriptCancelCheck& check);
QString titlecase(const QString& text, ScriptCancelCheck& check);
// The search of InStr and IndexOf: the 0-based place of find (not empty) at or after from, letter
// case ignored, or -1.
qsizetype findText(const QString& s, const QString& find, qsizetype from, ScriptCancelCheck& check);
void checkStringLength(qsizetype length);
} // namespace ScriptBuiltins
