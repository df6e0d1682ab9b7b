/*
 * Turns the token stream into statement nodes, appended to the block the caller passes in.
 * parseBlock() loops over the statements, statement() puts an error frame around each one, and
 * parseStatement() picks the parser by the first keyword; nested blocks come back through
 * parseBlock(). Syntax errors travel as Fail exceptions and are caught per statement, so parsing
 * goes on at the next line. The methods share the cursor p, the scope stack and blockEndMissing,
 * and several move p back to parse the same tokens twice.
 */
#include "script/ScriptCompilerParser.h"

// Statement dispatch, assignments and calls, Dim, Const, Redim and the shared block frame.

namespace ScriptCompilerParts {

// Stops at the end of the source or, in a nested block, on the terminator, which is left unread
// because the caller has to judge whether it is the right one.
void ScriptCompilerParser::parseBlock(ScriptBlock& out, bool topLevel)
{
    for (;;) {
        while (cur().kind == ScriptTok::Newline)
            ++p;
        if (cur().kind == ScriptTok::End)
            return;
        if (isTerminator(curKw())) {
            if (!topLevel)
                return;
            // At top level no open block could take the terminator, so it is an error. The line
            // must be skipped, or the loop would meet the same token again.
            record(Fail{SyntaxError, p});
            skipLine();
            continue;
        }
        statement(out, topLevel);
    }
}

void ScriptCompilerParser::statement(ScriptBlock& out, bool topLevel)
{
    try {
        // Cleared before parsing, because the flag may still be set from a statement that ended in
        // an error.
        blockEndMissing = false;
        parseStatement(out, topLevel);
        // When a block lacks its end, p rests on the word that stopped it. With "For", "If x
        // Then", "Next", the If is reported and p stays on Next; checking for the line end here
        // would report a second error, while leaving Next alone lets the loop's own block stop on
        // it.
        if (!blockEndMissing)
            endStatement();
        // Cleared again so that the enclosing statement, once its own end is found, still has its
        // line end checked.
        blockEndMissing = false;
    } catch (const Fail& f) {
        record(f);
        skipLine();
    }
    consumeNewline();
}

void ScriptCompilerParser::parseStatement(ScriptBlock& out, bool topLevel)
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
    // failHere() does not return, so this case and those for Goto, Self, Me and Super need no
    // break.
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
        if (kw(p + 1) != Kw::Sub && kw(p + 1) != Kw::Function)
            failHere(SyntaxError);
        // Moves p to Sub or Function, the token under which prepassMethods() registered the
        // method; parseMethod() looks it up by that index.
        ++p;
        [[fallthrough]];
    case Kw::Sub:
    case Kw::Function:
        // Methods are accepted directly in the main program only. Inside an If or another method
        // topLevel is false, and the declaration is an error.
        if (!topLevel || fn != prog.functions[0].get() || scopes.size() != 1)
            failHere(SyntaxError);
        parseMethod();
        return;
    case Kw::Call: {
        ++p;
        const size_t at = p;
        ScriptExprPtr e = parseCommand();
        // "Call x" with a plain variable is rejected. A built-in that returns a value is accepted
        // here, unlike in parseSimple(), so Call is the way to discard its result.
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

// Decides by node type, so an expression that merely contains a call, such as a sum, does not
// count as one.
bool ScriptCompilerParser::isCall(const ScriptExpr& e)
{
    return dynamic_cast<const ScriptBuiltinCallExpr*>(&e) || dynamic_cast<const ScriptUserCallExpr*>(&e) ||
           dynamic_cast<const ScriptContextCallExpr*>(&e) || dynamic_cast<const ScriptArrayMethodExpr*>(&e);
}

// Looks ahead without moving p to tell "Print x" from a postfix expression, then parses
// accordingly. Returns the expression, leaving assignment operators and the line end to the
// caller.
ScriptExprPtr ScriptCompilerParser::parseCommand()
{
    const size_t start = p;
    size_t last = p;
    // Finds the last name of a dotted chain: in "a.b.Append x", with a at token 0, last becomes 4
    // and the token after it is x.
    while (isOp(ScriptOp::Dot, last + 1) && tok(last + 2).kind == ScriptTok::Ident)
        last += 2;
    const ScriptToken& after = tok(last + 1);
    // Whatever follows the name starts an argument unless it is listed here. Minus is not listed,
    // so "Print -1" passes -1, whereas "Print (1)" goes to parsePostfix(). Else is excluded so
    // that a bare command can stand before it on a one-line If.
    const bool commandForm =
        tok(start).kind == ScriptTok::Ident && !atLineEnd(last + 1) &&
        !(after.kind == ScriptTok::Op &&
          (after.op == ScriptOp::LParen || after.op == ScriptOp::Eq || after.op == ScriptOp::Dot ||
           after.op == ScriptOp::PlusEq || after.op == ScriptOp::MinusEq || after.op == ScriptOp::StarEq ||
           after.op == ScriptOp::SlashEq)) &&
        kw(last + 1) != Kw::Else;
    if (!commandForm) {
        ScriptExprPtr e = parsePostfix();
        return e;
    }
    // "Print x", "a.Append x": the arguments follow without parentheses.
    ScriptExprPtr receiver;
    if (last > start) {
        receiver = parsePrimary();
        while (p < last) {
            expectOp(ScriptOp::Dot);
            const size_t nameAt = p;
            const QString name = identNameOrMember(p);
            ++p;
            // The last name is the method to call with the arguments, so it is not applied here.
            // For "a.b.Append x" the first round makes a.b the receiver, and the second reads
            // Append, brings p to last + 1 and leaves the loop.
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
    // Reached after Call, where the first word has not been checked yet: a keyword cannot serve as
    // a command name.
    if (kw(start) != Kw::None)
        fail(SyntaxError, start);
    return nameCall(names[start], std::move(args), false, start);
}

// Unlike identName(), accepts keywords, since a name after a dot cannot be mistaken for the start
// of a statement.
QString ScriptCompilerParser::identNameOrMember(size_t k) const
{
    if (tok(k).kind != ScriptTok::Ident)
        fail(SyntaxError, k);
    return names[k];
}

// Parses the left side first and decides afterwards: an assignment operator makes it a target,
// otherwise it has to be a call.
void ScriptCompilerParser::parseSimple(ScriptBlock& out)
{
    const size_t start = p;
    const int line = cur().line;
    ScriptExprPtr target = parseCommand();
    if (cur().kind == ScriptTok::Op &&
        (isOp(ScriptOp::Eq) || isOp(ScriptOp::PlusEq) || isOp(ScriptOp::MinusEq) || isOp(ScriptOp::StarEq) ||
         isOp(ScriptOp::SlashEq))) {
        const ScriptOp op = cur().op;
        const size_t opAt = p++;
        const size_t valueAt = p;
        // Tested before the cast below so that assigning to a constant gets its own error code.
        if (dynamic_cast<const ScriptConstRefExpr*>(target.get()))
            fail(ConstantCannotChange, start);
        auto* lvalue = dynamic_cast<ScriptLValue*>(target.get());
        if (!lvalue)
            fail(SyntaxError, opAt);
        ScriptExprPtr value = parseExpr();
        requireValue(*value, opAt);
        if (op != ScriptOp::Eq) {
            // The target node has a single owner and cannot also serve as an operand, so "x += 2"
            // parses x again and becomes x = x + 2. In "a(i) += 1" the index is therefore compiled
            // in both trees.
            ScriptExprPtr again = reparseTarget(start, opAt);
            const ScriptBinOp bin = op == ScriptOp::PlusEq    ? ScriptBinOp::Add
                                    : op == ScriptOp::MinusEq ? ScriptBinOp::Sub
                                    : op == ScriptOp::StarEq  ? ScriptBinOp::Mul
                                                              : ScriptBinOp::Div;
            value = makeBinary(bin, std::move(again), std::move(value), opAt);
        }
        auto s = node<ScriptAssignStmt>(line);
        // A mismatch is reported at the value for "=", but at the operator for a compound form,
        // whose value combines both sides. This must run while target still owns the node: it
        // reads the type and may throw.
        s->value = coerce(std::move(value), target->type, TypeMismatch, op == ScriptOp::Eq ? valueAt : opAt);
        // lvalue points to the object target owns, so ownership is released from one pointer and
        // handed straight to the other, with nothing in between that could throw.
        target.release();
        s->target.reset(lvalue);
        out.push_back(std::move(s));
        return;
    }
    if (!isCall(*target))
        fail(SyntaxError, start);
    if (const auto* b = dynamic_cast<const ScriptBuiltinCallExpr*>(target.get())) {
        // Applies to built-ins alone; other kinds of call may drop their result without an error
        // from this check.
        if (b->type.base != ScriptType::Void)
            fail(MustUseReturnValue, start);
    }
    auto s = node<ScriptExprStmt>(line);
    s->expr = std::move(target);
    out.push_back(std::move(s));
}

ScriptExprPtr ScriptCompilerParser::reparseTarget(size_t start, size_t opAt)
{
    const size_t saved = p;
    p = start;
    ScriptExprPtr e = parsePostfix();
    // The second reading must end where the first did, at the operator; otherwise the two trees
    // would not describe the same target.
    if (p != opAt)
        fail(SyntaxError, opAt);
    // Returns to the token after the value, which the caller had already parsed.
    p = saved;
    return e;
}

// The outer loop takes one As clause per round, the inner loop the names that share it. "Dim a,
// b(3) As Integer, c As String" gives the group a and b, then the group c.
void ScriptCompilerParser::parseDim(ScriptBlock& out)
{
    ++p;
    for (;;) {
        // The type comes after the names, so they are held here until it is known. For "b()"
        // isArray is set and size stays null.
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
                if (type.array)
                    fail(SyntaxError, d.at);
                varType.array = true;
            }
            auto s = node<ScriptDimStmt>(tok(d.at).line);
            s->varType = varType;
            s->arraySize = std::move(d.size);
            if (init) {
                // An array declared with a size cannot have an initial value as well.
                if (s->arraySize)
                    fail(SyntaxError, initAt);
                // Each variable of "Dim a, b As T = x" gets its own evaluation of x.
                if (k + 1 < group.size()) {
                    // Earlier variables of the group parse the tokens at initAt again; the last
                    // one takes the tree already built. p goes back to the token after the
                    // expression, where the check for a comma expects it.
                    const size_t saved = p;
                    p = initAt;
                    s->init = coerce(parseExpr(), varType, TypeMismatch, initAt);
                    p = saved;
                } else {
                    s->init = coerce(std::move(init), varType, TypeMismatch, initAt);
                }
            }
            // A lone variable is declared after its initial value has been parsed, so in "Dim x As
            // Integer = x" the right-hand x is not the new one.
            s->slot = declareLocal(d.name, varType, d.at);
            out.push_back(std::move(s));
        }
        if (!isOp(ScriptOp::Comma))
            return;
        ++p;
    }
}

// Adds no statement to the block: the value goes into prog.constants, and the symbol refers to it
// by index.
void ScriptCompilerParser::parseConst()
{
    const int line = cur().line;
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
    if (!value->isConstant())
        fail(ConstantNeedsConstantValue, valueAt);
    if (typed)
        value = coerce(std::move(value), type, TypeMismatch, valueAt);
    checkNewName(name, at);
    Symbol s;
    s.isConst = true;
    // The size before push_back is the new constant's position. The type on the next line has to
    // be read before value is moved away.
    s.index = int(prog.constants.size());
    s.type = value->type;
    prog.constants.push_back({s.index, std::move(value), line});
    scopes.back().insert(name, s);
    // parseMethod() sets scopes aside, so constants from the outermost level of the main program
    // are kept here as well. One declared inside an If stays local to that block.
    if (fn == prog.functions[0].get() && scopes.size() == 1)
        globalConsts.insert(name, s);
}

void ScriptCompilerParser::endBlock(ScriptBlock& out, ScriptStmtPtr block, Kw k, int missingCode,
                                    size_t opener)
{
    out.push_back(std::move(block));
    // "End Select" does not close an If: the If is reported and p stays on End, where an enclosing
    // Select can still use it.
    if (!atEndOf(k)) {
        missing(missingCode, opener);
        return;
    }
    ++p;
    if (kw(p) == k)
        ++p;
}

void ScriptCompilerParser::withScope(ScriptBlock& block)
{
    // Names declared in the block go away with this scope. Errors in its statements are caught in
    // statement(), so the pop still follows.
    scopes.emplace_back();
    parseBlock(block, false);
    scopes.pop_back();
}

// Records instead of throwing, so the caller can go on and keep the block it has built.
void ScriptCompilerParser::missing(int code, size_t opener)
{
    record(Fail{code, opener});
    blockEndMissing = true;
}

ScriptExprPtr ScriptCompilerParser::conditionThen(int missingCode)
{
    // "If Then" gets the caller's code at this point, while "If x" without Then gets ThenExpected
    // below.
    if (curKw() == Kw::Then || atLineEnd())
        failHere(missingCode);
    ScriptExprPtr c = condition(p);
    if (curKw() != Kw::Then)
        failHere(ThenExpected);
    ++p;
    return c;
}

// Searches from the innermost loop outwards, and Kw::None matches whichever comes first. In a
// While inside a For, Kw::For skips the While. The pointer refers into loops and is valid only
// until that vector changes.
const LoopInfo* ScriptCompilerParser::findLoop(Kw kind) const
{
    for (auto it = loops.rbegin(); it != loops.rend(); ++it) {
        if (kind == Kw::None || it->kind == kind)
            return &*it;
    }
    return nullptr;
}

void ScriptCompilerParser::parseRedim(ScriptBlock& out)
{
    const size_t at = p;
    ++p;
    const size_t nameAt = p;
    const QString name = identName(p);
    ++p;
    // The name is resolved before the bound is parsed, so an unknown name or a non-array is
    // reported ahead of an error inside the parentheses.
    const Symbol* sym = findSymbol(name);
    if (!sym)
        fail(UndefinedIdentifier, nameAt);
    if (!sym->type.array || sym->isConst)
        fail(NotAnArray, nameAt);
    expectOp(ScriptOp::LParen);
    const size_t sizeAt = p;
    // The number is an upper bound, not a count: "Redim a(5)" stores 5 in the node.
    ScriptExprPtr upper = arrayBound(parseExpr(), sizeAt);
    expectOp(ScriptOp::RParen, TooFewParentheses);
    auto s = node<ScriptRedimStmt>(tok(at).line);
    s->array = symbolRef(*sym, tok(at).line);
    s->upperBound = std::move(upper);
    out.push_back(std::move(s));
}

} // namespace ScriptCompilerParts
