#pragma once

// The compiler's recursive-descent parser. One class, defined across one file per concern (named at
// each group of declarations below); the keyword table is in ScriptCompilerKeywords.cpp. Internal
// to the engine: hosts use XojoScript.

#include "script/ScriptContext.h"
#include "script/ScriptErrorCodes.h"
#include "script/ScriptLexer.h"
#include "script/ScriptNodes.h"

#include <QHash>
#include <QSet>

namespace ScriptCompilerParts {
using namespace ScriptErrorCodes;

enum class Kw : quint8 {
    None,
    And,
    As,
    ByRef,
    ByVal,
    Call,
    Case,
    Const,
    Continue,
    Declare,
    Dim,
    Do,
    DownTo,
    Each,
    Else,
    ElseIf,
    End,
    Exit,
    False,
    For,
    Function,
    If,
    In,
    Is,
    Loop,
    Mod,
    Next,
    Not,
    Or,
    Redim,
    Return,
    Select,
    Step,
    Sub,
    Then,
    To,
    True,
    Until,
    Var,
    Wend,
    While,
    Xor,
    Self,
    Me,
    Super,
    New,
    Goto,
    AddressOf,
    Try,
    Catch,
    Finally,
    Modifier, // Private, Public, Protected, Global, Shared, Static
    Reserved, // any other reserved word of the language
};

const QHash<QString, Kw>& keywordTable();
// The scalar type of a lower-case type name.
bool typeNamed(const QString& lower, ScriptType& type);

struct Fail
{
    int code;
    size_t token;
};

struct Symbol
{
    bool isConst = false;
    bool isException = false; // a Catch variable: a text slot holding the message
    int index = 0;            // slot or constant index
    ScriptTypeRef type;
};

struct LoopInfo
{
    Kw kind;
    int id;
};

template <typename T> std::unique_ptr<T> node(int line)
{
    auto n = std::make_unique<T>();
    n->line = line;
    return n;
}

inline ScriptType commonNumeric(ScriptType a, ScriptType b)
{
    if (a == ScriptType::Double || b == ScriptType::Double)
        return ScriptType::Double;
    if (a == ScriptType::UInt64 || b == ScriptType::UInt64)
        return ScriptType::UInt64;
    return ScriptType::Int64;
}

class ScriptCompilerParser
{
public:
    ScriptCompilerParser(const QString& source, const ScriptLexer::Result& lexed,
                         const ScriptContext* context, ScriptProgram& program)
        : src(source), t(lexed.tokens), literals(lexed.literals), prog(program)
    {
        if (context)
            members = &context->members();
        kws.resize(t.size(), Kw::None);
        names.resize(t.size());
        const auto& table = keywordTable();
        for (size_t k = 0; k < t.size(); ++k) {
            if (t[k].kind != ScriptTok::Ident)
                continue;
            names[k] = src.mid(t[k].pos, t[k].len).toLower();
            kws[k] = table.value(names[k], Kw::None);
        }
        prog.literalCount = int(literals.size());
    }

    void run()
    {
        auto main = std::make_unique<ScriptFunction>();
        main->name = QStringLiteral("main");
        prog.functions.push_back(std::move(main));
        prepassMethods();
        fn = prog.functions[0].get();
        scopes.emplace_back();
        ScriptBlock& body = fn->body;
        parseBlock(body, true);
    }

private:
    const QString& src;
    const std::vector<ScriptToken>& t;
    const std::vector<ScriptValue>& literals;
    ScriptProgram& prog;
    const QList<ScriptContextMember>* members = nullptr;
    std::vector<Kw> kws;
    std::vector<QString> names;
    size_t p = 0;
    ScriptFunction* fn = nullptr;
    std::vector<QHash<QString, Symbol>> scopes;
    QHash<QString, Symbol> globalConsts;
    QHash<QString, int> functionsByName;
    QHash<size_t, int> functionsByToken;
    std::vector<LoopInfo> loops;
    int nextLoopId = 1;
    int nesting = 0;

    // Tokens, kept here so that every concern reads them inline.
    const ScriptToken& tok(size_t k) const { return t[std::min(k, t.size() - 1)]; }
    const ScriptToken& cur() const { return tok(p); }
    Kw kw(size_t k) const { return k < kws.size() ? kws[k] : Kw::None; }
    Kw curKw() const { return kw(p); }
    bool isOp(ScriptOp op, size_t k) const { return tok(k).kind == ScriptTok::Op && tok(k).op == op; }
    bool isOp(ScriptOp op) const { return isOp(op, p); }
    bool atLineEnd(size_t k) const
    {
        return tok(k).kind == ScriptTok::Newline || tok(k).kind == ScriptTok::End;
    }
    bool atLineEnd() const { return atLineEnd(p); }
    [[noreturn]] void fail(int code, size_t at) const { throw Fail{code, at}; }
    [[noreturn]] void fail(int code) const { failHere(code); }
    [[noreturn]] void failHere(int code) const
    {
        // An error token carries its own code.
        if (cur().kind == ScriptTok::Error)
            throw Fail{cur().value, p};
        throw Fail{code, p};
    }
    void expectOp(ScriptOp op, int code = SyntaxError)
    {
        if (!isOp(op))
            failHere(code);
        ++p;
    }
    void expectKw(Kw k)
    {
        if (curKw() != k)
            failHere(SyntaxError);
        ++p;
    }
    void record(const Fail& f)
    {
        const ScriptToken& at = tok(f.token);
        ScriptCompileError e;
        e.line = at.line;
        e.column = at.column;
        e.code = f.code;
        e.token = src.mid(at.pos, at.len);
        if (prog.errors.size() < 100)
            prog.errors.push_back(e);
    }
    void skipLine()
    {
        while (!atLineEnd())
            ++p;
    }
    void endStatement()
    {
        if (atLineEnd())
            return;
        if (isOp(ScriptOp::RParen))
            failHere(TooManyParentheses);
        if (isOp(ScriptOp::Colon))
            failHere(PairNotAllowed);
        failHere(SyntaxError);
    }
    void consumeNewline()
    {
        if (cur().kind == ScriptTok::Newline)
            ++p;
    }
    QString identName(size_t k) const
    {
        if (tok(k).kind != ScriptTok::Ident)
            fail(SyntaxError, k);
        if (kw(k) != Kw::None)
            fail(ReservedIdentifier, k);
        return names[k];
    }
    bool isTerminator(Kw k) const
    {
        return k == Kw::End || k == Kw::Else || k == Kw::ElseIf || k == Kw::Case || k == Kw::Next ||
               k == Kw::Wend || k == Kw::Loop || k == Kw::Catch || k == Kw::Finally;
    }
    struct NestGuard
    {
        int& n;
        NestGuard(ScriptCompilerParser& c) : n(c.nesting)
        {
            if (++n > ScriptLimits::kMaxNesting)
                c.fail(ParserStackOverflow);
        }
        ~NestGuard() { --n; }
    };

    // Scopes (ScriptCompiler.cpp).
    const Symbol* findSymbol(const QString& name) const;
    int contextMember(const QString& name) const;
    void checkNewName(const QString& name, size_t at);
    int declareLocal(const QString& name, ScriptTypeRef type, size_t at, bool isException = false);

    // Types (ScriptCompiler.cpp).
    ScriptTypeRef parseType();

    // "As type" if it follows; returns whether it did.
    bool optionalType(ScriptTypeRef& type);

    ScriptExprPtr coerce(ScriptExprPtr e, ScriptTypeRef target, int code, size_t at);
    void requireValue(const ScriptExpr& e, size_t at) const;
    ScriptExprPtr condition(size_t at);

    // Operators (ScriptCompilerExpressions.cpp), then names, calls and literals
    // (ScriptCompilerCalls.cpp).
    ScriptExprPtr parseExpr();
    ScriptExprPtr parseAnd();
    // The comparison operator at the current token, if it is one.
    bool comparisonAt(ScriptBinOp& op) const;
    ScriptExprPtr parseCompare();
    ScriptExprPtr parseAdd();
    ScriptExprPtr parseMul();
    ScriptExprPtr parseNot();
    ScriptExprPtr parseNeg();
    ScriptExprPtr parsePow();

    // A long chain "a + b + c + ..." is parsed in a loop, not by recursion; its height is bounded here.
    int chainDepth(const ScriptExprPtr& lhs, const ScriptExprPtr& rhs, size_t at) const;

    ScriptExprPtr makeLogic(ScriptBinOp op, ScriptExprPtr lhs, ScriptExprPtr rhs, size_t at);

    ScriptExprPtr makeBinary(ScriptBinOp op, ScriptExprPtr lhs, ScriptExprPtr rhs, size_t at);

    // An argument remembers its first token, where an error about it is reported.
    void parseArgument(std::vector<ScriptExprPtr>& args);

    std::vector<ScriptExprPtr> parseArgsInParens();

    // The argument list after a name, if one follows; returns whether one did.
    bool optionalArgs(std::vector<ScriptExprPtr>& args);

    ScriptExprPtr parsePostfix();

    static ScriptExprPtr valueExpr(ScriptValue value, int line);

    ScriptExprPtr parsePrimary();

    ScriptExprPtr indexArray(ScriptExprPtr array, std::vector<ScriptExprPtr> args, size_t at);

    // An array index, size or upper bound: an integer, taken as Integer.
    ScriptExprPtr arrayBound(ScriptExprPtr e, size_t at);

    ScriptExprPtr symbolRef(const Symbol& s, int line);

    template <typename T = ScriptLocalExpr>
    static std::unique_ptr<T> localRef(int slot, ScriptTypeRef type, int line)
    {
        auto n = node<T>(line);
        n->slot = slot;
        n->type = type;
        return n;
    }

    ScriptExprPtr nameCall(const QString& name, std::vector<ScriptExprPtr> args, bool parens, size_t at);

    static size_t argPos(const ScriptExprPtr& arg, size_t fallback);

    void checkCount(int given, int minArgs, int maxArgs, size_t at) const;

    ScriptExprPtr arrayLiteral(std::vector<ScriptExprPtr> args, size_t at);

    bool acceptsKind(ScriptArgKind kind, const ScriptTypeRef& type) const;

    ScriptExprPtr builtinCall(const QString& name, std::vector<ScriptExprPtr> args, size_t at, bool asMethod);

    ScriptExprPtr memberCall(ScriptExprPtr receiver, const QString& name, std::vector<ScriptExprPtr> args,
                             bool parens, size_t at);

    // Statements and declarations (ScriptCompilerStatements.cpp), then blocks and loops
    // (ScriptCompilerControlFlow.cpp).
    void parseBlock(ScriptBlock& out, bool topLevel);

    void statement(ScriptBlock& out, bool topLevel);

    void parseStatement(ScriptBlock& out, bool topLevel);

    static bool isCall(const ScriptExpr& e);

    // A statement that begins with a name: an assignment, or a call with or without parentheses.
    ScriptExprPtr parseCommand();
    QString identNameOrMember(size_t k) const;

    void parseSimple(ScriptBlock& out);

    // Compiles the target of a compound assignment a second time, to read its value.
    ScriptExprPtr reparseTarget(size_t start, size_t opAt);

    void parseDim(ScriptBlock& out);

    void parseConst();

    // Parses a block header's remainder in isolation, so that an error there is reported once and
    // the block's body and end are still read as such. Returns false where it had an error.
    template <typename F> bool header(F&& f)
    {
        bool ok = true;
        try {
            f();
            endStatement();
        } catch (const Fail& e) {
            record(e);
            skipLine();
            ok = false;
        }
        consumeNewline();
        return ok;
    }

    bool atEndOf(Kw k) const { return curKw() == Kw::End && (kw(p + 1) == k || atLineEnd(p + 1)); }

    // The end of an If, Select or Try: "End If", "End Select", ... or a bare "End" closes it;
    // without one the block is kept and reported at its opener.
    void endBlock(ScriptBlock& out, ScriptStmtPtr block, Kw k, int missingCode, size_t opener);

    void withScope(ScriptBlock& block);

    // A block without its end: reported at its opening token; the line that stopped the block is
    // left for the blocks around it.
    bool blockEndMissing = false;
    void missing(int code, size_t opener);

    // "c Then" after If or ElseIf; missingCode where the condition is missing.
    ScriptExprPtr conditionThen(int missingCode);

    void parseIf(ScriptBlock& out);

    ScriptExprPtr falseExpr() { return valueExpr(ScriptValue::ofBool(false), cur().line); }

    void parseTry(ScriptBlock& out);

    void parseSelect(ScriptBlock& out);

    int pushLoop(Kw kind);

    void parseFor(ScriptBlock& out);

    // The body of a For or For Each, in the scope its header opened, and its Next; returns the
    // loop's id.
    int forBody(ScriptBlock& body, size_t opener, const QString& varName);

    void finishNext(size_t opener, const QString& varName);

    void parseWhile(ScriptBlock& out);

    void parseDo(ScriptBlock& out);

    const LoopInfo* findLoop(Kw kind) const;

    // The loop kind after Exit or Continue ("For", "For i", "While", "Do"), or None.
    Kw loopNamed();

    void parseExit(ScriptBlock& out);

    void parseContinue(ScriptBlock& out);

    void parseReturn(ScriptBlock& out);

    void parseRedim(ScriptBlock& out);

    // Sub and Function (ScriptCompilerMethods.cpp).
    struct Signature
    {
        QString name;
        size_t nameAt = 0;
        bool isFunction = false;
        std::vector<QString> paramNames;
        std::vector<size_t> paramAt;
        std::vector<ScriptTypeRef> params;
        std::vector<bool> byRef;
        ScriptTypeRef returnType;
    };

    Signature parseSignature();

    void prepassMethods();

    void parseMethod();
};

} // namespace ScriptCompilerParts
