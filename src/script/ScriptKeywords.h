#pragma once

#include <QString>

// The words of the language, as lower-case texts of single-space-separated words: the compiler
// reads its reserved words from here, and the script editor colours and completes the same lists.
namespace ScriptKeywords {
// Every reserved word of the language, in alphabetical order.
const QString& reservedWords();
// The type names of the language; the engine runs the String, integer, Double and Boolean ones.
const QString& typeNames();
// The words that declare methods and their visibility.
const QString& declarationWords();
// The compiler directives ("#pragma" is the only one the engine runs; the others mark blocks).
const QString& directives();
} // namespace ScriptKeywords
