#pragma once

#include <QString>

// A character no saved analysis can store: XML 1.0 holds none of them, so an entry that took one
// would make every later save of the analysis fail. The entries refuse such a text alike.
namespace UnsavableText {

// The position of the first such character, or -1: the rule the file writer applies.
qsizetype find(const QString& text);

// "<subject> holds the character U+<code> <where>, which a saved analysis cannot store. Remove it,
// then <retry> again."
QString message(const QString& subject, QChar character, const QString& where, const QString& retry);

} // namespace UnsavableText
