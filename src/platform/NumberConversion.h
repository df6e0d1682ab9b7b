#pragma once

#include <QString>
#include <QtGlobal>

// Numbers read from text the way the saved files and the number fields read them, whatever the
// text holds: what follows a number is passed over, and a text that starts with none gives 0.
namespace NumberConversion {

// Val: the longest decimal number at the start of a text, after blanks; 0 when there is none, so
// "", "abc" and "," give 0, "12abc" 12 and "1,5" 1. A number beyond a Double's range is an
// infinity of its sign, one below it 0; "inf" and "nan" read back as the writer writes them.
double Val(const QString& text);

// CLong: the decimal digits at the start of a text, after blanks and a sign, straight to a 64-bit
// integer (no Double between); 0 when there are none. A number beyond the range stops at its end.
qint64 CLong(const QString& text);

// A Double cut toward zero to a 64-bit integer; beyond the range it stops at the end, and not
// a number is 0.
qint64 TruncatedToInt64(double value);

} // namespace NumberConversion
