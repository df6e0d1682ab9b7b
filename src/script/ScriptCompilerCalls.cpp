/*
 * Parses the operands of expressions and turns them into typed nodes. parsePostfix takes one
 * primary and then applies member calls and array indexes to it from left to right. A plain name
 * goes from parsePrimary to nameCall, which decides what the name stands for and checks the
 * arguments against it; built-ins are the last resort. Arguments are parsed before their callee is
 * known, so each one carries the index of its first token, and later type errors can point at the
 * argument instead of the call.
 */
#include "script/ScriptCompilerParser.h"

// Primaries: literals, names, array elements, calls of user methods, context members and built-ins.

namespace ScriptCompilerParts {

void ScriptCompilerParser::parseArgument(std::vector<ScriptExprPtr>& args)
{
    // Taken before parsing, since parseExpr moves p past the argument. argPos reads it back when a
    // check fails.
    const size_t argAt = p;
    args.push_back(parseExpr());
    args.back()->token = int(argAt);
}

std::vector<ScriptExprPtr> ScriptCompilerParser::parseArgsInParens()
{
    std::vector<ScriptExprPtr> args;
    const size_t open = p;
    expectOp(ScriptOp::LParen);
    // Empty parentheses are handled before the loop because the loop expects an argument first;
    // for the same reason "f(a,)" is an error.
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
        // When the line ends inside the list, the error points at the opening parenthesis, not at
        // the end of the line.
        if (atLineEnd())
            fail(TooFewParentheses, open);
        failHere(SyntaxError);
    }
}

// The result tells "f" from "f()": both leave args empty, but only the second returns true.
bool ScriptCompilerParser::optionalArgs(std::vector<ScriptExprPtr>& args)
{
    if (!isOp(ScriptOp::LParen))
        return false;
    args = parseArgsInParens();
    return true;
}

ScriptExprPtr ScriptCompilerParser::parsePostfix()
{
    ScriptExprPtr e = parsePrimary();
    for (;;) {
        if (isOp(ScriptOp::Dot)) {
            ++p;
            const size_t nameAt = p;
            if (cur().kind != ScriptTok::Ident)
                failHere(SyntaxError);
            const QString name = names[p];
            ++p;
            std::vector<ScriptExprPtr> args;
            const bool parens = optionalArgs(args);
            e = memberCall(std::move(e), name, std::move(args), parens, nameAt);
            continue;
        }
        // Parentheses directly after a name were already taken by parsePrimary, so this handles a
        // further pair: in "f(x)(0)", where f returns an array, "(x)" is the call and "(0)" the
        // index. After a non-array, the parenthesis is left for the caller.
        if (isOp(ScriptOp::LParen) && e->type.array) {
            const size_t at = p;
            std::vector<ScriptExprPtr> args = parseArgsInParens();
            e = indexArray(std::move(e), std::move(args), at);
            continue;
        }
        return e;
    }
}

ScriptExprPtr ScriptCompilerParser::valueExpr(ScriptValue value, int line)
{
    auto n = node<ScriptValueExpr>(line);
    // The type is read before the value is moved from.
    n->type = {value.type, false};
    n->value = std::move(value);
    return n;
}

ScriptExprPtr ScriptCompilerParser::parsePrimary()
{
    const ScriptToken& tk = cur();
    const size_t at = p;
    switch (tk.kind) {
    case ScriptTok::Number: {
        auto n = node<ScriptLiteralExpr>(tk.line);
        // The node keeps the literal's index in the table, not its number, so the program fits
        // other sources that differ just in numeric values. The type does come from the table and
        // takes part in type checks.
        n->index = tk.value;
        n->type = {literals[size_t(tk.value)].type, false};
        ++p;
        return n;
    }
    case ScriptTok::String:
        ++p;
        return valueExpr(ScriptValue::ofString(ScriptLexer::stringValue(src, tk)), tk.line);
    case ScriptTok::Error:
        // For an error token, value holds the error code found by the lexer.
        fail(tk.value, at);
    case ScriptTok::Op:
        if (tk.op == ScriptOp::LParen) {
            NestGuard guard(*this);
            ++p;
            ScriptExprPtr e = parseExpr();
            // An unclosed parenthesis is reported at its opening when the line ends, otherwise at
            // the token standing where ")" was expected.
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
    // Keywords can't begin an operand, apart from True and False; some have an error code of their
    // own.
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
    // A local or constant named "bitwise" switches this off, and the dot is then parsed as a
    // member call on it.
    if (names[at] == QLatin1String("bitwise") && isOp(ScriptOp::Dot, at + 1) &&
        tok(at + 2).kind == ScriptTok::Ident && !findSymbol(names[at])) {
        // "Bitwise.ShiftLeft(...)": the module's functions are built-ins of their own names.
        p = at + 2;
        return parsePrimary();
    }
    const QString& name = names[at];
    // Tested before any lookup, so a declaration of this name doesn't make it usable.
    if (name == QLatin1String("gettypeinfo"))
        fail(GetTypeInfoNotAllowed, at);
    ++p;
    std::vector<ScriptExprPtr> args;
    const bool parens = optionalArgs(args);
    return nameCall(name, std::move(args), parens, at);
}

ScriptExprPtr ScriptCompilerParser::indexArray(ScriptExprPtr array, std::vector<ScriptExprPtr> args,
                                               size_t at)
{
    if (!array->type.array)
        fail(NotAnArray, at);
    // Exactly one index is accepted: "a()" is reported as a whole array used as a value, "a(1, 2)"
    // as not an array.
    if (args.size() != 1)
        fail(args.empty() ? WholeArrayInExpression : NotAnArray, at);
    ScriptExprPtr index = arrayBound(std::move(args[0]), at);
    auto n = node<ScriptElementExpr>(tok(at).line);
    // The element type must be read before the array node is moved into n.
    n->type = {array->type.base, false};
    n->array = std::move(array);
    n->index = std::move(index);
    return n;
}

// Accepts integer types and widens them to Int64. Other numbers aren't rounded: a Double gives
// ArrayBoundsNotInteger, a String TypeMismatch.
ScriptExprPtr ScriptCompilerParser::arrayBound(ScriptExprPtr e, size_t at)
{
    if (!e->type.isInteger())
        fail(e->type.isNumeric() ? ArrayBoundsNotInteger : TypeMismatch, at);
    return coerce(std::move(e), {ScriptType::Int64, false}, TypeMismatch, at);
}

ScriptExprPtr ScriptCompilerParser::symbolRef(const Symbol& s, int line)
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

// The order of the lookups sets which name wins: symbols in scope, context members, user
// functions, "array", then built-ins. A user function therefore hides a built-in of the same name,
// and a local hides both.
ScriptExprPtr ScriptCompilerParser::nameCall(const QString& name, std::vector<ScriptExprPtr> args,
                                             bool parens, size_t at)
{
    const int line = tok(at).line;
    if (const Symbol* s = findSymbol(name)) {
        ScriptExprPtr ref = symbolRef(*s, line);
        if (!parens)
            return ref;
        // Parentheses after a variable or constant can only be an index, so for a scalar x, "x(1)"
        // fails as not an array, even if a function x exists.
        return indexArray(std::move(ref), std::move(args), at);
    }
    const int member = contextMember(name);
    if (member >= 0) {
        const ScriptContextMember& m = members->at(member);
        if (!m.isMethod) {
            // Even empty parentheses are refused on a property.
            if (parens)
                fail(NotAnArray, at);
            auto n = node<ScriptContextPropExpr>(line);
            n->index = member;
            n->type = {m.type, false};
            return n;
        }
        checkCount(int(args.size()), int(m.parameters.size()), int(m.parameters.size()), at);
        auto n = node<ScriptContextCallExpr>(line);
        n->index = member;
        n->type = {m.type, false};
        for (size_t k = 0; k < args.size(); ++k) {
            // Must come before the move in the next statement; argPos falls back to the call's
            // position once the argument is gone.
            const size_t argAt = argPos(args[k], at);
            n->args.push_back(coerce(std::move(args[k]), {m.parameters[qsizetype(k)], false},
                                     IncompatibleParameters, argAt));
        }
        return n;
    }
    const auto userFn = functionsByName.find(name);
    if (userFn != functionsByName.end()) {
        // Just the signature is used here: parameters, byRef flags and return type.
        const ScriptFunction* f = prog.functions[size_t(*userFn)].get();
        checkCount(int(args.size()), int(f->parameters.size()), int(f->parameters.size()), at);
        auto n = node<ScriptUserCallExpr>(line);
        n->function = f;
        n->type = f->returnType;
        for (size_t k = 0; k < args.size(); ++k) {
            const ScriptLValue* target = nullptr;
            const size_t argAt = argPos(args[k], at);
            if (f->byRef[k]) {
                // A ByRef argument needs a variable of exactly the parameter's type, since a
                // conversion node couldn't be written back to. For a Double parameter, an Int64
                // variable gives IncompatibleParameters and the literal 5 gives
                // ByRefNeedsVariable. The target pointer stays valid after the move because the
                // node itself stays where it is, now owned by n->args.
                target = dynamic_cast<const ScriptLValue*>(args[k].get());
                if (!target || args[k]->type != f->parameters[k])
                    fail(target ? IncompatibleParameters : ByRefNeedsVariable, argAt);
                // The argument is evaluated by value first, then written back through the same node.
                n->args.push_back(std::move(args[k]));
            } else {
                n->args.push_back(
                    coerce(std::move(args[k]), f->parameters[k], IncompatibleParameters, argAt));
            }
            // Pushed for by-value arguments too, as null, so that byRefTargets and args keep
            // matching indexes.
            n->byRefTargets.push_back(target);
        }
        return n;
    }
    if (name == QLatin1String("array"))
        return arrayLiteral(std::move(args), at);
    return builtinCall(name, std::move(args), at, false);
}

// A negative token means the expression was never stamped as an argument.
size_t ScriptCompilerParser::argPos(const ScriptExprPtr& arg, size_t fallback)
{
    return arg && arg->token >= 0 ? size_t(arg->token) : fallback;
}

ScriptExprPtr ScriptCompilerParser::arrayLiteral(std::vector<ScriptExprPtr> args, size_t at)
{
    // With no items there is nothing to take the element type from.
    if (args.empty())
        fail(NotEnoughParameters, at);
    ScriptTypeRef type = args[0]->type;
    requireValue(*args[0], at);
    // First pass: finds the element type. Numbers merge through commonNumeric, other types must
    // match exactly, so Array(1, "a") fails.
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
    // Second pass: converting has to wait until the last item is seen, as a late one can still
    // change the type of the first.
    for (ScriptExprPtr& a : args)
        n->items.push_back(coerce(std::move(a), {type.base, false}, IncompatibleParameters, at));
    return n;
}

// asMethod affects just the error for an unknown name. Candidates differ by argument count, and
// the first that fits is taken without trying the others on type.
ScriptExprPtr ScriptCompilerParser::builtinCall(const QString& name, std::vector<ScriptExprPtr> args,
                                                size_t at, bool asMethod)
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
        // An open-ended candidate counts as 1 << 20, so missing it means too few arguments. With
        // one candidate taking 2 to 3, four arguments are too many and one is not enough.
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
        if (chosen->kindAt(k) == ScriptArgKind::Num) {
            // The first Num argument sets the type instead of being merged with the Int64 start
            // value, so a lone UInt64 isn't mixed with Int64.
            common = anyNum ? commonNumeric(common, args[size_t(k)]->type.base) : args[size_t(k)]->type.base;
            anyNum = true;
        }
    }
    auto call = node<ScriptBuiltinCallExpr>(tok(at).line);
    call->builtin = chosen;
    // Conversion needs its own loop because common is final only after the last argument. Beyond
    // the fourth argument, kindAt repeats the last kind.
    for (int k = 0; k < n; ++k) {
        ScriptExprPtr& a = args[size_t(k)];
        switch (chosen->kindAt(k)) {
        case ScriptArgKind::Int:
            // Integer types other than Int64 go through unconverted; only a Double needs a
            // conversion node.
            if (a->type.base == ScriptType::Double)
                a = coerce(std::move(a), {ScriptType::Int64, false}, IncompatibleParameters, at);
            break;
        case ScriptArgKind::Dbl:
            a = coerce(std::move(a), {ScriptType::Double, false}, IncompatibleParameters, at);
            break;
        case ScriptArgKind::Num:
            a = coerce(std::move(a), {common, false}, IncompatibleParameters, at);
            break;
        // The remaining kinds were checked by acceptsKind and need no conversion.
        default:
            break;
        }
        call->args.push_back(std::move(a));
    }
    switch (chosen->result) {
    case ScriptResultKind::Void:
        // Void lets the call stand alone, while requireValue rejects it where a value is needed.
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
        // The type the Num arguments were converted to, so arguments and result agree.
        call->type = {common, false};
        break;
    case ScriptResultKind::StrArray:
        // The array flag lets parsePostfix index the result directly.
        call->type = {ScriptType::String, true};
        break;
    }
    return call;
}

} // namespace ScriptCompilerParts
