#pragma once

#include <QString>
#include <QStringList>

// The number bases of the numeric argument dialogs: a combo box shows a label, the argument record
// keeps a one-letter code. Labels and codes compare whole and without letter case.
namespace BaseCodes {

inline const QString kDecimal = QStringLiteral("Decimal");
inline const QString kHex = QStringLiteral("Hex");
inline const QString kBinary = QStringLiteral("Binary");
inline const QString kDouble = QStringLiteral("Double");

// What a base combo box shows for a stored code that is none of its bases.
enum class UnknownCode {
    AsDecimal, // "Decimal", which OK then stores as "d"
    AsStored   // the stored text itself (the AND and OR dialogs)
};

// The rows of a base combo box in list order; withDouble adds "Double" (the equation dialog).
QStringList labels(bool withDouble);
// "d", "h", "b" (and "f" withDouble) as its label; any other code, the empty one too, as unknown
// says.
QString labelForCode(const QString& code, bool withDouble, UnknownCode unknown = UnknownCode::AsDecimal);
// A whole label gives its code; any other text, the empty one too, gives "d".
QString codeForLabel(const QString& label, bool withDouble);

// The output width typed into a width field: 1 to 64, or -1 for anything else (empty, no whole
// number, out of range). Blanks around the number are allowed.
qint64 widthFromText(const QString& text);

} // namespace BaseCodes
