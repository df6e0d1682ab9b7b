/*
 * Turns what a loader could not place into readable lines. Unknown elements go into both lists,
 * unknown actions into found alone, and append keeps that split while putting a prefix before
 * another's lines.
 */
#include "model/UnknownRecords.h"

void UnknownRecords::addElements(const QStringList& entries, const QString& where)
{
    for (const QString& entry : entries) {
        // The first slash splits the entry: "subExpressions/Other" is reported as element Other
        // among subExpressions, and an entry without a slash is taken whole.
        const qsizetype slash = entry.indexOf(QLatin1Char('/'));
        QString line = slash < 0 ? QStringLiteral("unknown element <%1>").arg(entry)
                                 : QStringLiteral("unknown element <%1> among %2")
                                       .arg(entry.mid(slash + 1), entry.left(slash));
        if (!where.isEmpty())
            line += QStringLiteral(" in ") + where;
        found.append(line);
        unreadElements.append(line);
    }
}

void UnknownRecords::addAction(const QString& description, const QString& where)
{
    found.append(description + QStringLiteral(" at ") + where);
}

void UnknownRecords::append(const UnknownRecords& other, const QString& prefix)
{
    for (const QString& line : other.found)
        found.append(prefix + line);
    for (const QString& line : other.unreadElements)
        unreadElements.append(prefix + line);
}

QString UnknownRecords::pathText(const QStringList& names)
{
    return names.join(QStringLiteral(" > "));
}
