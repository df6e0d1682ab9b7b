/*
 * Methods are read twice from the same tokens. The pre-pass parses the signatures and registers a
 * ScriptFunction with an empty body for each one it accepts; the main pass then parses the
 * signature again and fills in that body. The two meet through functionsByToken, keyed by the
 * index of the Sub or Function token. run() puts main at index 0 before the pre-pass, so the first
 * registered method has index 1.
 */
#include "script/ScriptCompilerParser.h"

// Sub and Function: signatures, the pre-pass that makes calls before declarations work, bodies.

namespace ScriptCompilerParts {

// Expects p on Sub or Function and leaves it just after the signature. What follows on the line is
// not checked here; in the main pass header() does that. The first error is thrown as Fail.
ScriptCompilerParser::Signature ScriptCompilerParser::parseSignature()
{
    Signature sig;
    sig.isFunction = curKw() == Kw::Function;
    ++p;
    sig.nameAt = p;
    sig.name = identName(p);
    ++p;
    // The parentheses are optional: "Sub Foo" and "Sub Foo()" both give no parameters.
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
                    // The array mark may stand after the name or in the type, but not in both.
                    if (type.array)
                        fail(SyntaxError, at);
                    type.array = true;
                }
                sig.paramNames.push_back(pname);
                sig.paramAt.push_back(at);
                sig.params.push_back(type);
                // An array parameter is stored with byRef false even where ByRef was written.
                sig.byRef.push_back(byRef && !type.array);
                if (isOp(ScriptOp::Comma)) {
                    ++p;
                    // After a comma another parameter must follow: in "(a As Integer, )" the next
                    // round meets the parenthesis and identName() fails.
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

void ScriptCompilerParser::prepassMethods()
{
    size_t k = 0;
    while (k < t.size()) {
        size_t first = k;
        // A method is recognised at the start of a line, after at most one modifier.
        if (kw(first) == Kw::Modifier)
            ++first;
        if (kw(first) == Kw::Sub || kw(first) == Kw::Function) {
            p = first;
            try {
                const Signature sig = parseSignature();
                if (functionsByName.contains(sig.name) || (members && contextMember(sig.name) >= 0)) {
                    // A duplicate is reported here and left out of both maps, so parseMethod()
                    // finds no entry for its token and does not touch the first definition.
                    record(Fail{DuplicateMethod, sig.nameAt});
                } else {
                    auto f = std::make_unique<ScriptFunction>();
                    f->name = src.mid(tok(sig.nameAt).pos, tok(sig.nameAt).len);
                    f->parameters = sig.params;
                    f->byRef = sig.byRef;
                    f->returnType = sig.isFunction ? sig.returnType : ScriptTypeRef{};
                    f->isFunction = sig.isFunction;
                    f->line = tok(first).line;
                    // The size before push_back is the index the new function will get, so both
                    // inserts must come before it.
                    functionsByName.insert(sig.name, int(prog.functions.size()));
                    functionsByToken.insert(first, int(prog.functions.size()));
                    prog.functions.push_back(std::move(f));
                }
            } catch (const Fail&) {
                // Reported when the main pass reaches the declaration.
            }
        }
        // The scan moves on from k, not p, so a signature that failed halfway cannot throw it off
        // the line structure.
        while (k < t.size() && t[k].kind != ScriptTok::Newline && t[k].kind != ScriptTok::End)
            ++k;
        ++k;
    }
    // The main pass starts again from the first token.
    p = 0;
}

void ScriptCompilerParser::parseMethod()
{
    const size_t opener = p;
    const Kw kind = curKw();
    Signature sig;
    // A signature error is reported; the body is still read so that its End is found.
    const bool sigOk = header([&] { sig = parseSignature(); });
    // Receives the body when the signature failed or was not registered: errors in it are still
    // reported, and its statements are dropped on return.
    ScriptFunction scratch;
    ScriptFunction* target = &scratch;
    const auto found = functionsByToken.find(opener);
    if (sigOk && found != functionsByToken.end())
        target = prog.functions[size_t(*found)].get();
    ScriptFunction* outer = fn;
    // The body must not see the locals or loops of the code around it, so both are set aside; an
    // Exit inside the method cannot find an outer loop. Constants in globalConsts stay in place.
    auto outerScopes = std::move(scopes);
    auto outerLoops = std::move(loops);
    scopes.clear();
    loops.clear();
    scopes.emplace_back();
    fn = target;
    if (sigOk) {
        fn->slotCount = 0;
        for (size_t k = 0; k < sig.params.size(); ++k)
            try {
                declareLocal(sig.paramNames[k], sig.params[k], sig.paramAt[k]);
            } catch (const Fail& f) {
                // A parameter that cannot be declared is recorded, and the remaining ones are
                // still declared.
                record(f);
            }
    }
    parseBlock(target->body, false);
    // statement() catches the Fail of each statement in the body, so a script error there cannot
    // skip this restore.
    fn = outer;
    scopes = std::move(outerScopes);
    loops = std::move(outerLoops);
    if (curKw() != Kw::End) {
        missing(SyntaxError, opener);
        return;
    }
    ++p;
    // A bare "End" also closes the method. After "End If" p stays on If, and endStatement() in the
    // caller reports it.
    if (kw(p) == Kw::Sub || kw(p) == Kw::Function) {
        if (kw(p) != kind)
            failHere(SyntaxError);
        ++p;
    }
}

} // namespace ScriptCompilerParts
