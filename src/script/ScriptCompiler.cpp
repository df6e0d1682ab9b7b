/*
 * Runs a compile and supplies the basic steps that expression parsing builds on: name lookup, slot
 * allocation, type names and type conversion. The parser fills the program in place while moving
 * one token position forward. A failed check leaves through fail, which doesn't return, so the
 * code after a check can rely on it.
 */
#include "script/ScriptCompiler.h"

#include "script/ScriptCompilerParser.h"

namespace ScriptCompilerParts {

const Symbol* ScriptCompilerParser::findSymbol(const QString& name) const
{
    // Innermost scope first, so an inner declaration hides an outer one. The result points into
    // the table: use it before declaring another name.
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

int ScriptCompilerParser::contextMember(const QString& name) const
{
    if (!members)
        return -1;
    for (int k = 0; k < members->size(); ++k) {
        if (members->at(k).name.compare(name, Qt::CaseInsensitive) == 0)
            return k;
    }
    return -1;
}

void ScriptCompilerParser::checkNewName(const QString& name, size_t at)
{
    // Outer scopes aren't searched, so hiding an outer name is allowed.
    if (scopes.back().contains(name))
        fail(RedefinedIdentifier, at);
}

int ScriptCompilerParser::declareLocal(const QString& name, ScriptTypeRef type, size_t at, bool isException)
{
    checkNewName(name, at);
    Symbol s;
    s.isException = isException;
    // Slots are numbered across the scopes of a function: with slotCount at 3, the new name gets
    // slot 3 and the count becomes 4.
    s.index = fn->slotCount++;
    s.type = type;
    scopes.back().insert(name, s);
    return s.index;
}

ScriptTypeRef ScriptCompilerParser::parseType()
{
    ScriptTypeRef type;
    if (cur().kind != ScriptTok::Ident)
        failHere(SyntaxError);
    if (!typeNamed(names[p], type.base))
        failHere(UnknownType);
    ++p;
    if (isOp(ScriptOp::LParen) && isOp(ScriptOp::RParen, p + 1)) {
        type.array = true;
        p += 2;
    }
    return type;
}

bool ScriptCompilerParser::optionalType(ScriptTypeRef& type)
{
    if (curKw() != Kw::As)
        return false;
    ++p;
    type = parseType();
    return true;
}

// Returns an equal type untouched and wraps a number in a conversion node; other mismatches fail
// with the caller's code, except that a whole array given for a scalar has its own error under
// TypeMismatch.
ScriptExprPtr ScriptCompilerParser::coerce(ScriptExprPtr e, ScriptTypeRef target, int code, size_t at)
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

void ScriptCompilerParser::requireValue(const ScriptExpr& e, size_t at) const
{
    if (e.type.base == ScriptType::Void && !e.type.array)
        fail(NoReturnValue, at);
}

ScriptExprPtr ScriptCompilerParser::condition(size_t at)
{
    ScriptExprPtr e = parseExpr();
    requireValue(*e, at);
    if (!e->type.isScalar(ScriptType::Boolean))
        fail(TypeMismatch, at);
    return e;
}

} // namespace ScriptCompilerParts

std::shared_ptr<ScriptProgram>
ScriptCompiler::compile(const QString& source, const ScriptLexer::Result& lexed, const ScriptContext* context)
{
    auto program = std::make_shared<ScriptProgram>();
    ScriptCompilerParts::ScriptCompilerParser compiler(source, lexed, context, *program);
    try {
        compiler.run();
    } catch (const ScriptCompilerParts::Fail&) {
        // Every error is recorded where it is found; nothing reaches here but for safety.
    }
    // Returned after errors too, so a non-null result doesn't mean the source compiled.
    return program;
}
