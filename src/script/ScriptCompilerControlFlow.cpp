/*
 * Parses block statements and jumps into statement nodes that are appended to the caller's out
 * block. A statement method starts with p on its opening keyword and moves it forward as it reads.
 * Most header lines run inside header(), which can return with its lambda unfinished, so the code
 * after it checks which parts of the node were filled in, and the body is parsed either way to
 * keep p in step with the nesting. Loops share a stack: an entry is pushed before the body and
 * popped after it, and Exit and Continue search it for the id they jump to.
 */
#include "script/ScriptCompilerParser.h"

// If, Try, Select Case, the loops and their Exit and Continue, and Return.

namespace ScriptCompilerParts {

// Keeps conditions and blocks parallel: conditions[i] guards blocks[i], and elseBlock stands
// outside both lists. An If with one ElseIf and an Else ends with two conditions, two blocks and a
// filled elseBlock.
void ScriptCompilerParser::parseIf(ScriptBlock& out)
{
    const size_t opener = p;
    auto s = node<ScriptIfStmt>(cur().line);
    ++p;
    // This condition is read outside header(), so a failure raised here leaves parseIf at once,
    // before any block is read.
    s->conditions.push_back(conditionThen(IfWithoutCondition));
    if (!atLineEnd()) {
        // The one-line form: "If c Then statement [Else statement]".
        auto scopedStatement = [&](ScriptBlock& block) {
            // Each branch gets a scope of its own, so a name declared after Then is gone again
            // when the Else statement is parsed.
            scopes.emplace_back();
            parseStatement(block, false);
            scopes.pop_back();
        };
        s->blocks.emplace_back();
        scopedStatement(s->blocks.back());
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
        if (curKw() == Kw::ElseIf && !inElse) {
            ++p;
            // The block is added before its condition is parsed, so a failed header leaves blocks
            // one longer than conditions. The size test below notices this, say 3 blocks against 2
            // conditions, and pushes a false condition to restore the pairing.
            s->blocks.emplace_back();
            header([&] { s->conditions.push_back(conditionThen(ElseIfWithoutCondition)); });
            if (s->conditions.size() < s->blocks.size())
                s->conditions.push_back(falseExpr());
            withScope(s->blocks.back());
            continue;
        }
        // Else divides the blocks when nothing else stands on its line. From then on inElse keeps
        // a further ElseIf or Else from matching, so either one ends up in endBlock.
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

// Collects the handlers in source order, then an optional Finally. Once Finally has been seen,
// another Catch or Finally is no longer taken here and goes to endBlock.
void ScriptCompilerParser::parseTry(ScriptBlock& out)
{
    const size_t opener = p;
    auto s = node<ScriptTryStmt>(cur().line);
    ++p;
    header([] {});
    withScope(s->tryBlock);
    bool sawFinally = false;
    for (;;) {
        if (curKw() == Kw::Catch && !sawFinally) {
            ++p;
            ScriptTryStmt::Handler handler;
            // The scope is opened before the header so that the variable declared there is visible
            // in the handler's block, and it is closed right after that block.
            scopes.emplace_back();
            header([&] {
                // A bare Catch names no variable, so className and slot keep their initial values.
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
                // The variable is declared after the class name has been checked, so an unknown
                // class leaves it undeclared. It has type String whatever the class is.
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

// Rewrites every Case item as a Boolean test on a hidden local slot that stands for the selector.
// "Case 1, 3 To 5, Is > 9" gives three tests: slot = 1, slot >= 3 And slot <= 5, and slot > 9.
void ScriptCompilerParser::parseSelect(ScriptBlock& out)
{
    const size_t opener = p;
    auto s = node<ScriptSelectStmt>(cur().line);
    ++p;
    ScriptTypeRef selType{ScriptType::Int64, false};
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
    // A selector that could not be parsed is replaced by a false value, with selType changed to
    // match, so that the Case lines still have something to be typed against.
    if (!s->selector)
        s->selector = falseExpr(), selType = {ScriptType::Boolean, false};
    // Builds a new reference on each call, because every test takes ownership of its operands; a
    // range needs two.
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
                // The check sits inside header() so that a repeated Case Else is reported at its
                // Case keyword while its body is still parsed.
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
                    if (curKw() == Kw::Is) {
                        ++p;
                        ScriptBinOp op;
                        if (!comparisonAt(op))
                            failHere(SyntaxError);
                        ++p;
                        c.tests.push_back(makeBinary(op, selectorRef(), parseAdd(), itemAt));
                    } else {
                        // Items are read with parseAdd, which stops in front of a comparison
                        // operator, To or a comma and leaves those to this loop.
                        ScriptExprPtr low = parseAdd();
                        if (curKw() == Kw::To) {
                            ++p;
                            ScriptExprPtr high = parseAdd();
                            c.tests.push_back(makeLogic(
                                ScriptBinOp::BitAnd,
                                makeBinary(ScriptBinOp::Ge, selectorRef(), std::move(low), itemAt),
                                makeBinary(ScriptBinOp::Le, selectorRef(), std::move(high), itemAt), itemAt));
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
            // A Case that follows Case Else has been parsed to get past it, but is not kept.
            if (!sawElse)
                s->cases.push_back(std::move(c));
            continue;
        }
        // Text between the Select line and the first Case is reported and skipped one line at a
        // time. Terminators and the end of input are excluded, so they reach endBlock and the loop
        // ends.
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

// Ids come from a running counter, so nested and successive loops differ. The caller must pop the
// entry from loops once the body is parsed.
int ScriptCompilerParser::pushLoop(Kw kind)
{
    const int id = nextLoopId++;
    loops.push_back({kind, id});
    return id;
}

// Handles both For and For Each. The scope opened here holds a counter declared in the header, and
// forBody closes it, so every path must reach forBody.
void ScriptCompilerParser::parseFor(ScriptBlock& out)
{
    const size_t opener = p;
    const int line = cur().line;
    ++p;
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
            // The array is parsed before the loop variable is declared, so a name used in it
            // cannot mean the new variable.
            ScriptExprPtr arr = parseExpr();
            if (!arr->type.array)
                fail(TypeMismatch, arrAt);
            const ScriptTypeRef element{arr->type.base, false};
            if (declared) {
                if (varType != element)
                    fail(TypeMismatch, nameAt);
                s->variable = localRef(declareLocal(varName, varType, nameAt), varType, line);
            } else {
                // Without a declared type the name must resolve to something assignable whose type
                // is exactly the element type; nothing is converted.
                ScriptExprPtr target = nameCall(varName, {}, false, nameAt);
                auto* lv = dynamic_cast<ScriptLValue*>(target.get());
                if (!lv || target->type != element)
                    fail(TypeMismatch, nameAt);
                // Ownership moves from the base pointer to the ScriptLValue pointer: release
                // first, then reset, so that just one of them deletes the node.
                target.release();
                s->variable.reset(lv);
            }
            s->array = std::move(arr);
        });
        // Runs even after a failed header, to consume the body and its Next. The loop is then
        // emitted only if both variable and array were set.
        s->loopId = forBody(s->body, opener, varName);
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
        // Start, end and step are all parsed before the counter is declared, so in "For i As T = i
        // To 9" the second i refers to an outer i.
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
            // Judged by the first token of the step: "Step -2" sets it. The value itself is not
            // evaluated here.
            negativeStep = isOp(ScriptOp::Minus);
            step = parseExpr();
            requireValue(*step, stepAt);
            if (!step->type.isNumeric())
                fail(TypeMismatch, stepAt);
        }
        std::unique_ptr<ScriptLValue> counter;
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
        // An unsigned counter accepts neither DownTo nor a step with a leading minus. The error
        // points at the step if that has the minus, otherwise at the counter's name.
        if (ct.base == ScriptType::UInt64 && (s->downTo || negativeStep))
            fail(UnsignedNegativeStep, stepAt > nameAt && negativeStep ? stepAt : nameAt);
        s->start = coerce(std::move(start), ct, TypeMismatch, startAt);
        s->end = coerce(std::move(end), ct, TypeMismatch, endAt);
        // The bounds take the counter's own type, but the step becomes Int64 for every counter
        // that is not Double.
        if (step)
            s->step = coerce(std::move(step),
                             {ct.base == ScriptType::Double ? ScriptType::Double : ScriptType::Int64, false},
                             TypeMismatch, stepAt);
        // Set last, so a non-null counter means that the whole header succeeded; the test before
        // push_back relies on this.
        s->counter = std::move(counter);
    });
    s->loopId = forBody(s->body, opener, varName);
    if (s->counter)
        out.push_back(std::move(s));
}

// Shared tail of both For forms. It pops the loop entry and also the scope that parseFor pushed,
// before reading Next.
int ScriptCompilerParser::forBody(ScriptBlock& body, size_t opener, const QString& varName)
{
    const int id = pushLoop(Kw::For);
    parseBlock(body, false);
    loops.pop_back();
    scopes.pop_back();
    finishNext(opener, varName);
    return id;
}

// The name after Next is optional. If present it must match the loop's variable, unless varName is
// empty because the header failed before reading it; then any name is accepted.
void ScriptCompilerParser::finishNext(size_t opener, const QString& varName)
{
    if (curKw() != Kw::Next) {
        missing(MissingNext, opener);
        return;
    }
    ++p;
    if (cur().kind == ScriptTok::Ident && !atLineEnd()) {
        if (names[p] != varName && !varName.isEmpty())
            failHere(NextVariableMismatch);
        ++p;
    }
}

// The body is parsed even if the condition failed, but the loop is emitted only with a condition
// and a closing Wend.
void ScriptCompilerParser::parseWhile(ScriptBlock& out)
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

// Either end may carry a condition, or neither. Until is stored as a flag beside the unchanged
// condition: "Do Until x > 3" keeps x > 3 and sets preUntil.
void ScriptCompilerParser::parseDo(ScriptBlock& out)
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
        s->postCondition = condition(p);
    }
    out.push_back(std::move(s));
}

// Steps over the loop keyword after Exit or Continue and returns it, or returns Kw::None and
// leaves p alone.
Kw ScriptCompilerParser::loopNamed()
{
    const Kw k = curKw();
    if (k != Kw::For && k != Kw::While && k != Kw::Do)
        return Kw::None;
    ++p;
    // A variable name may follow For and is skipped without being compared. The keyword test
    // protects "If c Then Exit For Else ...", where Else must stay for parseIf.
    if (k == Kw::For && cur().kind == ScriptTok::Ident && kw(p) == Kw::None)
        ++p;
    return k;
}

void ScriptCompilerParser::parseExit(ScriptBlock& out)
{
    const size_t at = p;
    ++p;
    auto s = node<ScriptJumpStmt>(tok(at).line);
    const Kw k = curKw();
    if (k == Kw::Sub || k == Kw::Function) {
        ++p;
        s->flow = ScriptFlow::Return;
        out.push_back(std::move(s));
        return;
    }
    const Kw kind = loopNamed();
    const LoopInfo* loop = findLoop(kind);
    // A named kind of loop that is not open is an error, while a plain Exit for which no loop is
    // found leaves the routine like Exit Sub.
    if (!loop) {
        if (kind != Kw::None)
            fail(NoBlockToExit, at);
        s->flow = ScriptFlow::Return;
    } else {
        s->flow = ScriptFlow::Break;
        s->loopId = loop->id;
    }
    out.push_back(std::move(s));
}

// Unlike Exit there is no fallback: without a matching loop, fail does not return, so loop is
// non-null below.
void ScriptCompilerParser::parseContinue(ScriptBlock& out)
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

void ScriptCompilerParser::parseReturn(ScriptBlock& out)
{
    const size_t at = p;
    ++p;
    auto s = node<ScriptReturnStmt>(tok(at).line);
    // Else also ends the statement, so that "If c Then Return Else ..." is not read as returning a
    // value.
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

} // namespace ScriptCompilerParts
