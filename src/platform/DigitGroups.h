#pragma once

#include <QString>
#include <QStringView>

// Digits with a comma before each group of three from the right ("1234567" gives "1,234,567"), in
// one pass: a number format may ask for millions of places, and an insert per comma is quadratic.
inline QString withDigitGroups(QStringView digits)
{
    if (digits.size() <= 3)
        return digits.toString();
    const qsizetype lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    QString grouped;
    grouped.reserve(digits.size() + digits.size() / 3);
    grouped += digits.left(lead);
    for (qsizetype at = lead; at < digits.size(); at += 3) {
        grouped += QLatin1Char(',');
        grouped += digits.mid(at, 3);
    }
    return grouped;
}
