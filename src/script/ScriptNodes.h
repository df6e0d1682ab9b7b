/*
 * Defines the tree that a script program runs as: expression nodes yield a ScriptValue from
 * eval(), and statement nodes report through exec() how control goes on, as a ScriptFlow. Parents
 * own their child nodes through smart pointers, while indexes and slots refer to data held by the
 * frame or its run. The nodes' methods are const and take the ScriptFrame as an argument, so what
 * changes during a run lives in the frame and the run behind it, not in the tree. Assignable
 * expressions derive from ScriptLValue and add store(), which lets assignments, loop counters and
 * by-reference arguments share one way of writing. A jump leaves its target loop's id in the frame
 * and returns a flow code for the enclosing statements to act on.
 */
#pragma once

// Expression and statement nodes of compiled programs.

#include "script/ScriptBuiltins.h"
#include "script/ScriptProgram.h"

enum class ScriptBinOp : quint8 {
    Add,
    Sub,
    Mul,
    Div,
    IntDiv,
    Mod,
    Pow,
    Eq,
    Ne,
    Lt,
    Gt,
    Le,
    Ge,
    BitAnd,
    BitOr,
    BitXor,
    Concat,
};

// Holds only a position in the run's literal table, so frame.run->literals must be set and index
// must lie inside the table before eval() is called; the subscript does no range check.
struct ScriptLiteralExpr : ScriptExpr
{
    int index = 0;
    ScriptValue eval(ScriptFrame& frame) const override { return (*frame.run->literals)[size_t(index)]; }
    bool isConstant() const override { return true; }
};

// Carries its value in the node itself and ignores the frame, so unlike a literal or constant
// reference it needs no run tables to evaluate.
struct ScriptValueExpr : ScriptExpr
{
    ScriptValue value;
    ScriptValue eval(ScriptFrame&) const override { return value; }
    bool isConstant() const override { return true; }
};

struct ScriptConstRefExpr : ScriptExpr
{
    int index = 0;
    ScriptValue eval(ScriptFrame& frame) const override { return frame.run->constants[size_t(index)]; }
    // Constant means that the value does not depend on local slots. Evaluating it still reads the
    // run, so the constants entry at index has to be filled in first.
    bool isConstant() const override { return true; }
};

struct ScriptLocalExpr : ScriptLValue
{
    int slot = 0;
    ScriptValue eval(ScriptFrame& frame) const override { return frame.slotValues[slot]; }
    void store(ScriptFrame& frame, ScriptValue value) const override
    {
        // Accounting must come before the move: afterwards value is in a moved-from state and
        // would no longer show what is being stored.
        frame.run->accountStored(value);
        frame.slotValues[slot] = std::move(value);
    }
};

// A Catch variable: reads as the caught exception's message.
struct ScriptExceptionRefExpr : ScriptLocalExpr
{
};

struct ScriptContextPropExpr : ScriptLValue
{
    int index = 0;
    ScriptValue eval(ScriptFrame& frame) const override;
    void store(ScriptFrame& frame, ScriptValue value) const override;
};

struct ScriptElementExpr : ScriptLValue
{
    ScriptExprPtr array;
    ScriptExprPtr index;
    ScriptValue eval(ScriptFrame& frame) const override;
    void store(ScriptFrame& frame, ScriptValue value) const override;
};

// Converts to this node's own type.base. The run's checked flag, read at each evaluation, picks
// between the exact conversion and the ordinary one; either way inner is evaluated once.
struct ScriptConvertExpr : ScriptExpr
{
    ScriptExprPtr inner;
    ScriptValue eval(ScriptFrame& frame) const override
    {
        return frame.run->checked ? inner->eval(frame).convertedExactlyTo(type.base)
                                  : inner->eval(frame).convertedTo(type.base);
    }
    bool isConstant() const override { return inner->isConstant(); }
};

struct ScriptNegExpr : ScriptExpr
{
    ScriptExprPtr operand;
    ScriptValue eval(ScriptFrame& frame) const override;
    bool isConstant() const override { return operand->isConstant(); }
};

struct ScriptNotExpr : ScriptExpr
{
    ScriptExprPtr operand;
    ScriptValue eval(ScriptFrame& frame) const override;
    bool isConstant() const override { return operand->isConstant(); }
};

struct ScriptBinaryExpr : ScriptExpr
{
    ScriptBinOp op = ScriptBinOp::Add;
    // Kept apart from the node's own result type because the two can differ: a comparison such as
    // Lt may take Int64 operands and give a Boolean.
    ScriptType operandType = ScriptType::Int64;
    ScriptExprPtr lhs;
    ScriptExprPtr rhs;
    ScriptValue eval(ScriptFrame& frame) const override;
    bool isConstant() const override { return lhs->isConstant() && rhs->isConstant(); }
};

// And / Or on Booleans evaluate their right side only when it decides the result.
struct ScriptLogicExpr : ScriptExpr
{
    ScriptBinOp op = ScriptBinOp::BitAnd;
    ScriptExprPtr lhs;
    ScriptExprPtr rhs;
    ScriptValue eval(ScriptFrame& frame) const override;
    // Both sides must be constant even though evaluation may skip the right one, so a constant
    // left side alone does not make the node constant.
    bool isConstant() const override { return lhs->isConstant() && rhs->isConstant(); }
};

struct ScriptBuiltinCallExpr : ScriptExpr
{
    // Not owned: the builtin must outlive this node, and the pointer must be set before
    // evaluation.
    const ScriptBuiltin* builtin = nullptr;
    std::vector<ScriptExprPtr> args;
    ScriptValue eval(ScriptFrame& frame) const override;
};

struct ScriptUserCallExpr : ScriptExpr
{
    const ScriptFunction* function = nullptr;
    std::vector<ScriptExprPtr> args;
    // Runs parallel to args, so entry i belongs to args[i]. The pointers do not own their targets,
    // which must stay alive as long as this node can be evaluated.
    std::vector<const ScriptLValue*> byRefTargets; // per argument; null when passed by value
    ScriptValue eval(ScriptFrame& frame) const override;
};

struct ScriptContextCallExpr : ScriptExpr
{
    int index = 0;
    std::vector<ScriptExprPtr> args;
    ScriptValue eval(ScriptFrame& frame) const override;
};

enum class ScriptArrayMethod : quint8 {
    Append,
    Insert,
    Remove,
    LastIndex,
    Count,
    IndexOf,
    Pop,
    RemoveAll,
    Sort,
};

struct ScriptArrayMethodExpr : ScriptExpr
{
    ScriptArrayMethod method = ScriptArrayMethod::Append;
    ScriptExprPtr array;
    std::vector<ScriptExprPtr> args;
    ScriptValue eval(ScriptFrame& frame) const override;
};

struct ScriptArrayLiteralExpr : ScriptExpr
{
    std::vector<ScriptExprPtr> items;
    ScriptValue eval(ScriptFrame& frame) const override;
};

struct ScriptExprStmt : ScriptStmt
{
    ScriptExprPtr expr;
    ScriptFlow exec(ScriptFrame& frame) const override;
};

struct ScriptAssignStmt : ScriptStmt
{
    // Typed as an lvalue rather than a plain expression, so a target without store() cannot be put
    // here.
    std::unique_ptr<ScriptLValue> target;
    ScriptExprPtr value;
    ScriptFlow exec(ScriptFrame& frame) const override;
};

struct ScriptDimStmt : ScriptStmt
{
    int slot = 0;
    ScriptTypeRef varType;
    ScriptExprPtr init;      // may be null
    ScriptExprPtr arraySize; // the upper bound of "Dim a(n)"; may be null
    ScriptFlow exec(ScriptFrame& frame) const override;
};

struct ScriptRedimStmt : ScriptStmt
{
    ScriptExprPtr array;
    ScriptExprPtr upperBound;
    ScriptFlow exec(ScriptFrame& frame) const override;
};

struct ScriptIfStmt : ScriptStmt
{
    // Paired by position with blocks: conditions[i] guards blocks[i], so both vectors must grow
    // together. With conditions {a, b}, blocks[1] belongs to b.
    std::vector<ScriptExprPtr> conditions;
    std::vector<ScriptBlock> blocks;
    ScriptBlock elseBlock;
    ScriptFlow exec(ScriptFrame& frame) const override;
};

struct ScriptSelectStmt : ScriptStmt
{
    struct Case
    {
        std::vector<ScriptExprPtr> tests; // Booleans over the selector's slot
        ScriptBlock block;
    };
    // The tests read the selector's value from this slot, so it has to be stored here before the
    // first test is evaluated. That also lets several tests share one evaluation of selector.
    int selectorSlot = 0;
    ScriptExprPtr selector;
    std::vector<Case> cases;
    ScriptBlock elseBlock;
    ScriptFlow exec(ScriptFrame& frame) const override;
};

struct ScriptForStmt : ScriptStmt
{
    // An lvalue, since the loop has to write the counter as well as read it.
    std::unique_ptr<ScriptLValue> counter;
    ScriptExprPtr start;
    ScriptExprPtr end;
    ScriptExprPtr step; // may be null
    bool downTo = false;
    // Identifies this loop to jump statements, which put the id of the loop they aim at into
    // frame.flowTarget.
    int loopId = 0;
    ScriptBlock body;
    ScriptFlow exec(ScriptFrame& frame) const override;
};

struct ScriptForEachStmt : ScriptStmt
{
    std::unique_ptr<ScriptLValue> variable;
    ScriptExprPtr array;
    int loopId = 0;
    ScriptBlock body;
    ScriptFlow exec(ScriptFrame& frame) const override;
};

struct ScriptWhileStmt : ScriptStmt
{
    ScriptExprPtr condition;
    int loopId = 0;
    ScriptBlock body;
    ScriptFlow exec(ScriptFrame& frame) const override;
};

struct ScriptDoStmt : ScriptStmt
{
    ScriptExprPtr preCondition; // may be null
    // Qualifies preCondition only and has no meaning when that is null; postUntil relates to
    // postCondition in the same way.
    bool preUntil = false;
    ScriptExprPtr postCondition; // may be null
    bool postUntil = false;
    int loopId = 0;
    ScriptBlock body;
    ScriptFlow exec(ScriptFrame& frame) const override;
};

struct ScriptJumpStmt : ScriptStmt
{
    ScriptFlow flow = ScriptFlow::Break;
    int loopId = 0;
    ScriptFlow exec(ScriptFrame& frame) const override
    {
        // The flow code alone cannot tell nested loops apart, so the target id travels in the
        // frame. With an outer loop of id 1 around an inner one of id 2, a Break with loopId 1
        // returns Break and leaves flowTarget at 1, which does not match the inner loop.
        frame.flowTarget = loopId;
        return flow;
    }
};

struct ScriptReturnStmt : ScriptStmt
{
    ScriptExprPtr value; // may be null
    ScriptFlow exec(ScriptFrame& frame) const override;
};

// Try / Catch / Finally over the script's own run-time errors. A Cancel and the host's exceptions
// are never caught: a script can neither outlive a Cancel nor swallow its host's failure.
struct ScriptTryStmt : ScriptStmt
{
    struct Handler
    {
        QString className; // lower case; empty or "runtimeexception" catches every error
        // Test for -1 before using this as an index into the frame's slots.
        int slot = -1;     // the Catch variable, or -1
        ScriptBlock block;
    };
    ScriptBlock tryBlock;
    std::vector<Handler> handlers;
    ScriptBlock finallyBlock;
    ScriptFlow exec(ScriptFrame& frame) const override;

    static bool isExceptionClass(const QString& lowerName);
};
