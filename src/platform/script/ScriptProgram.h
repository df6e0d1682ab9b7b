#pragma once

// The compiled form of a script: a tree of typed nodes whose variables are resolved to slotValues.
// Internal to the engine; hosts use XojoScript.

#include "platform/script/ScriptValue.h"

#include <QList>
#include <QString>
#include <atomic>
#include <exception>
#include <memory>
#include <vector>

class ScriptContext;
class XojoScript;

// Wraps an exception raised by the host (Input, Print, the context) so that it leaves the engine
// as it came, and is never taken for one of the script's own run-time errors.
struct ScriptHostError
{
    std::exception_ptr error;
};

struct ScriptRun
{
    XojoScript* host = nullptr;
    ScriptContext* context = nullptr;
    const std::vector<ScriptValue>* literals = nullptr;
    std::vector<ScriptValue> constants;
    const std::atomic<bool>* cancelFlag = nullptr;
    const std::atomic<qint64>* killFlag = nullptr;
    int depth = 0;
    int line = 0;
    const char* stackLimit = nullptr; // calls stop before the stack pointer passes this address

    void poll() const
    {
        if ((cancelFlag && cancelFlag->load(std::memory_order_relaxed)) ||
            (killFlag && killFlag->load(std::memory_order_relaxed) != 0))
            throwCancelled();
    }
    [[noreturn]] void throwCancelled() const;
    QString input(const QString& prompt) const;
    void print(const QString& text) const;
};

struct ScriptFrame
{
    ScriptValue* slotValues = nullptr;
    ScriptRun* run = nullptr;
    ScriptValue returnValue;
    int flowTarget = 0;
};

enum class ScriptFlow {
    Normal,
    Break,
    Continue,
    Return,
};

struct ScriptExpr
{
    ScriptTypeRef type;
    int line = 0;
    int token = -1; // the first token of an argument, for errors that point at it
    int depth = 1;  // the height of the tree below, which bounds the recursion of eval
    virtual ~ScriptExpr() = default;
    virtual ScriptValue eval(ScriptFrame& frame) const = 0;
    // Constant expressions are made of literals, constants and operators only.
    virtual bool isConstant() const { return false; }
};
using ScriptExprPtr = std::unique_ptr<ScriptExpr>;

// An expression that can be assigned to.
struct ScriptLValue : ScriptExpr
{
    virtual void store(ScriptFrame& frame, ScriptValue value) const = 0;
};

struct ScriptStmt
{
    int line = 0;
    virtual ~ScriptStmt() = default;
    virtual ScriptFlow exec(ScriptFrame& frame) const = 0;
};
using ScriptStmtPtr = std::unique_ptr<ScriptStmt>;
using ScriptBlock = std::vector<ScriptStmtPtr>;

ScriptFlow execBlock(const ScriptBlock& block, ScriptFrame& frame);

struct ScriptFunction
{
    QString name;
    std::vector<ScriptTypeRef> parameters;
    std::vector<bool> byRef;
    ScriptTypeRef returnType; // Void for a Sub
    int slotCount = 0;
    ScriptBlock body;
    int line = 0;
    int column = 0;
    bool isFunction = false;
};

struct ScriptCompileError
{
    int line = 0;
    int column = 0;
    int code = 0;
    QString token;
};

struct ScriptConstant
{
    int index = 0;
    ScriptExprPtr value;
};

struct ScriptProgram
{
    std::vector<std::unique_ptr<ScriptFunction>> functions; // [0] is the script's own top-level code
    std::vector<ScriptConstant> constants;                  // evaluated in order before the run
    std::vector<ScriptCompileError> errors;
    int literalCount = 0;

    bool ok() const { return errors.empty(); }
};

// Runs a function with its arguments already converted; used for the top level and every call.
ScriptValue callScriptFunction(const ScriptFunction& function, ScriptRun& run, ScriptValue* arguments,
                               int count);
