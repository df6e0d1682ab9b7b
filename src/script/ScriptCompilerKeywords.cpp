/*
 * Builds two lookup tables on first use and keeps them for the life of the process. The parser's
 * constructor lower-cases each identifier token and looks it up in the first table, so the keys
 * have to be lower case for matching to ignore case. A word missing from that table gets Kw::None,
 * which is what identName() requires of a name the script may declare. Type names live in the
 * second table, apart from the keywords, and are resolved through typeNamed().
 */
#include "script/ScriptCompilerParser.h"

#include "script/ScriptKeywords.h"

// The language's keywords and type names.

namespace ScriptCompilerParts {

const QHash<QString, Kw>& keywordTable()
{
    static const QHash<QString, Kw> table = [] {
        QHash<QString, Kw> t;
        const QString& reserved = ScriptKeywords::reservedWords();
        // These go in first as plain Reserved, so that the more specific entries below can
        // overwrite them.
        for (const QString& w : reserved.split(QLatin1Char(' ')))
            t.insert(w, Kw::Reserved);
        // Six access words share Kw::Modifier, so the parser treats "Private Sub" and "Static Sub"
        // alike and keeps no record of which was written.
        const std::pair<const char*, Kw> named[] = {
            {"and", Kw::And},
            {"as", Kw::As},
            {"byref", Kw::ByRef},
            {"byval", Kw::ByVal},
            {"call", Kw::Call},
            {"case", Kw::Case},
            {"const", Kw::Const},
            {"continue", Kw::Continue},
            {"declare", Kw::Declare},
            {"dim", Kw::Dim},
            {"do", Kw::Do},
            {"downto", Kw::DownTo},
            {"each", Kw::Each},
            {"else", Kw::Else},
            {"elseif", Kw::ElseIf},
            {"end", Kw::End},
            {"exit", Kw::Exit},
            {"false", Kw::False},
            {"for", Kw::For},
            {"function", Kw::Function},
            {"if", Kw::If},
            {"in", Kw::In},
            {"is", Kw::Is},
            {"loop", Kw::Loop},
            {"mod", Kw::Mod},
            {"next", Kw::Next},
            {"not", Kw::Not},
            {"or", Kw::Or},
            {"redim", Kw::Redim},
            {"return", Kw::Return},
            {"select", Kw::Select},
            {"step", Kw::Step},
            {"sub", Kw::Sub},
            {"then", Kw::Then},
            {"to", Kw::To},
            {"true", Kw::True},
            {"until", Kw::Until},
            {"var", Kw::Var},
            {"wend", Kw::Wend},
            {"while", Kw::While},
            {"xor", Kw::Xor},
            {"self", Kw::Self},
            {"me", Kw::Me},
            {"super", Kw::Super},
            {"new", Kw::New},
            {"goto", Kw::Goto},
            {"try", Kw::Try},
            {"catch", Kw::Catch},
            {"finally", Kw::Finally},
            {"addressof", Kw::AddressOf},
            {"private", Kw::Modifier},
            {"public", Kw::Modifier},
            {"protected", Kw::Modifier},
            {"global", Kw::Modifier},
            {"shared", Kw::Modifier},
            {"static", Kw::Modifier},
        };
        // QHash::insert replaces the value of an existing key, so a word that is also in the
        // reserved list ends with its own Kw. Run before the loop above, this would leave such a
        // word as Reserved.
        for (const auto& [word, kw] : named)
            t.insert(QString::fromLatin1(word), kw);
        // "array" is reserved but names the array-building function.
        t.remove(QStringLiteral("array"));
        return t;
    }();
    return table;
}

// Expects a name already in lower case. On an unknown name it returns false and leaves type as the
// caller set it.
bool typeNamed(const QString& lower, ScriptType& type)
{
    // Widths collapse here: "int8" and "integer" both give Int64, and "single" gives Double, so
    // the declared width cannot be recovered from the result.
    static const QHash<QString, ScriptType> table = {
        {QStringLiteral("string"), ScriptType::String},   {QStringLiteral("text"), ScriptType::String},
        {QStringLiteral("integer"), ScriptType::Int64},   {QStringLiteral("int64"), ScriptType::Int64},
        {QStringLiteral("int32"), ScriptType::Int64},     {QStringLiteral("int16"), ScriptType::Int64},
        {QStringLiteral("int8"), ScriptType::Int64},      {QStringLiteral("uint64"), ScriptType::UInt64},
        {QStringLiteral("uinteger"), ScriptType::UInt64}, {QStringLiteral("uint32"), ScriptType::UInt64},
        {QStringLiteral("uint16"), ScriptType::UInt64},   {QStringLiteral("uint8"), ScriptType::UInt64},
        {QStringLiteral("double"), ScriptType::Double},   {QStringLiteral("single"), ScriptType::Double},
        {QStringLiteral("boolean"), ScriptType::Boolean},
    };
    const auto it = table.find(lower);
    if (it == table.end())
        return false;
    type = *it;
    return true;
}

} // namespace ScriptCompilerParts
