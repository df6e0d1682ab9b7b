#pragma once

#include "script/ScriptValue.h"

#include <QString>
#include <vector>

enum class ScriptTok : quint8 {
    End,
    Newline,
    Ident,
    Number,
    String,
    Op,
    Error,
};

enum class ScriptOp : quint8 {
    None,
    Plus,
    Minus,
    Star,
    Slash,
    Backslash,
    Caret,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    LParen,
    RParen,
    Comma,
    Dot,
    PlusEq,
    MinusEq,
    StarEq,
    SlashEq,
    Colon,
    Other,
};

// A token refers to its text by position: lexing allocates nothing per token.
struct ScriptToken
{
    ScriptTok kind = ScriptTok::End;
    ScriptOp op = ScriptOp::None;
    int pos = 0;
    int len = 0;
    int line = 1;
    int column = 1;
    int value = 0; // a number's index in the literal list, or an error token's error code
};

// Splits a source into tokens. Besides the tokens it yields the numeric literals and a skeleton of
// the source in which each numeric literal is a marker of its type: two sources with one skeleton
// compile to one program and differ only in their literal values.
class ScriptLexer
{
public:
    struct Result
    {
        std::vector<ScriptToken> tokens;
        std::vector<ScriptValue> literals;
        QString skeleton;
        bool skeletonUsable = true; // false when the source itself holds a marker character
    };

    // The skeleton starts with keyPrefix, so that it can serve as a cache key as it is.
    static void lex(const QString& source, Result& out, const QString& keyPrefix = {});
    // The text of a string literal token, with its doubled quotes undone.
    static QString stringValue(const QString& source, const ScriptToken& token);
};
