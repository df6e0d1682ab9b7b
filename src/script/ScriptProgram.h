#pragma once

// The compiled form of a script: a tree of typed nodes whose variables are resolved to slotValues.
// Internal to the engine; hosts use XojoScript.

#include "script/ScriptValue.h"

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

// Raised when a run holds more memory than its limit. Like a Cancel it is none of the script's
// own errors: no Catch takes it, and the run ends with a run-time error.
struct ScriptMemoryLimitError
{
    qint64 heldBytes = 0;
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
    bool checked = false;             // the context's checkedArithmetic
    const char* stackLimit = nullptr; // calls stop before the stack pointer passes this address

    // The memory the run holds is measured by walking what its frames and constants reach; the
    // bytes of the values stored since the last walk decide when to walk again, so the walks
    // cost no more than the stores that made them necessary.
    // The slots of one running call; each call's lives on its own stack frame, linked outwards.
    struct HeldSlots
    {
        const ScriptValue* values = nullptr;
        int count = 0;
        const ScriptValue* returnValue = nullptr;
        const HeldSlots* outer = nullptr;
    };
    const HeldSlots* innermost = nullptr;
    qint64 memoryLimit = ScriptLimits::kMaxHeldBytes;
    qint64 storedSinceMeasure = 0;
    qint64 measureAfter = kMeasureInterval;
    static constexpr qint64 kMeasureInterval = 4LL * 1024 * 1024;

    void account(qint64 bytes)
    {
        storedSinceMeasure += bytes;
        if (storedSinceMeasure >= measureAfter)
            measureHeld();
    }
    // A value about to be kept in a variable, an element or an argument. A text shared with
    // another holder is no new memory: counting it again at each store of one long text into
    // many elements walked them all after every few stores.
    void accountStored(const ScriptValue& value)
    {
        if (value.type == ScriptType::String && value.s.isDetached())
            account(qint64(value.s.size()) * qint64(sizeof(QChar)) + qint64(sizeof(ScriptValue)));
    }
    // Walks what the run holds; throws ScriptMemoryLimitError past the limit.
    void measureHeld();
    qint64 heldBytes() const;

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

// For a loop inside one operation that may take millions of steps (a character read, a field or an
// element made): asks for the run's Cancel once every kStride steps, so that a text or a list of
// millions stops soon, while each step costs no more than a count.
class ScriptCancelCheck
{
public:
    static constexpr qsizetype kStride = 16384;
    static constexpr qsizetype kBlock = 1024;

    explicit ScriptCancelCheck(const ScriptRun& run) : mRun(run) {}

    void step(qsizetype steps = 1)
    {
        mSteps += steps;
        if (mSteps >= kStride) {
            mSteps = 0;
            ++mChecks;
            mRun.poll();
        }
    }
    // For a tight loop over the places of a text: counts a block of places at every place that
    // begins one, so that the loop counts nothing at the others.
    void atPlace(qsizetype place)
    {
        if ((place & (kBlock - 1)) == 0)
            step(kBlock);
    }

    // How many times it has asked.
    qint64 checks() const { return mChecks; }

private:
    const ScriptRun& mRun;
    qsizetype mSteps = 0;
    qint64 mChecks = 0;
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
    int line = 0; // of its Const statement, for the errors of its value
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
