/*
 * Turns the lexer's tokens into typed statement and expression trees by recursive descent,
 * checking names, types and argument counts while it parses. A first scan registers the signatures
 * of the script's methods, so a call may stand above the declaration it names; the main pass then
 * fills in the bodies. The parse functions share one token index, the current function, a stack of
 * scopes and a stack of loops. An error is thrown as a Fail, recorded by the nearest statement or
 * block header, and parsing resumes at the next line. One compile can therefore report many errors
 * and still return a partly filled program.
 */
#include "platform/script/ScriptCompiler.h"

#include "platform/script/ScriptContext.h"
#include "platform/script/ScriptErrorCodes.h"
#include "platform/script/ScriptKeywords.h"
#include "platform/script/ScriptNodes.h"

#include <QHash>
#include <QSet>

namespace {
using namespace ScriptErrorCodes;

// The keyword kind of a token, worked out once per token so that the parser compares small values
// instead of strings. None marks a word free for use as a name, and also a token that is no word.
// Reserved words without a rule of their own in this grammar share one value, which is enough to
// refuse them as names.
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

// Keys are lower case, so callers must fold a word before looking it up. The table is built on the
// first call and shared from then on; C++ makes the initialisation of a function-local static
// happen once even when threads race for it.
const QHash<QString, Kw>& keywordTable()
{
    static const QHash<QString, Kw> table = [] {
        QHash<QString, Kw> t;
        const QString& reserved = ScriptKeywords::reservedWords();
        for (const QString& w : reserved.split(QLatin1Char(' ')))
            t.insert(w, Kw::Reserved);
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
        // QHash::insert replaces the value of a key that is already there, so this loop must run
        // after the one that fills in Reserved. In the other order "if" would end up as Reserved
        // and no If statement would be recognised.
        for (const auto& [word, kw] : named)
            t.insert(QString::fromLatin1(word), kw);
        // "array" is reserved but names the array-building function.
        t.remove(QStringLiteral("array"));
        return t;
    }();
    return table;
}

// The language's widths collapse into a few types: "int8" and "int32" both give Int64, "uint16"
// gives UInt64 and "single" gives Double. The name must be lower case. On false, type keeps the
// value it had.
bool typeNamed(const QString& lower, ScriptType& type)
{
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

// The exception that carries an error out of the parse functions. token is an index into the token
// list rather than a position in the text; record() turns it into line, column and the text of the
// token. It is caught inside this compiler and does not reach the caller of compile().
struct Fail
{
    int code;
    size_t token;
};

// What a declared name stands for. For a variable, index is a slot of the function being compiled;
// where isConst is set it is an index into prog.constants, so the two numberings must not be
// mixed. symbolRef() is where the flags are turned into the matching kind of node.
struct Symbol
{
    bool isConst = false;
    bool isException = false; // a Catch variable: a text slot holding the message
    int index = 0;            // slot or constant index
    ScriptTypeRef type;
};

// A loop that encloses the statement being parsed. For Each is entered as Kw::For too, so "Exit
// For" finds either form.
struct LoopInfo
{
    Kw kind;
    int id;
};

// Creates a node with its source line set. Type, operands and the rest are left for the caller,
// which must set the type before the node is handed on, because coerce() and the operator checks
// read it.
template <typename T> std::unique_ptr<T> node(int line)
{
    auto n = std::make_unique<T>();
    n->line = line;
    return n;
}

// Picks the type two numbers meet in: Double beats UInt64, which beats Int64. An Integer with a
// UInt64 gives UInt64, and either of them with a Double gives Double. Both arguments are taken to
// be numeric; other types would come out as Int64 unnoticed.
ScriptType commonNumeric(ScriptType a, ScriptType b)
{
    if (a == ScriptType::Double || b == ScriptType::Double)
        return ScriptType::Double;
    if (a == ScriptType::UInt64 || b == ScriptType::UInt64)
        return ScriptType::UInt64;
    return ScriptType::Int64;
}

// Compiles one script into the program it is given. It borrows the source, the tokens, the
// literals and the context's member list by reference or address, so they must outlive it. run()
// is meant to be called once, on a program without functions.
class Compiler
{
public:
    Compiler(const QString& source, const ScriptLexer::Result& lexed, const ScriptContext* context,
             ScriptProgram& program)
        : src(source), t(lexed.tokens), literals(lexed.literals), prog(program)
    {
        if (context)
            members = &context->members();
        // kws and names run parallel to the token list, so one index serves all three. A token
        // that is no identifier keeps None and an empty name. Names are folded to lower case here,
        // which makes lookups of variables, methods and keywords independent of case; the original
        // spelling can still be cut from src.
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

    // The main function must be entered first: index 0 is how findSymbol() and parseStatement()
    // recognise top-level code, and the scan then numbers the declared methods from 1. Functions
    // are held by pointer, so fn and the pointers kept in call nodes stay valid while the list
    // grows.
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
    // The index of the current token, moved by nearly every parse function. Code that reads ahead
    // works on its own copy; code that parses a stretch twice saves p and puts it back.
    size_t p = 0;
    ScriptFunction* fn = nullptr;
    // Innermost scope last. It belongs to the function being compiled: parseMethod() sets the
    // outer stack aside and starts a fresh one.
    std::vector<QHash<QString, Symbol>> scopes;
    QHash<QString, Symbol> globalConsts;
    QHash<QString, int> functionsByName;
    // Keyed by the token index of the Sub or Function word. A method refused as a duplicate is
    // missing here, which is how parseMethod() tells its body from that of the method first
    // registered under the name.
    QHash<size_t, int> functionsByToken;
    std::vector<LoopInfo> loops;
    // Ids are not reused within a program, so a jump can name an outer loop without being mistaken
    // for a jump of an inner one.
    int nextLoopId = 1;
    int nesting = 0;

    // ---- tokens ----
    const ScriptToken& tok(size_t k) const { return t[std::min(k, t.size() - 1)]; }
    const ScriptToken& cur() const { return tok(p); }
    // Past the end this answers None, while tok() repeats the last token. Lookahead such as kw(p +
    // 1) thus needs no bounds check. Both rest on the token list being non-empty and ending in an
    // End token; without that, loops that run up to the line end would not stop.
    Kw kw(size_t k) const { return k < kws.size() ? kws[k] : Kw::None; }
    Kw curKw() const { return kw(p); }
    bool isOp(ScriptOp op, size_t k) const { return tok(k).kind == ScriptTok::Op && tok(k).op == op; }
    bool isOp(ScriptOp op) const { return isOp(op, p); }
    bool atLineEnd(size_t k) const
    {
        return tok(k).kind == ScriptTok::Newline || tok(k).kind == ScriptTok::End;
    }
    bool atLineEnd() const { return atLineEnd(p); }
    // Reports at a token the caller remembered, usually an operator, a name or an opening
    // parenthesis already passed. failHere() reports at the current token instead and lets the
    // lexer's own error code win over the one given. Neither returns, so code after them needs no
    // break or return.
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
        // The list stops growing at 100 errors while parsing goes on, so a long text that is no
        // script at all cannot fill it without bound.
        if (prog.errors.size() < 100)
            prog.errors.push_back(e);
    }
    // Stops on the Newline without taking it; consumeNewline() does that afterwards. Keeping the
    // two apart lets a failed statement and a good one leave through the same last step.
    void skipLine()
    {
        while (!atLineEnd())
            ++p;
    }
    // Checks that nothing is left on the line and moves nothing. The first leftover token picks
    // the message: after "x = (1))" it is the second ")", which gives TooManyParentheses rather
    // than a plain syntax error.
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
    // The name at token k where a script declares or mentions one of its own. It does not advance
    // p. Keywords are refused with ReservedIdentifier, so "Dim next As Integer" is reported at
    // "next".
    QString identName(size_t k) const
    {
        if (tok(k).kind != ScriptTok::Ident)
            fail(SyntaxError, k);
        if (kw(k) != Kw::None)
            fail(ReservedIdentifier, k);
        return names[k];
    }
    // Words at which parseBlock() hands control back. It does not decide whose end a word is: the
    // construct that opened the block looks at the word and either takes it or reports its own end
    // as missing. Until is not listed because it is read after Loop or Do, not at the start of a
    // line.
    bool isTerminator(Kw k) const
    {
        return k == Kw::End || k == Kw::Else || k == Kw::ElseIf || k == Kw::Case || k == Kw::Next ||
               k == Kw::Wend || k == Kw::Loop || k == Kw::Catch || k == Kw::Finally;
    }
    // Counts the levels of nested statements and expressions in one shared counter. The parser
    // recurses for each level, so a script with thousands of opening parentheses gets
    // ParserStackOverflow as an ordinary error instead of exhausting the thread's stack.
    struct NestGuard
    {
        int& n;
        NestGuard(Compiler& c) : n(c.nesting)
        {
            if (++n > ScriptLimits::kMaxNesting)
                c.fail(ParserStackOverflow);
        }
        ~NestGuard() { --n; }
    };

    // ---- scopes ----
    const Symbol* findSymbol(const QString& name) const
    {
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            const auto found = it->find(name);
            if (found != it->end())
                return &*found;
        }
        if (fn != prog.functions[0].get()) {
            const auto found = globalConsts.find(name);
            if (found != globalConsts.end())
                return &*found;
        }
        return nullptr;
    }
    // Returns the position in the context's member list, which the nodes store as their index, or
    // -1 without a context or a match. The comparison ignores case because the member names are
    // kept in the spelling the context gave them.
    int contextMember(const QString& name) const
    {
        if (!members)
            return -1;
        for (int k = 0; k < members->size(); ++k) {
            if (members->at(k).name.compare(name, Qt::CaseInsensitive) == 0)
                return k;
        }
        return -1;
    }
    // Looks at the innermost scope alone, so a block may reuse a name from outside it. Parameters
    // share a scope with the method's outermost statements, so a Dim there with a parameter's name
    // is refused.
    void checkNewName(const QString& name, size_t at)
    {
        if (scopes.back().contains(name))
            fail(RedefinedIdentifier, at);
    }
    // Takes a new slot from the current function for every declaration. Slots are not given back
    // when a scope closes: variables in two blocks that follow one another get different slots,
    // and slotCount ends as the number of slots the function needs.
    int declareLocal(const QString& name, ScriptTypeRef type, size_t at, bool isException = false)
    {
        checkNewName(name, at);
        Symbol s;
        s.isException = isException;
        s.index = fn->slotCount++;
        s.type = type;
        scopes.back().insert(name, s);
        return s.index;
    }

    // ---- types ----
    ScriptTypeRef parseType()
    {
        ScriptTypeRef type;
        if (cur().kind != ScriptTok::Ident)
            failHere(SyntaxError);
        if (!typeNamed(names[p], type.base))
            failHere(UnknownType);
        ++p;
        // Both parentheses must follow each other directly to make an array type: "String()" is
        // taken here, while in "String(5)" the "(" is left for the caller to report.
        if (isOp(ScriptOp::LParen) && isOp(ScriptOp::RParen, p + 1)) {
            type.array = true;
            p += 2;
        }
        return type;
    }

    // "As type" if it follows; returns whether it did.
    bool optionalType(ScriptTypeRef& type)
    {
        if (curKw() != Kw::As)
            return false;
        ++p;
        type = parseType();
        return true;
    }

    // The single place where implicit conversion is decided. An expression of the target type
    // passes through untouched, a number going to another numeric type is wrapped in a
    // ScriptConvertExpr, and anything else is an error. An Integer assigned to a Double variable
    // is wrapped; a String is refused. The caller's code is reported, except that a whole array
    // where TypeMismatch was asked for gets the more exact WholeArrayInExpression.
    ScriptExprPtr coerce(ScriptExprPtr e, ScriptTypeRef target, int code, size_t at)
    {
        requireValue(*e, at);
        if (e->type == target)
            return e;
        if (!target.array && !e->type.array && e->type.isNumeric() && target.isNumeric()) {
            auto c = node<ScriptConvertExpr>(e->line);
            c->type = target;
            c->inner = std::move(e);
            return c;
        }
        if (e->type.array && !target.array)
            fail(code == TypeMismatch ? WholeArrayInExpression : code, at);
        fail(code, at);
    }
    // Void is the type of a call that returns nothing. Checking for it first gives NoReturnValue
    // for "x = DoIt()" rather than a misleading type mismatch.
    void requireValue(const ScriptExpr& e, size_t at) const
    {
        if (e.type.base == ScriptType::Void && !e.type.array)
            fail(NoReturnValue, at);
    }
    // There is no conversion to Boolean: "If 1 Then" is a type mismatch, and the script has to
    // write a comparison.
    ScriptExprPtr condition(size_t at)
    {
        ScriptExprPtr e = parseExpr();
        requireValue(*e, at);
        if (!e->type.isScalar(ScriptType::Boolean))
            fail(TypeMismatch, at);
        return e;
    }

    // ---- expressions ----
    ScriptExprPtr parseExpr()
    {
        // Parenthesised expressions, arguments and array indexes all come back through here, so
        // this guard counts each of those levels.
        NestGuard guard(*this);
        ScriptExprPtr lhs = parseAnd();
        while (curKw() == Kw::Or || curKw() == Kw::Xor) {
            const size_t at = p;
            const ScriptBinOp op = curKw() == Kw::Or ? ScriptBinOp::BitOr : ScriptBinOp::BitXor;
            ++p;
            lhs = makeLogic(op, std::move(lhs), parseAnd(), at);
        }
        return lhs;
    }
    ScriptExprPtr parseAnd()
    {
        ScriptExprPtr lhs = parseCompare();
        while (curKw() == Kw::And) {
            const size_t at = p++;
            lhs = makeLogic(ScriptBinOp::BitAnd, std::move(lhs), parseCompare(), at);
        }
        return lhs;
    }
    // The comparison operator at the current token, if it is one.
    bool comparisonAt(ScriptBinOp& op) const
    {
        if (cur().kind != ScriptTok::Op)
            return false;
        switch (cur().op) {
        case ScriptOp::Eq:
            op = ScriptBinOp::Eq;
            return true;
        case ScriptOp::Ne:
            op = ScriptBinOp::Ne;
            return true;
        case ScriptOp::Lt:
            op = ScriptBinOp::Lt;
            return true;
        case ScriptOp::Gt:
            op = ScriptBinOp::Gt;
            return true;
        case ScriptOp::Le:
            op = ScriptBinOp::Le;
            return true;
        case ScriptOp::Ge:
            op = ScriptBinOp::Ge;
            return true;
        default:
            return false;
        }
    }
    // Comparisons chain from the left like other operators: "1 = 1 = True" first compares the
    // numbers and then compares the Boolean result with True. "1 = 1 = 1" fails, because a Boolean
    // does not compare with a number.
    ScriptExprPtr parseCompare()
    {
        ScriptExprPtr lhs = parseAdd();
        for (;;) {
            ScriptBinOp op;
            if (!comparisonAt(op))
                return lhs;
            const size_t at = p++;
            lhs = makeBinary(op, std::move(lhs), parseAdd(), at);
        }
    }
    ScriptExprPtr parseAdd()
    {
        ScriptExprPtr lhs = parseMul();
        while (isOp(ScriptOp::Plus) || isOp(ScriptOp::Minus)) {
            const size_t at = p;
            const ScriptBinOp op = isOp(ScriptOp::Plus) ? ScriptBinOp::Add : ScriptBinOp::Sub;
            ++p;
            lhs = makeBinary(op, std::move(lhs), parseMul(), at);
        }
        return lhs;
    }
    ScriptExprPtr parseMul()
    {
        ScriptExprPtr lhs = parseNot();
        for (;;) {
            ScriptBinOp op;
            if (isOp(ScriptOp::Star))
                op = ScriptBinOp::Mul;
            else if (isOp(ScriptOp::Slash))
                op = ScriptBinOp::Div;
            else if (isOp(ScriptOp::Backslash))
                op = ScriptBinOp::IntDiv;
            else if (curKw() == Kw::Mod)
                op = ScriptBinOp::Mod;
            else
                return lhs;
            const size_t at = p++;
            lhs = makeBinary(op, std::move(lhs), parseNot(), at);
        }
    }
    // Not applies to a Boolean or to an integer and keeps the operand's type, so the node's type
    // tells which of the two is meant. The recursion accepts "Not Not a", and the guard counts
    // each step of it.
    ScriptExprPtr parseNot()
    {
        if (curKw() != Kw::Not)
            return parseNeg();
        NestGuard guard(*this);
        const size_t at = p++;
        ScriptExprPtr operand = parseNot();
        requireValue(*operand, at);
        if (!operand->type.isScalar(ScriptType::Boolean) && !operand->type.isInteger())
            fail(LogicNeedsBoolean, at);
        auto n = node<ScriptNotExpr>(tok(at).line);
        n->type = operand->type;
        n->operand = std::move(operand);
        return n;
    }
    // The sign binds looser than ^, so "-2 ^ 2" is -(2 ^ 2), which is -4. A plus sign leaves no
    // node behind, but its operand must still be numeric: + before a String is an error.
    ScriptExprPtr parseNeg()
    {
        if (!isOp(ScriptOp::Minus) && !isOp(ScriptOp::Plus))
            return parsePow();
        NestGuard guard(*this);
        const size_t at = p;
        const bool minus = isOp(ScriptOp::Minus);
        ++p;
        ScriptExprPtr operand = parseNeg();
        requireValue(*operand, at);
        if (!operand->type.isNumeric())
            fail(UndefinedOperator, at);
        if (!minus)
            return operand;
        auto n = node<ScriptNegExpr>(tok(at).line);
        n->type = operand->type;
        n->operand = std::move(operand);
        return n;
    }
    // Powers group from the left: "2 ^ 3 ^ 2" is (2 ^ 3) ^ 2, which is 64. A signed exponent goes
    // through parseNeg(), which also takes the powers after it, so "2 ^ -3 ^ 2" is 2 ^ -(3 ^ 2).
    ScriptExprPtr parsePow()
    {
        ScriptExprPtr lhs = parsePostfix();
        while (isOp(ScriptOp::Caret)) {
            const size_t at = p++;
            ScriptExprPtr rhs = (isOp(ScriptOp::Minus) || isOp(ScriptOp::Plus)) ? parseNeg() : parsePostfix();
            lhs = makeBinary(ScriptBinOp::Pow, std::move(lhs), std::move(rhs), at);
        }
        return lhs;
    }

    // A long chain "a + b + c + ..." is parsed in a loop, not by recursion; its height is bounded here.
    int chainDepth(const ScriptExprPtr& lhs, const ScriptExprPtr& rhs, size_t at) const
    {
        // Two levels per operator: one for its own node and one for the conversion that coerce()
        // may put between it and an operand. In "a + b + c" the second + therefore lies two above
        // the first. Later recursive walks of the tree go as deep as it is high, so the limit
        // protects them as well.
        const int depth = std::max(lhs->depth, rhs->depth) + 2;
        if (depth > ScriptLimits::kMaxExpressionDepth)
            fail(ParserStackOverflow, at);
        return depth;
    }

    // And, Or and Xor have two meanings, chosen by the operands. Two Booleans make a
    // ScriptLogicExpr; two integers go on to makeBinary() as a bitwise operation. A mixture such
    // as "True And 1", or a Double, is refused with LogicNeedsBoolean.
    ScriptExprPtr makeLogic(ScriptBinOp op, ScriptExprPtr lhs, ScriptExprPtr rhs, size_t at)
    {
        const int depth = chainDepth(lhs, rhs, at);
        requireValue(*lhs, at);
        requireValue(*rhs, at);
        if (lhs->type.isScalar(ScriptType::Boolean) && rhs->type.isScalar(ScriptType::Boolean)) {
            auto n = node<ScriptLogicExpr>(tok(at).line);
            n->type = {ScriptType::Boolean, false};
            n->op = op;
            n->lhs = std::move(lhs);
            n->rhs = std::move(rhs);
            n->depth = depth;
            return n;
        }
        if (lhs->type.isInteger() && rhs->type.isInteger())
            return makeBinary(op, std::move(lhs), std::move(rhs), at);
        fail(LogicNeedsBoolean, at);
    }

    // Decides what an operator means for its two operand types. The node gets two types:
    // operandType, in which the work is done, and type, that of the result; "1 < 2" works on Int64
    // and yields Boolean. The operand types and the depth are read at the top because finish moves
    // the operands away.
    ScriptExprPtr makeBinary(ScriptBinOp op, ScriptExprPtr lhs, ScriptExprPtr rhs, size_t at)
    {
        const int depth = chainDepth(lhs, rhs, at);
        requireValue(*lhs, at);
        requireValue(*rhs, at);
        const ScriptTypeRef lt = lhs->type;
        const ScriptTypeRef rt = rhs->type;
        if (lt.array || rt.array)
            fail(WholeArrayInExpression, at);
        auto n = node<ScriptBinaryExpr>(tok(at).line);
        n->op = op;
        // Completes the node and gives it away together with both operands, so it can run just
        // once per call. With convert set, both sides are brought to the operand type; without it
        // they keep the types they have.
        auto finish = [&](ScriptType operand, ScriptType result, bool convert) -> ScriptExprPtr {
            n->operandType = operand;
            n->type = {result, false};
            n->depth = depth;
            n->lhs = convert ? coerce(std::move(lhs), {operand, false}, TypeMismatch, at) : std::move(lhs);
            n->rhs = convert ? coerce(std::move(rhs), {operand, false}, TypeMismatch, at) : std::move(rhs);
            return std::move(n);
        };
        const bool bothNum = lt.isNumeric() && rt.isNumeric();
        const bool bothStr = lt.base == ScriptType::String && rt.base == ScriptType::String;
        const bool bothBool = lt.base == ScriptType::Boolean && rt.base == ScriptType::Boolean;
        switch (op) {
        case ScriptBinOp::Eq:
        case ScriptBinOp::Ne:
        case ScriptBinOp::Lt:
        case ScriptBinOp::Gt:
        case ScriptBinOp::Le:
        case ScriptBinOp::Ge:
            if (bothStr)
                return finish(ScriptType::String, ScriptType::Boolean, false);
            if (bothNum) {
                // Numbers are compared without conversion nodes. The operand type is Double as
                // soon as one side is Double and Int64 otherwise, also where a side is UInt64; the
                // operands keep their own types in the tree.
                const ScriptType c = commonNumeric(lt.base, rt.base);
                return finish(c == ScriptType::Double ? ScriptType::Double : ScriptType::Int64,
                              ScriptType::Boolean, false);
            }
            if (bothBool) {
                // Booleans can be tested for equality but have no order, so "True < False" is an
                // undefined operator.
                if (op != ScriptBinOp::Eq && op != ScriptBinOp::Ne)
                    fail(UndefinedOperator, at);
                return finish(ScriptType::Boolean, ScriptType::Boolean, false);
            }
            fail(TypeMismatch, at);
        case ScriptBinOp::Add:
            if (bothStr) {
                // A + between two Strings is stored as Concat, which no token stands for. A String
                // with a number misses this branch, falls through to the arithmetic case and is
                // refused: "a" + 1 needs an explicit conversion in the script.
                n->op = ScriptBinOp::Concat;
                return finish(ScriptType::String, ScriptType::String, false);
            }
            [[fallthrough]];
        case ScriptBinOp::Sub:
        case ScriptBinOp::Mul:
        case ScriptBinOp::Mod:
            if (!bothNum)
                fail(UndefinedOperator, at);
            {
                // Both sides are converted to the common type and the result has it too: Integer +
                // Double is worked out in Double, Integer + UInt64 in UInt64.
                const ScriptType c = commonNumeric(lt.base, rt.base);
                return finish(c, c, true);
            }
        case ScriptBinOp::Div:
        case ScriptBinOp::Pow:
            if (!bothNum)
                fail(UndefinedOperator, at);
            // Division and power always work in Double, even for two integers, so "7 / 2" is 3.5.
            // The backslash is the operator that stays with integers.
            return finish(ScriptType::Double, ScriptType::Double, true);
        case ScriptBinOp::IntDiv: {
            if (!bothNum)
                fail(UndefinedOperator, at);
            const ScriptType l = lt.base == ScriptType::Double ? ScriptType::Int64 : lt.base;
            const ScriptType r = rt.base == ScriptType::Double ? ScriptType::Int64 : rt.base;
            const ScriptType c = commonNumeric(l, r);
            return finish(c, c, true);
        }
        // Reached through makeLogic(), which has already made sure that both sides are integers,
        // so nothing is checked again here.
        case ScriptBinOp::BitAnd:
        case ScriptBinOp::BitOr:
        case ScriptBinOp::BitXor: {
            const ScriptType c = commonNumeric(lt.base, rt.base);
            return finish(c, c, true);
        }
        case ScriptBinOp::Concat:
            break;
        }
        fail(UndefinedOperator, at);
    }

    // An argument remembers its first token, where an error about it is reported.
    void parseArgument(std::vector<ScriptExprPtr>& args)
    {
        const size_t argAt = p;
        args.push_back(parseExpr());
        args.back()->token = int(argAt);
    }

    // Starts on the "(" and ends just past the matching ")". If the line ends first, the error
    // points at the opening parenthesis, as the place where the missing one belongs cannot be
    // known. After a comma another argument must follow, so "f(1,)" fails at the ")".
    std::vector<ScriptExprPtr> parseArgsInParens()
    {
        std::vector<ScriptExprPtr> args;
        const size_t open = p;
        expectOp(ScriptOp::LParen);
        if (isOp(ScriptOp::RParen)) {
            ++p;
            return args;
        }
        for (;;) {
            parseArgument(args);
            if (isOp(ScriptOp::Comma)) {
                ++p;
                continue;
            }
            if (isOp(ScriptOp::RParen)) {
                ++p;
                return args;
            }
            if (atLineEnd())
                fail(TooFewParentheses, open);
            failHere(SyntaxError);
        }
    }

    // The argument list after a name, if one follows; returns whether one did.
    bool optionalArgs(std::vector<ScriptExprPtr>& args)
    {
        if (!isOp(ScriptOp::LParen))
            return false;
        args = parseArgsInParens();
        return true;
    }

    // Applies any number of ".name" and "(index)" parts to a primary expression, each taking the
    // result so far as its receiver. A "(" is taken only after an array; after any other value it
    // is left standing and fails as a leftover token.
    ScriptExprPtr parsePostfix()
    {
        ScriptExprPtr e = parsePrimary();
        for (;;) {
            if (isOp(ScriptOp::Dot)) {
                ++p;
                const size_t nameAt = p;
                if (cur().kind != ScriptTok::Ident)
                    failHere(SyntaxError);
                // The lower-case name is read directly and not through identName(), because a
                // reserved word is acceptable as a member name after a dot.
                const QString name = names[p];
                ++p;
                std::vector<ScriptExprPtr> args;
                const bool parens = optionalArgs(args);
                e = memberCall(std::move(e), name, std::move(args), parens, nameAt);
                continue;
            }
            if (isOp(ScriptOp::LParen) && e->type.array) {
                const size_t at = p;
                std::vector<ScriptExprPtr> args = parseArgsInParens();
                e = indexArray(std::move(e), std::move(args), at);
                continue;
            }
            return e;
        }
    }

    // Wraps a value known while compiling: a string literal, True or False, the error number of an
    // exception, or the False that stands in for a broken condition. The type is copied before the
    // value is moved away.
    static ScriptExprPtr valueExpr(ScriptValue value, int line)
    {
        auto n = node<ScriptValueExpr>(line);
        n->type = {value.type, false};
        n->value = std::move(value);
        return n;
    }

    ScriptExprPtr parsePrimary()
    {
        const ScriptToken& tk = cur();
        const size_t at = p;
        switch (tk.kind) {
        // The token's value is an index into the lexer's literals. The node stores that index and
        // the literal's type, not the number itself, so a program has to be used with the literals
        // of the same lexer result.
        case ScriptTok::Number: {
            auto n = node<ScriptLiteralExpr>(tk.line);
            n->index = tk.value;
            n->type = {literals[size_t(tk.value)].type, false};
            ++p;
            return n;
        }
        case ScriptTok::String:
            ++p;
            return valueExpr(ScriptValue::ofString(ScriptLexer::stringValue(src, tk)), tk.line);
        case ScriptTok::Error:
            fail(tk.value, at);
        case ScriptTok::Op:
            if (tk.op == ScriptOp::LParen) {
                NestGuard guard(*this);
                ++p;
                ScriptExprPtr e = parseExpr();
                // When the line ends before the ")" the error is TooFewParentheses at the opening
                // one; when another token stands there, it is a syntax error at that token. "(1 +
                // 2" shows the first case, "(1 2)" the second.
                if (!isOp(ScriptOp::RParen))
                    fail(atLineEnd() ? TooFewParentheses : SyntaxError, atLineEnd() ? at : p);
                ++p;
                return e;
            }
            if (tk.op == ScriptOp::Colon)
                fail(PairNotAllowed, at);
            fail(SyntaxError, at);
        case ScriptTok::Ident:
            break;
        default:
            fail(SyntaxError, at);
        }
        // True and False are the only keywords that can begin an expression. A few others get a
        // message of their own because they are valid in the full language but have no meaning in
        // a script; the rest are syntax errors.
        switch (kw(at)) {
        case Kw::None:
            break;
        case Kw::True:
        case Kw::False:
            ++p;
            return valueExpr(ScriptValue::ofBool(kw(at) == Kw::True), tk.line);
        case Kw::Self:
            fail(SelfInModule, at);
        case Kw::Me:
            fail(MeInModule, at);
        case Kw::Super:
            fail(SuperInModule, at);
        case Kw::New:
            fail(NewNotAllowed, at);
        default:
            fail(SyntaxError, at);
        }
        // Applies just where the script has no variable or constant of that name, so a script's
        // own "bitwise" keeps its meaning. The module name and the dot are skipped, and the member
        // is then parsed like any plain name.
        if (names[at] == QLatin1String("bitwise") && isOp(ScriptOp::Dot, at + 1) &&
            tok(at + 2).kind == ScriptTok::Ident && !findSymbol(names[at])) {
            // "Bitwise.ShiftLeft(...)": the module's functions are built-ins of their own names.
            p = at + 2;
            return parsePrimary();
        }
        const QString& name = names[at];
        if (name == QLatin1String("gettypeinfo"))
            fail(GetTypeInfoNotAllowed, at);
        ++p;
        std::vector<ScriptExprPtr> args;
        const bool parens = optionalArgs(args);
        return nameCall(name, std::move(args), parens, at);
    }

    // Arrays have one dimension. Empty parentheses mean the array as a whole, which is no element,
    // and two or more indexes are refused with NotAnArray. The same code answers "x(1)" where x is
    // a plain variable.
    ScriptExprPtr indexArray(ScriptExprPtr array, std::vector<ScriptExprPtr> args, size_t at)
    {
        if (!array->type.array)
            fail(NotAnArray, at);
        if (args.size() != 1)
            fail(args.empty() ? WholeArrayInExpression : NotAnArray, at);
        ScriptExprPtr index = arrayBound(std::move(args[0]), at);
        auto n = node<ScriptElementExpr>(tok(at).line);
        n->type = {array->type.base, false};
        n->array = std::move(array);
        n->index = std::move(index);
        return n;
    }

    // An array index, size or upper bound: an integer, taken as Integer.
    ScriptExprPtr arrayBound(ScriptExprPtr e, size_t at)
    {
        // The two codes separate a number with a fraction part from something that is no number:
        // "a(1.5)" gives ArrayBoundsNotInteger, a String index gives TypeMismatch. An unsigned
        // index passes and is converted.
        if (!e->type.isInteger())
            fail(e->type.isNumeric() ? ArrayBoundsNotInteger : TypeMismatch, at);
        return coerce(std::move(e), {ScriptType::Int64, false}, TypeMismatch, at);
    }

    // The exception test must come first: a Catch variable is an ordinary String slot by type, and
    // only its special node lets memberCall() recognise "e.Message". Used on its own, the same
    // node serves as the message text.
    ScriptExprPtr symbolRef(const Symbol& s, int line)
    {
        if (s.isException)
            return localRef<ScriptExceptionRefExpr>(s.index, s.type, line);
        if (s.isConst) {
            auto n = node<ScriptConstRefExpr>(line);
            n->index = s.index;
            n->type = s.type;
            return n;
        }
        return localRef(s.index, s.type, line);
    }

    template <typename T = ScriptLocalExpr>
    static std::unique_ptr<T> localRef(int slot, ScriptTypeRef type, int line)
    {
        // The concrete type is returned, not ScriptExprPtr, so that the For statements can store
        // the result directly as their assignable counter or variable.
        auto n = node<T>(line);
        n->slot = slot;
        n->type = type;
        return n;
    }

    // Resolves a plain name in a fixed order: variables and constants, members of the context, the
    // script's methods, Array, and last the built-ins. An earlier kind hides a later one, so a
    // script may declare a variable or method with a built-in's name. parens tells "x()" from "x",
    // a difference the argument list alone cannot show.
    ScriptExprPtr nameCall(const QString& name, std::vector<ScriptExprPtr> args, bool parens, size_t at)
    {
        const int line = tok(at).line;
        if (const Symbol* s = findSymbol(name)) {
            ScriptExprPtr ref = symbolRef(*s, line);
            if (!parens)
                return ref;
            return indexArray(std::move(ref), std::move(args), at);
        }
        const int member = contextMember(name);
        if (member >= 0) {
            const ScriptContextMember& m = members->at(member);
            if (!m.isMethod) {
                if (parens)
                    fail(NotAnArray, at);
                auto n = node<ScriptContextPropExpr>(line);
                n->index = member;
                n->type = {m.type, false};
                return n;
            }
            // Minimum and maximum are the same number, because the parameters of a context method
            // cannot be left out.
            checkCount(int(args.size()), int(m.parameters.size()), int(m.parameters.size()), at);
            auto n = node<ScriptContextCallExpr>(line);
            n->index = member;
            n->type = {m.type, false};
            for (size_t k = 0; k < args.size(); ++k) {
                const size_t argAt = argPos(args[k], at);
                n->args.push_back(coerce(std::move(args[k]), {m.parameters[qsizetype(k)], false},
                                         IncompatibleParameters, argAt));
            }
            return n;
        }
        const auto userFn = functionsByName.find(name);
        if (userFn != functionsByName.end()) {
            // The signature was filled in by prepassMethods(), so parameters and return type are
            // known here even when the body is further down or is the one being compiled now, as
            // in recursion.
            const ScriptFunction* f = prog.functions[size_t(*userFn)].get();
            checkCount(int(args.size()), int(f->parameters.size()), int(f->parameters.size()), at);
            auto n = node<ScriptUserCallExpr>(line);
            n->function = f;
            n->type = f->returnType;
            for (size_t k = 0; k < args.size(); ++k) {
                const ScriptLValue* target = nullptr;
                const size_t argAt = argPos(args[k], at);
                // A ByRef argument must be something assignable and have exactly the parameter's
                // type, since a conversion node could not be written back to: an Integer variable
                // is refused for a ByRef Double. target stays valid after the move below, because
                // just the owning pointer changes hands and the node stays where it is.
                if (f->byRef[k]) {
                    target = dynamic_cast<const ScriptLValue*>(args[k].get());
                    if (!target || args[k]->type != f->parameters[k])
                        fail(target ? IncompatibleParameters : ByRefNeedsVariable, argAt);
                    // The argument is evaluated by value first, then written back through the same node.
                    n->args.push_back(std::move(args[k]));
                } else {
                    n->args.push_back(
                        coerce(std::move(args[k]), f->parameters[k], IncompatibleParameters, argAt));
                }
                // One entry per argument, null for those passed by value, so both lists can be
                // walked with the same index.
                n->byRefTargets.push_back(target);
            }
            return n;
        }
        // Checked after the script's methods, so a script may define its own Array. The word can
        // get this far because keywordTable() takes it out of the reserved words.
        if (name == QLatin1String("array"))
            return arrayLiteral(std::move(args), at);
        return builtinCall(name, std::move(args), at, false);
    }

    // token is negative on an expression that was not read as an argument, for example a receiver
    // put in front of the list by memberCall(). Errors about it are then reported at the name of
    // the call.
    static size_t argPos(const ScriptExprPtr& arg, size_t fallback)
    {
        return arg && arg->token >= 0 ? size_t(arg->token) : fallback;
    }

    // A negative maxArgs means that there is no upper limit.
    void checkCount(int given, int minArgs, int maxArgs, size_t at) const
    {
        if (given < minArgs)
            fail(NotEnoughParameters, at);
        if (maxArgs >= 0 && given > maxArgs)
            fail(TooManyParameters, at);
    }

    // The element type is settled over all items before any is converted: Array(1, 2.5) first
    // finds Double and then converts the 1. Numbers may mix, other types must all be the same, so
    // Array(1, "a") fails. An empty Array() is refused, since nothing would tell its element type.
    ScriptExprPtr arrayLiteral(std::vector<ScriptExprPtr> args, size_t at)
    {
        if (args.empty())
            fail(NotEnoughParameters, at);
        ScriptTypeRef type = args[0]->type;
        requireValue(*args[0], at);
        for (const ScriptExprPtr& a : args) {
            requireValue(*a, at);
            if (a->type.array)
                fail(WholeArrayInExpression, at);
            if (a->type.isNumeric() && type.isNumeric())
                type.base = commonNumeric(type.base, a->type.base);
            else if (a->type != type)
                fail(IncompatibleParameters, at);
        }
        auto n = node<ScriptArrayLiteralExpr>(tok(at).line);
        n->type = {type.base, true};
        for (ScriptExprPtr& a : args)
            n->items.push_back(coerce(std::move(a), {type.base, false}, IncompatibleParameters, at));
        return n;
    }

    // Says whether an argument may be given at all, not whether it already has the final type.
    // Int, Dbl and Num all accept every numeric type; builtinCall() adds the conversions
    // afterwards.
    bool acceptsKind(ScriptArgKind kind, const ScriptTypeRef& type) const
    {
        switch (kind) {
        case ScriptArgKind::Str:
            return type.isScalar(ScriptType::String);
        case ScriptArgKind::Int:
        case ScriptArgKind::Dbl:
        case ScriptArgKind::Num:
            return type.isNumeric();
        case ScriptArgKind::Bool:
            return type.isScalar(ScriptType::Boolean);
        case ScriptArgKind::Scalar:
            return !type.array && type.base != ScriptType::Void;
        case ScriptArgKind::StrArray:
            return type.array && type.base == ScriptType::String;
        case ScriptArgKind::AnyArray:
            return type.array;
        }
        return false;
    }

    // Entries with the same name are told apart by the number of arguments alone: the first whose
    // range fits is taken, and the argument types are then checked against that entry without
    // trying the next. asMethod changes nothing but the code for an unknown name.
    ScriptExprPtr builtinCall(const QString& name, std::vector<ScriptExprPtr> args, size_t at, bool asMethod)
    {
        const QList<const ScriptBuiltin*> candidates = ScriptBuiltins::lookup(name);
        if (candidates.isEmpty())
            fail(asMethod ? UndefinedMember : UndefinedIdentifier, at);
        const int n = int(args.size());
        const ScriptBuiltin* chosen = nullptr;
        int maxMax = 0;
        for (const ScriptBuiltin* b : candidates) {
            if (n >= b->minArgs && (b->maxArgs < 0 || n <= b->maxArgs)) {
                chosen = b;
                break;
            }
            // Needed just for the message when no entry fits. An entry without a limit counts as a
            // very large maximum, so a call it rejects is reported as having too few arguments and
            // not too many.
            maxMax = b->maxArgs < 0 ? 1 << 20 : std::max(maxMax, b->maxArgs);
        }
        if (!chosen)
            fail(n > maxMax ? TooManyParameters : NotEnoughParameters, at);
        ScriptType common = ScriptType::Int64;
        bool anyNum = false;
        for (int k = 0; k < n; ++k) {
            const size_t argAt = argPos(args[size_t(k)], at);
            requireValue(*args[size_t(k)], argAt);
            if (!acceptsKind(chosen->kindAt(k), args[size_t(k)]->type))
                fail(IncompatibleParameters, argAt);
            // Arguments of kind Num must agree on one type, so it has to be known before the
            // second loop converts them. An Integer followed by a Double makes common Double; the
            // Integer is then converted, and a SameNum result is Double as well.
            if (chosen->kindAt(k) == ScriptArgKind::Num) {
                common =
                    anyNum ? commonNumeric(common, args[size_t(k)]->type.base) : args[size_t(k)]->type.base;
                anyNum = true;
            }
        }
        auto call = node<ScriptBuiltinCallExpr>(tok(at).line);
        call->builtin = chosen;
        for (int k = 0; k < n; ++k) {
            ScriptExprPtr& a = args[size_t(k)];
            switch (chosen->kindAt(k)) {
            case ScriptArgKind::Int:
                // Only a Double is converted for an Int parameter. A UInt64 is passed on
                // unchanged, so its upper half is not forced into Int64 here.
                if (a->type.base == ScriptType::Double)
                    a = coerce(std::move(a), {ScriptType::Int64, false}, IncompatibleParameters, at);
                break;
            case ScriptArgKind::Dbl:
                a = coerce(std::move(a), {ScriptType::Double, false}, IncompatibleParameters, at);
                break;
            case ScriptArgKind::Num:
                a = coerce(std::move(a), {common, false}, IncompatibleParameters, at);
                break;
            default:
                break;
            }
            call->args.push_back(std::move(a));
        }
        switch (chosen->result) {
        case ScriptResultKind::Void:
            call->type = {ScriptType::Void, false};
            break;
        case ScriptResultKind::Str:
            call->type = {ScriptType::String, false};
            break;
        case ScriptResultKind::Int:
            call->type = {ScriptType::Int64, false};
            break;
        case ScriptResultKind::UInt:
            call->type = {ScriptType::UInt64, false};
            break;
        case ScriptResultKind::Dbl:
            call->type = {ScriptType::Double, false};
            break;
        case ScriptResultKind::Bool:
            call->type = {ScriptType::Boolean, false};
            break;
        case ScriptResultKind::SameNum:
            call->type = {common, false};
            break;
        case ScriptResultKind::StrArray:
            call->type = {ScriptType::String, true};
            break;
        }
        return call;
    }

    // Chooses by the kind of receiver. A caught exception has two members of its own, an array has
    // the table below, and any other value becomes the first argument of a built-in: "x.Name(y)"
    // is compiled as "Name(x, y)".
    ScriptExprPtr memberCall(ScriptExprPtr receiver, const QString& name, std::vector<ScriptExprPtr> args,
                             bool parens, size_t at)
    {
        requireValue(*receiver, at);
        const int line = tok(at).line;
        // This test has to stand before the others, because the exception's type is String and its
        // members would otherwise be looked up as built-ins.
        if (dynamic_cast<const ScriptExceptionRefExpr*>(receiver.get())) {
            // The caught exception: its message, and an error number that is always 0.
            if (!args.empty())
                fail(TooManyParameters, at);
            if (name == QLatin1String("message"))
                return receiver;
            if (name == QLatin1String("errornumber"))
                return valueExpr(ScriptValue::ofInt(0), line);
            fail(UndefinedMember, at);
        }
        if (receiver->type.array) {
            // Maps the lower-case name to the operation and to its exact number of arguments.
            // Several spellings lead to one operation, so a further alias needs nothing but
            // another row.
            static const QHash<QString, std::pair<ScriptArrayMethod, int>> methods = {
                {QStringLiteral("append"), {ScriptArrayMethod::Append, 1}},
                {QStringLiteral("add"), {ScriptArrayMethod::Append, 1}},
                {QStringLiteral("insert"), {ScriptArrayMethod::Insert, 2}},
                {QStringLiteral("addat"), {ScriptArrayMethod::Insert, 2}},
                {QStringLiteral("remove"), {ScriptArrayMethod::Remove, 1}},
                {QStringLiteral("removeat"), {ScriptArrayMethod::Remove, 1}},
                {QStringLiteral("ubound"), {ScriptArrayMethod::LastIndex, 0}},
                {QStringLiteral("lastindex"), {ScriptArrayMethod::LastIndex, 0}},
                {QStringLiteral("lastrowindex"), {ScriptArrayMethod::LastIndex, 0}},
                {QStringLiteral("count"), {ScriptArrayMethod::Count, 0}},
                {QStringLiteral("indexof"), {ScriptArrayMethod::IndexOf, 1}},
                {QStringLiteral("pop"), {ScriptArrayMethod::Pop, 0}},
                {QStringLiteral("removeall"), {ScriptArrayMethod::RemoveAll, 0}},
                {QStringLiteral("sort"), {ScriptArrayMethod::Sort, 0}},
            };
            const auto it = methods.find(name);
            if (it == methods.end()) {
                // Join is a built-in that takes the array first, not an array operation with its
                // own node, so it leaves the table's path and is checked like any other built-in
                // call.
                if (name == QLatin1String("join")) {
                    args.insert(args.begin(), std::move(receiver));
                    return builtinCall(name, std::move(args), at, true);
                }
                fail(UndefinedMember, at);
            }
            checkCount(int(args.size()), it->second, it->second, at);
            auto n = node<ScriptArrayMethodExpr>(line);
            n->method = it->first;
            const ScriptTypeRef element{receiver->type.base, false};
            switch (n->method) {
            case ScriptArrayMethod::Append:
            case ScriptArrayMethod::IndexOf:
                // The value takes on the element type: appending 1 to a Double array converts it,
                // appending a String is an error. For IndexOf the same step makes the value
                // comparable with the elements.
                args[0] = coerce(std::move(args[0]), element, IncompatibleParameters, at);
                break;
            case ScriptArrayMethod::Insert:
                // The position comes first and the value second. A position of any numeric type is
                // converted to Int64 here, whereas an index in parentheses must already be an
                // integer.
                args[0] = coerce(std::move(args[0]), {ScriptType::Int64, false}, IncompatibleParameters, at);
                args[1] = coerce(std::move(args[1]), element, IncompatibleParameters, at);
                break;
            case ScriptArrayMethod::Remove:
                args[0] = coerce(std::move(args[0]), {ScriptType::Int64, false}, IncompatibleParameters, at);
                break;
            default:
                break;
            }
            switch (n->method) {
            case ScriptArrayMethod::LastIndex:
            case ScriptArrayMethod::Count:
            case ScriptArrayMethod::IndexOf:
                n->type = {ScriptType::Int64, false};
                break;
            case ScriptArrayMethod::Pop:
                // Pop is the one operation that yields an element. Remove has no result, so "x =
                // a.Remove(0)" is reported as having no return value.
                n->type = element;
                break;
            default:
                n->type = {ScriptType::Void, false};
                break;
            }
            n->array = std::move(receiver);
            n->args = std::move(args);
            return n;
        }
        Q_UNUSED(parens);
        args.insert(args.begin(), std::move(receiver));
        return builtinCall(name, std::move(args), at, true);
    }

    // ---- statements ----
    void parseBlock(ScriptBlock& out, bool topLevel)
    {
        for (;;) {
            while (cur().kind == ScriptTok::Newline)
                ++p;
            if (cur().kind == ScriptTok::End)
                return;
            // Inside a block the word is left in place for the construct that opened the block. At
            // the top level no construct is open, so the word is an error; its line must be
            // skipped, or the loop would stand on it forever.
            if (isTerminator(curKw())) {
                if (!topLevel)
                    return;
                record(Fail{SyntaxError, p});
                skipLine();
                continue;
            }
            statement(out, topLevel);
        }
    }

    // The unit of recovery: an error in a statement costs that statement and the rest of its line,
    // and the next line is parsed as usual. No Fail gets past here, which lets parseBlock() and
    // its callers restore their stacks with plain code after it.
    void statement(ScriptBlock& out, bool topLevel)
    {
        try {
            blockEndMissing = false;
            parseStatement(out, topLevel);
            // When a block's end is missing, p stands on a word that belongs to an outer block and
            // not at a line end. Take a While without Wend inside an If: the While stops at "End
            // If", is reported at its own line, and the If still finds its end. Checking for the
            // line end here would add a second, false error at "End".
            if (!blockEndMissing)
                endStatement();
            blockEndMissing = false;
        } catch (const Fail& f) {
            record(f);
            skipLine();
        }
        consumeNewline();
    }

    // Chooses the statement by its first word. It leaves p behind the statement but does not check
    // the line end, because a one-line If has to go on with Else on the same line; statement()
    // does the check. The branches that fail do not return and so need no break.
    void parseStatement(ScriptBlock& out, bool topLevel)
    {
        NestGuard guard(*this);
        switch (curKw()) {
        case Kw::Dim:
        case Kw::Var:
            parseDim(out);
            return;
        case Kw::Const:
            parseConst();
            return;
        case Kw::If:
            parseIf(out);
            return;
        case Kw::Select:
            parseSelect(out);
            return;
        case Kw::For:
            parseFor(out);
            return;
        case Kw::While:
            parseWhile(out);
            return;
        case Kw::Do:
            parseDo(out);
            return;
        case Kw::Exit:
            parseExit(out);
            return;
        case Kw::Continue:
            parseContinue(out);
            return;
        case Kw::Return:
            parseReturn(out);
            return;
        case Kw::Redim:
            parseRedim(out);
            return;
        case Kw::Declare:
            failHere(DeclareNotAllowed);
        case Kw::Goto:
            failHere(GotoTargetNotFound);
        case Kw::Try:
            parseTry(out);
            return;
        case Kw::Self:
            failHere(SelfInModule);
        case Kw::Me:
            failHere(MeInModule);
        case Kw::Super:
            failHere(SuperInModule);
        case Kw::Modifier:
            // A modifier is accepted in front of a method and has no further effect. p must move
            // on to Sub or Function, since parseMethod() finds the method by the index of that
            // token.
            if (kw(p + 1) != Kw::Sub && kw(p + 1) != Kw::Function)
                failHere(SyntaxError);
            ++p;
            [[fallthrough]];
        case Kw::Sub:
        case Kw::Function:
            // A method may be declared only directly at the top level: not within another method,
            // nor within a block or a one-line If, where topLevel is false.
            if (!topLevel || fn != prog.functions[0].get() || scopes.size() != 1)
                failHere(SyntaxError);
            parseMethod();
            return;
        case Kw::Call: {
            ++p;
            const size_t at = p;
            ScriptExprPtr e = parseCommand();
            // Call accepts a call and nothing else, so "Call x" with a variable is an error.
            // Unlike a plain statement, it may drop the result of a built-in.
            if (!isCall(*e))
                fail(SyntaxError, at);
            auto s = node<ScriptExprStmt>(e->line);
            s->expr = std::move(e);
            out.push_back(std::move(s));
            return;
        }
        case Kw::None:
            parseSimple(out);
            return;
        default:
            failHere(SyntaxError);
        }
    }

    // Tells whether an expression does something when it stands alone as a statement. A variable,
    // an element or a context property does not.
    static bool isCall(const ScriptExpr& e)
    {
        return dynamic_cast<const ScriptBuiltinCallExpr*>(&e) ||
               dynamic_cast<const ScriptUserCallExpr*>(&e) ||
               dynamic_cast<const ScriptContextCallExpr*>(&e) ||
               dynamic_cast<const ScriptArrayMethodExpr*>(&e);
    }

    // A statement that begins with a name: an assignment, or a call with or without parentheses.
    ScriptExprPtr parseCommand()
    {
        const size_t start = p;
        size_t last = p;
        // Looks ahead over ".name" pairs without moving p, so that last ends on the final name of
        // "a.b.c". The token after it decides which form the statement has.
        while (isOp(ScriptOp::Dot, last + 1) && tok(last + 2).kind == ScriptTok::Ident)
            last += 2;
        const ScriptToken& after = tok(last + 1);
        // The command form is assumed when something follows the name that neither opens
        // parentheses nor assigns. "Print x" is one, "x = 1" and "Print(x)" are not. Else is
        // excluded for the one-line If: in "If c Then Beep Else Beep" the first Beep has no
        // arguments.
        const bool commandForm =
            tok(start).kind == ScriptTok::Ident && !atLineEnd(last + 1) &&
            !(after.kind == ScriptTok::Op &&
              (after.op == ScriptOp::LParen || after.op == ScriptOp::Eq || after.op == ScriptOp::Dot ||
               after.op == ScriptOp::PlusEq || after.op == ScriptOp::MinusEq ||
               after.op == ScriptOp::StarEq || after.op == ScriptOp::SlashEq)) &&
            kw(last + 1) != Kw::Else;
        if (!commandForm) {
            ScriptExprPtr e = parsePostfix();
            return e;
        }
        // "Print x", "a.Append x": the arguments follow without parentheses.
        ScriptExprPtr receiver;
        if (last > start) {
            receiver = parsePrimary();
            // Builds the receiver from all names but the last. For "a.b.c x" the loop calls b on
            // a, reaches c and leaves by the break; c is then called with x below. Calling c here
            // as well would call it without its arguments.
            while (p < last) {
                expectOp(ScriptOp::Dot);
                const size_t nameAt = p;
                const QString name = identNameOrMember(p);
                ++p;
                if (p == last + 1)
                    break;
                receiver = memberCall(std::move(receiver), name, {}, false, nameAt);
            }
            p = last + 1;
        } else {
            p = start + 1;
        }
        std::vector<ScriptExprPtr> args;
        for (;;) {
            parseArgument(args);
            if (!isOp(ScriptOp::Comma))
                break;
            ++p;
        }
        if (receiver)
            return memberCall(std::move(receiver), names[last], std::move(args), false, last);
        // Matters for the way in through Call, where the first word has not been checked: a
        // keyword must not be looked up as a name.
        if (kw(start) != Kw::None)
            fail(SyntaxError, start);
        return nameCall(names[start], std::move(args), false, start);
    }
    QString identNameOrMember(size_t k) const
    {
        if (tok(k).kind != ScriptTok::Ident)
            fail(SyntaxError, k);
        return names[k];
    }

    // Parses the left side first and then sees whether an assignment operator follows.
    // parsePostfix() does not take "=", so the first one assigns and later ones compare: "b = x =
    // 1" stores in b whether x is 1.
    void parseSimple(ScriptBlock& out)
    {
        const size_t start = p;
        const int line = cur().line;
        ScriptExprPtr target = parseCommand();
        if (cur().kind == ScriptTok::Op &&
            (isOp(ScriptOp::Eq) || isOp(ScriptOp::PlusEq) || isOp(ScriptOp::MinusEq) ||
             isOp(ScriptOp::StarEq) || isOp(ScriptOp::SlashEq))) {
            const ScriptOp op = cur().op;
            const size_t opAt = p++;
            const size_t valueAt = p;
            // Tested before the general check so that changing a constant gets its own message
            // instead of a syntax error.
            if (dynamic_cast<const ScriptConstRefExpr*>(target.get()))
                fail(ConstantCannotChange, start);
            auto* lvalue = dynamic_cast<ScriptLValue*>(target.get());
            if (!lvalue)
                fail(SyntaxError, opAt);
            ScriptExprPtr value = parseExpr();
            requireValue(*value, opAt);
            // "x += 1" is compiled as "x = x + 1". A node has one owner, so the x that is read
            // must be a second node, and an index expression in the target appears twice in the
            // tree. The usual rules then apply: "i /= 2" with an Integer i divides in Double and
            // converts the result back.
            if (op != ScriptOp::Eq) {
                ScriptExprPtr again = reparseTarget(start, opAt);
                const ScriptBinOp bin = op == ScriptOp::PlusEq    ? ScriptBinOp::Add
                                        : op == ScriptOp::MinusEq ? ScriptBinOp::Sub
                                        : op == ScriptOp::StarEq  ? ScriptBinOp::Mul
                                                                  : ScriptBinOp::Div;
                value = makeBinary(bin, std::move(again), std::move(value), opAt);
            }
            auto s = node<ScriptAssignStmt>(line);
            s->value =
                coerce(std::move(value), target->type, TypeMismatch, op == ScriptOp::Eq ? valueAt : opAt);
            // Hands the node over to the statement under its assignable type; lvalue and target
            // point at the same object. This has to follow the conversion above, which may throw:
            // until then target still owns the node and frees it.
            target.release();
            s->target.reset(lvalue);
            out.push_back(std::move(s));
            return;
        }
        if (!isCall(*target))
            fail(SyntaxError, start);
        // The result of a built-in function must be used, since calling one for nothing is most
        // likely a mistake in the script. Methods of the script and of the context may be called
        // for their effect and their result dropped.
        if (const auto* b = dynamic_cast<const ScriptBuiltinCallExpr*>(target.get())) {
            if (b->type.base != ScriptType::Void)
                fail(MustUseReturnValue, start);
        }
        auto s = node<ScriptExprStmt>(line);
        s->expr = std::move(target);
        out.push_back(std::move(s));
    }

    // Compiles the target of a compound assignment a second time, to read its value.
    ScriptExprPtr reparseTarget(size_t start, size_t opAt)
    {
        const size_t saved = p;
        p = start;
        ScriptExprPtr e = parsePostfix();
        // The second reading must stop at the same operator as the first, or the two nodes would
        // not stand for the same variable.
        if (p != opAt)
            fail(SyntaxError, opAt);
        p = saved;
        return e;
    }

    // The outer loop reads groups that end in a type, the inner one the names that share it: "Dim
    // a, b As Integer, c As String" has the groups a, b and c. Each variable becomes its own
    // ScriptDimStmt. The type is known only after the names, so they wait in group until then.
    void parseDim(ScriptBlock& out)
    {
        ++p;
        for (;;) {
            struct Pending
            {
                QString name;
                size_t at;
                ScriptExprPtr size;
                bool isArray = false;
            };
            std::vector<Pending> group;
            for (;;) {
                Pending d;
                d.at = p;
                d.name = identName(p);
                ++p;
                if (isOp(ScriptOp::LParen)) {
                    d.isArray = true;
                    ++p;
                    // "a(5)" gives a size, "a()" declares an array without one. A size must be an
                    // integer but need not be a constant.
                    if (!isOp(ScriptOp::RParen)) {
                        const size_t sizeAt = p;
                        d.size = arrayBound(parseExpr(), sizeAt);
                    }
                    expectOp(ScriptOp::RParen, TooFewParentheses);
                }
                group.push_back(std::move(d));
                if (!isOp(ScriptOp::Comma))
                    break;
                ++p;
            }
            if (curKw() != Kw::As)
                failHere(SyntaxError);
            ++p;
            if (curKw() == Kw::New)
                failHere(NewNotAllowed);
            ScriptTypeRef type = parseType();
            ScriptExprPtr init;
            size_t initAt = p;
            if (isOp(ScriptOp::Eq)) {
                ++p;
                initAt = p;
                init = parseExpr();
            }
            for (size_t k = 0; k < group.size(); ++k) {
                Pending& d = group[k];
                ScriptTypeRef varType = type;
                if (d.isArray) {
                    // The array mark may stand at the name or at the type, not at both: "a() As
                    // Integer()" is refused.
                    if (type.array)
                        fail(SyntaxError, d.at);
                    varType.array = true;
                }
                auto s = node<ScriptDimStmt>(tok(d.at).line);
                s->varType = varType;
                s->arraySize = std::move(d.size);
                if (init) {
                    if (s->arraySize)
                        fail(SyntaxError, initAt);
                    // Each variable of "Dim a, b As T = x" gets its own evaluation of x.
                    if (k + 1 < group.size()) {
                        const size_t saved = p;
                        p = initAt;
                        s->init = coerce(parseExpr(), varType, TypeMismatch, initAt);
                        p = saved;
                    } else {
                        s->init = coerce(std::move(init), varType, TypeMismatch, initAt);
                    }
                }
                // The name is declared after its initial value has been compiled, so the x on the
                // right of "Dim x As Integer = x" means whatever x meant before this line.
                s->slot = declareLocal(d.name, varType, d.at);
                out.push_back(std::move(s));
            }
            if (!isOp(ScriptOp::Comma))
                return;
            ++p;
        }
    }

    // Leaves no statement in the block. The value goes into prog.constants and uses of the name
    // refer to it by index, so the index must be taken before the value is appended.
    void parseConst()
    {
        ++p;
        const size_t at = p;
        const QString name = identName(p);
        ++p;
        ScriptTypeRef type;
        const bool typed = optionalType(type);
        if (typed && type.array)
            fail(SyntaxError, at);
        expectOp(ScriptOp::Eq);
        const size_t valueAt = p;
        ScriptExprPtr value = parseExpr();
        requireValue(*value, valueAt);
        // Checked on the expression as written, before a conversion to the declared type is
        // wrapped around it.
        if (!value->isConstant())
            fail(ConstantNeedsConstantValue, valueAt);
        if (typed)
            value = coerce(std::move(value), type, TypeMismatch, valueAt);
        checkNewName(name, at);
        Symbol s;
        s.isConst = true;
        s.index = int(prog.constants.size());
        s.type = value->type;
        prog.constants.push_back({s.index, std::move(value)});
        scopes.back().insert(name, s);
        // Only constants declared directly at the top level are seen by methods, not those inside
        // an If or a loop. They are entered as the parser reaches them, so a method sees just the
        // constants that stand above it.
        if (fn == prog.functions[0].get() && scopes.size() == 1)
            globalConsts.insert(name, s);
    }

    // Parses a block header's remainder in isolation, so that an error there is reported once and
    // the block's body and end are still read as such. Returns false where it had an error.
    template <typename F> bool header(F&& f)
    {
        bool ok = true;
        try {
            f();
            // Part of the guarded step, so leftover tokens after a correct header also count as a
            // header error and make the result false.
            endStatement();
        } catch (const Fail& e) {
            record(e);
            skipLine();
            ok = false;
        }
        consumeNewline();
        return ok;
    }

    // Needs the right word or nothing after End. An If that meets "End Sub" is not closed by it:
    // the If is reported as unfinished and the Sub still finds its end.
    bool atEndOf(Kw k) const { return curKw() == Kw::End && (kw(p + 1) == k || atLineEnd(p + 1)); }

    // The end of an If, Select or Try: "End If", "End Select", ... or a bare "End" closes it;
    // without one the block is kept and reported at its opener.
    void endBlock(ScriptBlock& out, ScriptStmtPtr block, Kw k, int missingCode, size_t opener)
    {
        out.push_back(std::move(block));
        if (!atEndOf(k)) {
            missing(missingCode, opener);
            return;
        }
        ++p;
        if (kw(p) == k)
            ++p;
    }

    // Variables declared in the block disappear with it, though their slots remain taken. No Fail
    // leaves parseBlock(), so the pop is reached.
    void withScope(ScriptBlock& block)
    {
        scopes.emplace_back();
        parseBlock(block, false);
        scopes.pop_back();
    }

    // A block without its end: reported at its opening token; the line that stopped the block is
    // left for the blocks around it.
    bool blockEndMissing = false;
    void missing(int code, size_t opener)
    {
        record(Fail{code, opener});
        blockEndMissing = true;
    }

    // "c Then" after If or ElseIf; missingCode where the condition is missing.
    ScriptExprPtr conditionThen(int missingCode)
    {
        if (curKw() == Kw::Then || atLineEnd())
            failHere(missingCode);
        ScriptExprPtr c = condition(p);
        if (curKw() != Kw::Then)
            failHere(ThenExpected);
        ++p;
        return c;
    }

    // conditions and blocks are parallel lists: entry k of one belongs to entry k of the other,
    // and the Else block is kept apart. Whatever follows Then on the same line selects the
    // one-line form, which has no End If.
    void parseIf(ScriptBlock& out)
    {
        const size_t opener = p;
        auto s = node<ScriptIfStmt>(cur().line);
        ++p;
        s->conditions.push_back(conditionThen(IfWithoutCondition));
        if (!atLineEnd()) {
            // The one-line form: "If c Then statement [Else statement]".
            auto scopedStatement = [&](ScriptBlock& block) {
                scopes.emplace_back();
                parseStatement(block, false);
                scopes.pop_back();
            };
            s->blocks.emplace_back();
            scopedStatement(s->blocks.back());
            // In nested one-line forms the Else goes to the nearest If, because the inner
            // parseIf() sees it first.
            if (curKw() == Kw::Else) {
                ++p;
                scopedStatement(s->elseBlock);
            }
            out.push_back(std::move(s));
            return;
        }
        consumeNewline();
        s->blocks.emplace_back();
        withScope(s->blocks.back());
        bool inElse = false;
        for (;;) {
            // After Else neither another Else nor an ElseIf is accepted; the word falls through to
            // endBlock(), which reports the missing End If at the opener.
            if (curKw() == Kw::ElseIf && !inElse) {
                ++p;
                s->blocks.emplace_back();
                header([&] { s->conditions.push_back(conditionThen(ElseIfWithoutCondition)); });
                // A header with an error adds no condition. The False put in its place keeps both
                // lists equally long; otherwise the conditions of later ElseIf parts would move to
                // the wrong blocks.
                if (s->conditions.size() < s->blocks.size())
                    s->conditions.push_back(falseExpr());
                withScope(s->blocks.back());
                continue;
            }
            if (curKw() == Kw::Else && !inElse && atLineEnd(p + 1)) {
                ++p;
                consumeNewline();
                inElse = true;
                withScope(s->elseBlock);
                continue;
            }
            endBlock(out, std::move(s), Kw::If, MissingEndIf, opener);
            return;
        }
    }

    ScriptExprPtr falseExpr() { return valueExpr(ScriptValue::ofBool(false), cur().line); }

    // Reads the protected block, any number of Catch parts and at most one Finally. Once Finally
    // has been read, a further Catch or Finally is no longer taken and the statement counts as
    // lacking its end.
    void parseTry(ScriptBlock& out)
    {
        const size_t opener = p;
        auto s = node<ScriptTryStmt>(cur().line);
        ++p;
        // An empty header: it just demands that nothing else stands on the line.
        header([] {});
        withScope(s->tryBlock);
        bool sawFinally = false;
        for (;;) {
            if (curKw() == Kw::Catch && !sawFinally) {
                ++p;
                ScriptTryStmt::Handler handler;
                // The scope is opened before the header because the header declares the exception
                // variable, which has to live in the handler's block and nowhere else. That is why
                // withScope() cannot be used here.
                scopes.emplace_back();
                header([&] {
                    if (atLineEnd())
                        return;
                    const size_t nameAt = p;
                    const QString name = identName(p);
                    ++p;
                    if (curKw() == Kw::As) {
                        ++p;
                        if (cur().kind != ScriptTok::Ident || !ScriptTryStmt::isExceptionClass(names[p]))
                            failHere(UnknownType);
                        handler.className = names[p];
                        ++p;
                    }
                    // Declared as a String with the exception mark, so the name gives the message
                    // as text and also accepts ".Message". Without a name no slot is taken.
                    handler.slot = declareLocal(name, {ScriptType::String, false}, nameAt, true);
                });
                parseBlock(handler.block, false);
                scopes.pop_back();
                s->handlers.push_back(std::move(handler));
                continue;
            }
            if (curKw() == Kw::Finally && !sawFinally) {
                ++p;
                header([] {});
                sawFinally = true;
                withScope(s->finallyBlock);
                continue;
            }
            endBlock(out, std::move(s), Kw::Try, MissingEndTry, opener);
            return;
        }
    }

    void parseSelect(ScriptBlock& out)
    {
        const size_t opener = p;
        auto s = node<ScriptSelectStmt>(cur().line);
        ++p;
        ScriptTypeRef selType{ScriptType::Int64, false};
        // The selector is stored in a slot without a name, which a script cannot reach. The Case
        // tests read that slot, so the selector expression occurs once in the tree however many
        // cases there are.
        s->selectorSlot = fn->slotCount++;
        header([&] {
            expectKw(Kw::Case);
            const size_t at = p;
            s->selector = parseExpr();
            requireValue(*s->selector, at);
            if (s->selector->type.array)
                fail(WholeArrayInExpression, at);
            selType = s->selector->type;
        });
        // After a selector that could not be parsed, False takes its place so that the statement
        // is complete and the cases can still be read to their end.
        if (!s->selector)
            s->selector = falseExpr(), selType = {ScriptType::Boolean, false};
        // Makes a new node on each use, since every test owns its operands.
        auto selectorRef = [&] { return localRef(s->selectorSlot, selType, s->line); };
        while (cur().kind == ScriptTok::Newline)
            ++p;
        bool sawElse = false;
        for (;;) {
            if (curKw() == Kw::Case) {
                const size_t caseAt = p;
                ++p;
                if (curKw() == Kw::Else) {
                    ++p;
                    header([&] {
                        if (sawElse)
                            fail(CaseAfterElse, caseAt);
                    });
                    sawElse = true;
                    withScope(s->elseBlock);
                    continue;
                }
                ScriptSelectStmt::Case c;
                header([&] {
                    if (sawElse)
                        fail(CaseAfterElse, caseAt);
                    for (;;) {
                        const size_t itemAt = p;
                        // "Case Is > 10" puts the stored selector on the left of the comparison.
                        // Without Is, an item is read at the level of + and -, so a comparison
                        // written as an item needs parentheses.
                        if (curKw() == Kw::Is) {
                            ++p;
                            ScriptBinOp op;
                            if (!comparisonAt(op))
                                failHere(SyntaxError);
                            ++p;
                            c.tests.push_back(makeBinary(op, selectorRef(), parseAdd(), itemAt));
                        } else {
                            ScriptExprPtr low = parseAdd();
                            if (curKw() == Kw::To) {
                                ++p;
                                ScriptExprPtr high = parseAdd();
                                // A range becomes two comparisons joined by And, with both ends
                                // included: "Case 1 To 5" tests selector >= 1 and selector <= 5.
                                // "Case 5 To 1" thus matches nothing. Strings may form a range as
                                // well; Booleans have no order and are refused.
                                c.tests.push_back(makeLogic(
                                    ScriptBinOp::BitAnd,
                                    makeBinary(ScriptBinOp::Ge, selectorRef(), std::move(low), itemAt),
                                    makeBinary(ScriptBinOp::Le, selectorRef(), std::move(high), itemAt),
                                    itemAt));
                            } else {
                                c.tests.push_back(
                                    makeBinary(ScriptBinOp::Eq, selectorRef(), std::move(low), itemAt));
                            }
                        }
                        if (!isOp(ScriptOp::Comma))
                            break;
                        ++p;
                    }
                });
                withScope(c.block);
                // A Case after Case Else has been reported by its header. Its block is still
                // parsed, for the errors in it and to reach the end, but is not kept.
                if (!sawElse)
                    s->cases.push_back(std::move(c));
                continue;
            }
            // A statement between Select Case and the first Case belongs to no branch. It is
            // reported and its line skipped, so that the cases after it are still found.
            if (cur().kind != ScriptTok::End && !isTerminator(curKw()) && s->cases.empty() && !sawElse) {
                record(Fail{SyntaxError, p});
                skipLine();
                consumeNewline();
                continue;
            }
            endBlock(out, std::move(s), Kw::Select, MissingEndSelect, opener);
            return;
        }
    }

    int pushLoop(Kw kind)
    {
        const int id = nextLoopId++;
        loops.push_back({kind, id});
        return id;
    }

    void parseFor(ScriptBlock& out)
    {
        const size_t opener = p;
        const int line = cur().line;
        ++p;
        // Opened before the header because a counter declared there, as in "For i As Integer = 1
        // To 3", must be visible in the body and gone after Next. forBody() closes this scope, so
        // both forms must call it exactly once, also after a bad header.
        scopes.emplace_back();
        if (curKw() == Kw::Each) {
            ++p;
            auto s = node<ScriptForEachStmt>(line);
            QString varName;
            header([&] {
                const size_t nameAt = p;
                varName = identName(p);
                ++p;
                ScriptTypeRef varType;
                const bool declared = optionalType(varType);
                expectKw(Kw::In);
                const size_t arrAt = p;
                // The array is compiled before the variable is declared and so cannot refer to it.
                ScriptExprPtr arr = parseExpr();
                if (!arr->type.array)
                    fail(TypeMismatch, arrAt);
                const ScriptTypeRef element{arr->type.base, false};
                // The loop variable must have exactly the element type, whether declared here or
                // before; no conversion is made. A variable declared earlier is found through
                // nameCall() and must be assignable.
                if (declared) {
                    if (varType != element)
                        fail(TypeMismatch, nameAt);
                    s->variable = localRef(declareLocal(varName, varType, nameAt), varType, line);
                } else {
                    ScriptExprPtr target = nameCall(varName, {}, false, nameAt);
                    auto* lv = dynamic_cast<ScriptLValue*>(target.get());
                    if (!lv || target->type != element)
                        fail(TypeMismatch, nameAt);
                    target.release();
                    s->variable.reset(lv);
                }
                s->array = std::move(arr);
            });
            s->loopId = forBody(s->body, opener, varName);
            // After a header error the body has still been parsed, so that its errors are reported
            // and its Next is used up; the incomplete statement itself is dropped.
            if (s->variable && s->array)
                out.push_back(std::move(s));
            return;
        }
        auto s = node<ScriptForStmt>(line);
        QString varName;
        header([&] {
            if (atLineEnd())
                failHere(ForWithoutCondition);
            const size_t nameAt = p;
            varName = identName(p);
            ++p;
            ScriptTypeRef counterType;
            const bool declared = optionalType(counterType);
            if (declared && !counterType.isNumeric())
                fail(TypeMismatch, nameAt);
            expectOp(ScriptOp::Eq);
            const size_t startAt = p;
            ScriptExprPtr start = parseExpr();
            requireValue(*start, startAt);
            if (curKw() == Kw::DownTo)
                s->downTo = true;
            else if (curKw() != Kw::To)
                failHere(SyntaxError);
            ++p;
            const size_t endAt = p;
            ScriptExprPtr end = parseExpr();
            requireValue(*end, endAt);
            ScriptExprPtr step;
            size_t stepAt = p;
            bool negativeStep = false;
            if (curKw() == Kw::Step) {
                ++p;
                stepAt = p;
                // Judged by the text alone, a minus as the first token of the step, because the
                // value is not worked out while compiling.
                negativeStep = isOp(ScriptOp::Minus);
                step = parseExpr();
                requireValue(*step, stepAt);
                if (!step->type.isNumeric())
                    fail(TypeMismatch, stepAt);
            }
            std::unique_ptr<ScriptLValue> counter;
            // Declared after start, end and step have been compiled, so those expressions see the
            // names from before the loop.
            if (declared) {
                counter = localRef(declareLocal(varName, counterType, nameAt), counterType, line);
            } else {
                ScriptExprPtr target = nameCall(varName, {}, false, nameAt);
                auto* lv = dynamic_cast<ScriptLValue*>(target.get());
                if (!lv || !target->type.isNumeric())
                    fail(lv ? TypeMismatch : SyntaxError, nameAt);
                target.release();
                counter.reset(lv);
            }
            const ScriptTypeRef ct = counter->type;
            // An unsigned counter has no values below zero to count down through, so DownTo and a
            // negative step are refused. The error points at the step if that is the cause,
            // otherwise at the counter's name.
            if (ct.base == ScriptType::UInt64 && (s->downTo || negativeStep))
                fail(UnsignedNegativeStep, stepAt > nameAt && negativeStep ? stepAt : nameAt);
            s->start = coerce(std::move(start), ct, TypeMismatch, startAt);
            s->end = coerce(std::move(end), ct, TypeMismatch, endAt);
            // The step gets a type of its own: Double for a Double counter and Int64 for any
            // other, so with a UInt64 counter it is signed while start and end are unsigned.
            if (step)
                s->step =
                    coerce(std::move(step),
                           {ct.base == ScriptType::Double ? ScriptType::Double : ScriptType::Int64, false},
                           TypeMismatch, stepAt);
            // Set last, so a counter that is present means that the whole header was good; the
            // test after the body relies on this.
            s->counter = std::move(counter);
        });
        s->loopId = forBody(s->body, opener, varName);
        if (s->counter)
            out.push_back(std::move(s));
    }

    // The body of a For or For Each, in the scope its header opened, and its Next; returns the
    // loop's id.
    int forBody(ScriptBlock& body, size_t opener, const QString& varName)
    {
        // The loop is entered after its header, so a jump can find it just from within the body.
        // Both stacks are popped before finishNext(), which may throw on a wrong name and would
        // otherwise leave them too deep.
        const int id = pushLoop(Kw::For);
        parseBlock(body, false);
        loops.pop_back();
        scopes.pop_back();
        finishNext(opener, varName);
        return id;
    }

    void finishNext(size_t opener, const QString& varName)
    {
        if (curKw() != Kw::Next) {
            missing(MissingNext, opener);
            return;
        }
        ++p;
        if (cur().kind == ScriptTok::Ident && !atLineEnd()) {
            // The name after Next is optional. If given it must be the counter's, compared in
            // lower case, so "Next I" closes "For i". varName is empty when the header failed
            // before its name was read, and then any name is accepted rather than causing a second
            // error.
            if (names[p] != varName && !varName.isEmpty())
                failHere(NextVariableMismatch);
            ++p;
        }
    }

    // The header runs on its own, so a wrong condition is reported and the body is still read up
    // to Wend. The statement is kept only if it has both its condition and its end.
    void parseWhile(ScriptBlock& out)
    {
        const size_t opener = p;
        auto s = node<ScriptWhileStmt>(cur().line);
        ++p;
        header([&] {
            if (atLineEnd())
                failHere(WhileWithoutCondition);
            s->condition = condition(p);
        });
        s->loopId = pushLoop(Kw::While);
        withScope(s->body);
        loops.pop_back();
        if (curKw() != Kw::Wend) {
            missing(MissingWend, opener);
            return;
        }
        ++p;
        if (s->condition)
            out.push_back(std::move(s));
    }

    // A condition may stand after Do, after Loop, at both places or at neither; in the last case
    // an Exit or a Return inside ends the loop. The Until flags record which of the two words was
    // used, and the condition itself is stored as written.
    void parseDo(ScriptBlock& out)
    {
        const size_t opener = p;
        auto s = node<ScriptDoStmt>(cur().line);
        ++p;
        header([&] {
            if (curKw() == Kw::Until || curKw() == Kw::While) {
                s->preUntil = curKw() == Kw::Until;
                ++p;
                s->preCondition = condition(p);
            }
        });
        s->loopId = pushLoop(Kw::Do);
        withScope(s->body);
        loops.pop_back();
        if (curKw() != Kw::Loop) {
            missing(MissingLoop, opener);
            out.push_back(std::move(s));
            return;
        }
        ++p;
        if (curKw() == Kw::Until || curKw() == Kw::While) {
            s->postUntil = curKw() == Kw::Until;
            ++p;
            // The body's scope is closed by now, so a condition after Loop cannot name a variable
            // declared inside the loop.
            s->postCondition = condition(p);
        }
        out.push_back(std::move(s));
    }

    // Searches from the innermost loop outwards; None accepts any kind and so gives the innermost.
    // With a While inside a For, "Exit For" passes over the While and returns the For's id.
    const LoopInfo* findLoop(Kw kind) const
    {
        for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
            if (kind == Kw::None || it->kind == kind)
                return &*it;
        }
        return nullptr;
    }

    // The loop kind after Exit or Continue ("For", "For i", "While", "Do"), or None.
    Kw loopNamed()
    {
        const Kw k = curKw();
        if (k != Kw::For && k != Kw::While && k != Kw::Do)
            return Kw::None;
        ++p;
        if (k == Kw::For && cur().kind == ScriptTok::Ident && kw(p) == Kw::None)
            ++p;
        return k;
    }

    void parseExit(ScriptBlock& out)
    {
        const size_t at = p;
        ++p;
        auto s = node<ScriptJumpStmt>(tok(at).line);
        const Kw k = curKw();
        // Exit Sub and Exit Function become a return, whatever loops are open around them.
        if (k == Kw::Sub || k == Kw::Function) {
            ++p;
            s->flow = ScriptFlow::Return;
            out.push_back(std::move(s));
            return;
        }
        const Kw kind = loopNamed();
        const LoopInfo* loop = findLoop(kind);
        if (!loop) {
            // A loop that was named but is not open is an error. A bare Exit outside any loop
            // leaves the method or the script instead, which is why this case becomes a Return.
            if (kind != Kw::None)
                fail(NoBlockToExit, at);
            s->flow = ScriptFlow::Return;
        } else {
            s->flow = ScriptFlow::Break;
            s->loopId = loop->id;
        }
        out.push_back(std::move(s));
    }

    // A bare Continue goes to the innermost loop. Outside a loop it is an error, unlike Exit, as
    // there is nothing to go on with.
    void parseContinue(ScriptBlock& out)
    {
        const size_t at = p;
        ++p;
        const LoopInfo* loop = findLoop(loopNamed());
        if (!loop)
            fail(NoBlockToContinue, at);
        auto s = node<ScriptJumpStmt>(tok(at).line);
        s->flow = ScriptFlow::Continue;
        s->loopId = loop->id;
        out.push_back(std::move(s));
    }

    void parseReturn(ScriptBlock& out)
    {
        const size_t at = p;
        ++p;
        auto s = node<ScriptReturnStmt>(tok(at).line);
        // Else ends the statement as a line end does, so that "If c Then Return Else x = 1" is not
        // read as a Return with a value. A Function must give a value and a Sub must not.
        if (atLineEnd() || curKw() == Kw::Else) {
            if (fn->isFunction)
                fail(ReturnNeedsValue, at);
        } else {
            if (!fn->isFunction)
                fail(ReturnValueInSub, at);
            const size_t valueAt = p;
            s->value = coerce(parseExpr(), fn->returnType, TypeMismatch, valueAt);
        }
        out.push_back(std::move(s));
    }

    void parseRedim(ScriptBlock& out)
    {
        const size_t at = p;
        ++p;
        const size_t nameAt = p;
        const QString name = identName(p);
        ++p;
        // The pointer stays good while the bound is parsed, because an expression declares no
        // names. Searching the symbols directly also restricts Redim to the script's own arrays;
        // one supplied by the context is not found.
        const Symbol* sym = findSymbol(name);
        if (!sym)
            fail(UndefinedIdentifier, nameAt);
        if (!sym->type.array || sym->isConst)
            fail(NotAnArray, nameAt);
        expectOp(ScriptOp::LParen);
        const size_t sizeAt = p;
        ScriptExprPtr upper = arrayBound(parseExpr(), sizeAt);
        expectOp(ScriptOp::RParen, TooFewParentheses);
        auto s = node<ScriptRedimStmt>(tok(at).line);
        s->array = symbolRef(*sym, tok(at).line);
        s->upperBound = std::move(upper);
        out.push_back(std::move(s));
    }

    // ---- methods ----
    struct Signature
    {
        QString name;
        size_t nameAt = 0;
        bool isFunction = false;
        // The four lists hold one entry per parameter in the same order. paramAt remembers the
        // name's token, so a repeated name can be reported where it stands.
        std::vector<QString> paramNames;
        std::vector<size_t> paramAt;
        std::vector<ScriptTypeRef> params;
        std::vector<bool> byRef;
        ScriptTypeRef returnType;
    };

    // Runs twice over the same tokens, once in the scan and once in the main pass, so it must
    // change nothing but p. It starts on Sub or Function and ends behind the last part of the
    // declaration, leaving the line end to the caller.
    Signature parseSignature()
    {
        Signature sig;
        sig.isFunction = curKw() == Kw::Function;
        ++p;
        sig.nameAt = p;
        sig.name = identName(p);
        ++p;
        if (isOp(ScriptOp::LParen)) {
            ++p;
            if (!isOp(ScriptOp::RParen)) {
                for (;;) {
                    bool byRef = false;
                    if (curKw() == Kw::ByRef || curKw() == Kw::ByVal) {
                        byRef = curKw() == Kw::ByRef;
                        ++p;
                    }
                    const size_t at = p;
                    QString pname = identName(p);
                    ++p;
                    bool isArray = false;
                    if (isOp(ScriptOp::LParen) && isOp(ScriptOp::RParen, p + 1)) {
                        isArray = true;
                        p += 2;
                    }
                    expectKw(Kw::As);
                    ScriptTypeRef type = parseType();
                    if (isArray) {
                        if (type.array)
                            fail(SyntaxError, at);
                        type.array = true;
                    }
                    sig.paramNames.push_back(pname);
                    sig.paramAt.push_back(at);
                    sig.params.push_back(type);
                    // ByRef is dropped for an array parameter, so the argument need not be a
                    // variable and passes through the ordinary type check in nameCall().
                    sig.byRef.push_back(byRef && !type.array);
                    if (isOp(ScriptOp::Comma)) {
                        ++p;
                        continue;
                    }
                    break;
                }
            }
            expectOp(ScriptOp::RParen, TooFewParentheses);
        }
        if (sig.isFunction) {
            expectKw(Kw::As);
            sig.returnType = parseType();
        } else if (curKw() == Kw::As) {
            failHere(ReturnValueInSub);
        }
        return sig;
    }

    // Goes through the text line by line and registers the methods it finds, without looking at
    // their bodies. It has to finish before the main pass, because nameCall() can resolve only a
    // method that is already listed.
    void prepassMethods()
    {
        size_t k = 0;
        while (k < t.size()) {
            size_t first = k;
            if (kw(first) == Kw::Modifier)
                ++first;
            // Only the first word of a line counts, after one modifier. "End Sub" and "Exit
            // Function" begin with other words and are passed over.
            if (kw(first) == Kw::Sub || kw(first) == Kw::Function) {
                p = first;
                try {
                    const Signature sig = parseSignature();
                    // A name already taken by a method or by a context member is refused. The
                    // method is then in neither table: calls go to the earlier owner of the name,
                    // and the main pass compiles the body apart.
                    if (functionsByName.contains(sig.name) || (members && contextMember(sig.name) >= 0)) {
                        record(Fail{DuplicateMethod, sig.nameAt});
                    } else {
                        auto f = std::make_unique<ScriptFunction>();
                        f->name = src.mid(tok(sig.nameAt).pos, tok(sig.nameAt).len);
                        f->parameters = sig.params;
                        f->byRef = sig.byRef;
                        f->returnType = sig.isFunction ? sig.returnType : ScriptTypeRef{};
                        f->isFunction = sig.isFunction;
                        f->line = tok(first).line;
                        // The index is the list's length before the append, so both entries must
                        // be made ahead of the push_back.
                        functionsByName.insert(sig.name, int(prog.functions.size()));
                        functionsByToken.insert(first, int(prog.functions.size()));
                        prog.functions.push_back(std::move(f));
                    }
                } catch (const Fail&) {
                    // Reported when the main pass reaches the declaration.
                }
            }
            while (k < t.size() && t[k].kind != ScriptTok::Newline && t[k].kind != ScriptTok::End)
                ++k;
            ++k;
        }
        // The scan has moved p from declaration to declaration; the main pass has to begin at the
        // first token.
        p = 0;
    }

    void parseMethod()
    {
        const size_t opener = p;
        const Kw kind = curKw();
        Signature sig;
        // A signature error is reported; the body is still read so that its End is found.
        const bool sigOk = header([&] { sig = parseSignature(); });
        // Takes the body of a method with a bad signature or a refused name. Such a body is parsed
        // like any other, for its errors and to find its End, and is thrown away when this
        // function returns.
        ScriptFunction scratch;
        ScriptFunction* target = &scratch;
        const auto found = functionsByToken.find(opener);
        if (sigOk && found != functionsByToken.end())
            target = prog.functions[size_t(*found)].get();
        ScriptFunction* outer = fn;
        // The outer scopes and loops are set aside rather than extended. The body thus cannot see
        // top-level variables, whose slots belong to another function, and an Exit or Continue in
        // it cannot aim at a loop outside.
        auto outerScopes = std::move(scopes);
        auto outerLoops = std::move(loops);
        scopes.clear();
        loops.clear();
        scopes.emplace_back();
        fn = target;
        if (sigOk) {
            // Parameters are declared first and in order, so parameter k of a correct signature
            // gets slot k, and the variables of the body follow. With three parameters the first
            // Dim gets slot 3.
            fn->slotCount = 0;
            for (size_t k = 0; k < sig.params.size(); ++k)
                try {
                    declareLocal(sig.paramNames[k], sig.params[k], sig.paramAt[k]);
                } catch (const Fail& f) {
                    record(f);
                }
        }
        parseBlock(target->body, false);
        // Restored before the End is examined, because a wrong word there throws; the top level
        // must have its function, scopes and loops back by then.
        fn = outer;
        scopes = std::move(outerScopes);
        loops = std::move(outerLoops);
        if (curKw() != Kw::End) {
            missing(SyntaxError, opener);
            return;
        }
        ++p;
        // "End Sub" must match the kind of method it closes. A bare End is accepted for both, and
        // whatever else follows it is reported by the check for the line end.
        if (kw(p) == Kw::Sub || kw(p) == Kw::Function) {
            if (kw(p) != kind)
                failHere(SyntaxError);
            ++p;
        }
    }
};
} // namespace

// The result is never null. A script with errors also gives a program, with the statements that
// could be compiled and the errors listed in it, so a caller must look at that list before running
// it. A null context is allowed and means that no outside members are known.
std::shared_ptr<ScriptProgram>
ScriptCompiler::compile(const QString& source, const ScriptLexer::Result& lexed, const ScriptContext* context)
{
    auto program = std::make_shared<ScriptProgram>();
    Compiler compiler(source, lexed, context, *program);
    try {
        compiler.run();
    } catch (const Fail&) {
        // Every error is recorded where it is found; nothing reaches here but for safety.
    }
    return program;
}
