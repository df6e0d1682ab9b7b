/*
 * Finds the first character the XML writer cannot store and words the refusal, leaving the rule
 * itself to the writer.
 */
#include "app/widgets/UnsavableText.h"

#include "xmlser/XmlSerializer.h"

qsizetype UnsavableText::find(const QString& text)
{
    return XmlSerialization::XmlSerializer::firstUnwritableCharacter(text);
}

QString UnsavableText::message(const QString& subject, QChar character, const QString& where,
                               const QString& retry)
{
    // The code is zero-padded to four hex digits: character 11 reads U+000b.
    return QStringLiteral(
               "%1 holds the character U+%2 %3, which a saved analysis cannot store. Remove it, then "
               "%4 again.")
        .arg(subject)
        .arg(character.unicode(), 4, 16, QLatin1Char('0'))
        .arg(where, retry);
}
