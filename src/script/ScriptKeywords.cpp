/*
 * Holds the language's word lists as constant texts, each built on the first call and handed out
 * by reference from then on.
 */
#include "script/ScriptKeywords.h"

namespace ScriptKeywords {

const QString& reservedWords()
{
    // The pieces are joined as they stand, so each one but the last must end in a space; without
    // it "call" and "case" would fuse into one word.
    static const QString words = QStringLiteral(
        "addhandler addressof aggregates and array as assigns async attributes await break byref byval call "
        "case catch class const continue ctype declare delegate dim do downto each else elseif end enum "
        "event exception exit extends false finally for function global goto handles if implements in "
        "inherits interface is isa lib loop me mod module namespace new next nil not object of optional or "
        "paramarray private property protected public raise raiseevent redim rem removehandler return "
        "select self shared soft static step structure sub super then to true try until using var "
        "weakaddressof wend while with xor");
    return words;
}

const QString& typeNames()
{
    static const QString words = QStringLiteral(
        "auto boolean cfstringref cgfloat color cstring currency double int16 int32 int64 int8 integer "
        "object "
        "ostype pstring ptr short single string text uint16 uint32 uint64 uint8 uinteger variant windowptr "
        "wstring");
    return words;
}

const QString& declarationWords()
{
    // These words also stand in reservedWords, and nothing links the two lists, so a new one has
    // to be added to both.
    static const QString words =
        QStringLiteral("private protected public sub function handles extends assigns");
    return words;
}

const QString& directives()
{
    static const QString words = QStringLiteral("#pragma #if #elseif #endif");
    return words;
}

} // namespace ScriptKeywords
