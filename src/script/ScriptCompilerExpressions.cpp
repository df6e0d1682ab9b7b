/*
 * Parses expressions by recursive descent, one method per precedence level, each calling the next
 * tighter one for its operands. Operators become nodes in makeLogic and makeBinary, which check
 * the operand types, choose the type to compute in and set the result type, so an expression is
 * fully typed once it has been parsed. Type errors go through fail, which does not return; several
 * branches rely on that. Calls written with a dot are typed in memberCall, which either builds an
 * array method node or hands over to builtinCall.
 */
#include "script/ScriptCompilerParser.h"

// Operators and their precedence, from Or down to ^, and the typing of their operands.

namespace ScriptCompilerParts {

// Or and Xor share the loosest level and group from the left: "a Or b Xor c" is (a Or b) Xor c.
// The guard is taken here and again in parseNot and parseNeg, the places where a prefix operator
// makes the parser call itself.
ScriptExprPtr ScriptCompilerParser::parseExpr()
{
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

ScriptExprPtr ScriptCompilerParser::parseAnd()
{
    ScriptExprPtr lhs = parseCompare();
    while (curKw() == Kw::And) {
        const size_t at = p++;
        lhs = makeLogic(ScriptBinOp::BitAnd, std::move(lhs), parseCompare(), at);
    }
    return lhs;
}

// Looks at the current token without consuming it, and leaves op unset when it returns false.
// Callers step over the operator themselves; parseSelect uses it too, for "Case Is".
bool ScriptCompilerParser::comparisonAt(ScriptBinOp& op) const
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

// Comparisons chain from the left, so "a < b = c" compares the Boolean result of a < b with c.
ScriptExprPtr ScriptCompilerParser::parseCompare()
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

ScriptExprPtr ScriptCompilerParser::parseAdd()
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

ScriptExprPtr ScriptCompilerParser::parseMul()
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

// Not binds tighter than arithmetic and comparison here: "Not a = b" is read as (Not a) = b. The
// operand may be Boolean or an integer, and the result keeps its type.
ScriptExprPtr ScriptCompilerParser::parseNot()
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

// The sign applies to a whole power, so -2 ^ 2 is -(2 ^ 2), which is -4. A plus sign adds no node,
// but its operand must still be numeric.
ScriptExprPtr ScriptCompilerParser::parseNeg()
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

// Powers group from the left: 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2, which is 64.
ScriptExprPtr ScriptCompilerParser::parsePow()
{
    ScriptExprPtr lhs = parsePostfix();
    while (isOp(ScriptOp::Caret)) {
        const size_t at = p++;
        // A signed exponent goes through parseNeg, which also takes any power after it: 2 ^ -2 ^ 2
        // is 2 ^ (-(2 ^ 2)), or 0.0625. An unsigned exponent stops at the next caret.
        ScriptExprPtr rhs = (isOp(ScriptOp::Minus) || isOp(ScriptOp::Plus)) ? parseNeg() : parsePostfix();
        lhs = makeBinary(ScriptBinOp::Pow, std::move(lhs), std::move(rhs), at);
    }
    return lhs;
}

// Bounds the height of trees built by the loops above, which grow without any recursion in the
// parser. With operands of depth 0, a + b has depth 2 and a + b + c has depth 4; past the limit
// the expression is rejected.
int ScriptCompilerParser::chainDepth(const ScriptExprPtr& lhs, const ScriptExprPtr& rhs, size_t at) const
{
    const int depth = std::max(lhs->depth, rhs->depth) + 2;
    if (depth > ScriptLimits::kMaxExpressionDepth)
        fail(ParserStackOverflow, at);
    return depth;
}

// Two Booleans give a ScriptLogicExpr, two integers go on to makeBinary as a bitwise operation,
// and any mixture is an error.
ScriptExprPtr ScriptCompilerParser::makeLogic(ScriptBinOp op, ScriptExprPtr lhs, ScriptExprPtr rhs, size_t at)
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

// Picks the operand type and the result type from the operator and both sides. Whole arrays are
// refused first, so the checks on base types below deal with single values.
ScriptExprPtr ScriptCompilerParser::makeBinary(ScriptBinOp op, ScriptExprPtr lhs, ScriptExprPtr rhs,
                                               size_t at)
{
    const int depth = chainDepth(lhs, rhs, at);
    requireValue(*lhs, at);
    requireValue(*rhs, at);
    // Copied here because lhs and rhs are moved from in finish.
    const ScriptTypeRef lt = lhs->type;
    const ScriptTypeRef rt = rhs->type;
    if (lt.array || rt.array)
        fail(WholeArrayInExpression, at);
    auto n = node<ScriptBinaryExpr>(tok(at).line);
    n->op = op;
    // Completes the node. With convert set, both sides are coerced to the operand type; without it
    // they keep their own types and operandType alone records how they are to be compared. The
    // result type is separate, since a comparison of strings yields a Boolean.
    auto finish = [&](ScriptType operand, ScriptType result, bool convert) -> ScriptExprPtr {
        n->operandType = operand;
        n->type = {result, false};
        n->depth = depth;
        n->lhs = convert ? coerce(std::move(lhs), {operand, false}, TypeMismatch, at) : std::move(lhs);
        n->rhs = convert ? coerce(std::move(rhs), {operand, false}, TypeMismatch, at) : std::move(rhs);
        // n is captured by reference, so it has to be moved explicitly; a plain return would try
        // to copy the unique_ptr.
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
        // Numbers of different types may be compared: in Double if that is their common type,
        // otherwise in Int64.
        if (bothNum) {
            const ScriptType c = commonNumeric(lt.base, rt.base);
            return finish(c == ScriptType::Double ? ScriptType::Double : ScriptType::Int64,
                          ScriptType::Boolean, false);
        }
        // Booleans can be tested for equality but have no order.
        if (bothBool) {
            if (op != ScriptBinOp::Eq && op != ScriptBinOp::Ne)
                fail(UndefinedOperator, at);
            return finish(ScriptType::Boolean, ScriptType::Boolean, false);
        }
        fail(TypeMismatch, at);
    case ScriptBinOp::Add:
        // Plus on two strings is turned into Concat. A string plus a number falls through and
        // fails as an undefined operator.
        if (bothStr) {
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
            const ScriptType c = commonNumeric(lt.base, rt.base);
            return finish(c, c, true);
        }
    // The result is Double even for two integers, so 7 / 2 is 3.5.
    case ScriptBinOp::Div:
    case ScriptBinOp::Pow:
        if (!bothNum)
            fail(UndefinedOperator, at);
        return finish(ScriptType::Double, ScriptType::Double, true);
    case ScriptBinOp::IntDiv: {
        if (!bothNum)
            fail(UndefinedOperator, at);
        // A Double operand counts as Int64 here, so both sides are converted to an integer type
        // before the division and the result is an integer too.
        const ScriptType l = lt.base == ScriptType::Double ? ScriptType::Int64 : lt.base;
        const ScriptType r = rt.base == ScriptType::Double ? ScriptType::Int64 : rt.base;
        const ScriptType c = commonNumeric(l, r);
        return finish(c, c, true);
    }
    // No integer check is made at this point; makeLogic has made it before passing these operators
    // on.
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

// A negative maxArgs means that there is no upper limit.
void ScriptCompilerParser::checkCount(int given, int minArgs, int maxArgs, size_t at) const
{
    if (given < minArgs)
        fail(NotEnoughParameters, at);
    if (maxArgs >= 0 && given > maxArgs)
        fail(TooManyParameters, at);
}

// Int, Dbl and Num all accept any numeric type, so a match says that an argument is acceptable,
// not that it already has the exact type. Scalar takes any single value except Void.
bool ScriptCompilerParser::acceptsKind(ScriptArgKind kind, const ScriptTypeRef& type) const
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

// Resolves receiver.name(args) by the kind of receiver: caught exception, array, then anything
// else. Names are compared with lower-case literals, so name has to arrive in lower case.
ScriptExprPtr ScriptCompilerParser::memberCall(ScriptExprPtr receiver, const QString& name,
                                               std::vector<ScriptExprPtr> args, bool parens, size_t at)
{
    requireValue(*receiver, at);
    const int line = tok(at).line;
    // Tested ahead of the other kinds because message and errornumber exist for the caught
    // exception alone. The message is the receiver itself, so no further node is needed.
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
        // Maps each accepted name to its method and exact argument count. Several names are
        // aliases, such as append and add. The table is built once, on the first call that gets
        // here.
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
            // join is not an array method node but a builtin with the array put in front:
            // a.join(x) becomes join(a, x).
            if (name == QLatin1String("join")) {
                args.insert(args.begin(), std::move(receiver));
                return builtinCall(name, std::move(args), at, true);
            }
            fail(UndefinedMember, at);
        }
        // Must come before the conversions below, which index args[0] and args[1] without looking
        // at its size.
        checkCount(int(args.size()), it->second, it->second, at);
        auto n = node<ScriptArrayMethodExpr>(line);
        n->method = it->first;
        const ScriptTypeRef element{receiver->type.base, false};
        // Values to be stored or searched for take the element type, so an integer appended to a
        // Double array is converted first. Positions become Int64.
        switch (n->method) {
        case ScriptArrayMethod::Append:
        case ScriptArrayMethod::IndexOf:
            args[0] = coerce(std::move(args[0]), element, IncompatibleParameters, at);
            break;
        case ScriptArrayMethod::Insert:
            args[0] = coerce(std::move(args[0]), {ScriptType::Int64, false}, IncompatibleParameters, at);
            args[1] = coerce(std::move(args[1]), element, IncompatibleParameters, at);
            break;
        case ScriptArrayMethod::Remove:
            args[0] = coerce(std::move(args[0]), {ScriptType::Int64, false}, IncompatibleParameters, at);
            break;
        default:
            break;
        }
        // Methods that just change the array are typed Void and so yield no value; Pop yields an
        // element, and the others an Int64.
        switch (n->method) {
        case ScriptArrayMethod::LastIndex:
        case ScriptArrayMethod::Count:
        case ScriptArrayMethod::IndexOf:
            n->type = {ScriptType::Int64, false};
            break;
        case ScriptArrayMethod::Pop:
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
    // For any other receiver the value becomes the first argument of a builtin: s.f(3) is handled
    // as f(s, 3).
    args.insert(args.begin(), std::move(receiver));
    return builtinCall(name, std::move(args), at, true);
}

} // namespace ScriptCompilerParts
