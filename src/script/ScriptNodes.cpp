/*
 * Runs a compiled script by walking its tree: expressions yield values through eval, assignable
 * ones also take them through store, and statements report through exec how control goes on.
 * execBlock passes a flow other than Normal outward until a loop or callScriptFunction takes it.
 * Nodes work on a ScriptFrame with one call's slots and return value, and on the ScriptRun behind
 * it with the current line, call depth, cancel polling and memory accounts. Values in use are
 * linked from run.innermost, where heldBytes finds them. Failures travel as C++ exceptions, which
 * ScriptTryStmt filters.
 */
#include "script/ScriptNodes.h"

#include "platform/Exceptions.h"
#include "script/ScriptContext.h"
#include "script/XojoScript.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Wraps whatever host code throws in ScriptHostError, so that a RuntimeException from the host
// does not end up in a script's Try, whose handlers look for that class.
template <typename F> auto guardHost(F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (...) {
        throw ScriptHostError{std::current_exception()};
    }
}

// The reference is valid only while some value owns the array, so callers keep the ScriptValue in
// a local for as long as they use it.
ScriptArray& arrayOf(const ScriptValue& value)
{
    if (!value.a)
        throw NilObjectException(QStringLiteral("The array does not exist"));
    return *value.a;
}

size_t checkedIndex(const ScriptArray& array, qint64 index)
{
    // An array of three accepts 0 to 2. The test is made on the signed number, since -1 cast to
    // size_t would be a huge index.
    if (index < 0 || index >= qint64(array.items.size()))
        throw OutOfBoundsException(QStringLiteral("Index %1 is out of bounds: the array's last index is %2")
                                       .arg(index)
                                       .arg(qint64(array.items.size()) - 1));
    return size_t(index);
}

[[noreturn]] void throwTooManyElements(quint64 length)
{
    throw OutOfBoundsException(QStringLiteral("An array may hold at most %1 elements, not %2")
                                   .arg(ScriptLimits::kMaxArrayLength)
                                   .arg(length));
}

// Takes a length, whereas checkUpperBound takes a last index, which is one less.
void checkArrayLength(qint64 length)
{
    if (length > ScriptLimits::kMaxArrayLength)
        throwTooManyElements(quint64(length));
}

// The length is taken unsigned, so that the largest upper bound does not overflow.
void checkUpperBound(qint64 upper)
{
    // For an upper bound of 9223372036854775807 the message names 9223372036854775808 elements,
    // which a signed sum could not hold.
    if (upper >= ScriptLimits::kMaxArrayLength)
        throwTooManyElements(quint64(upper) + 1);
}

// 128 bits hold both 64-bit types, so signed and unsigned operands meet without either being
// reinterpreted: -1 stays below 18446744073709551615.
__int128 wide(const ScriptValue& v)
{
    return v.type == ScriptType::UInt64 ? __int128(v.u) : __int128(v.i);
}

// If either Double is not a number, only Ne is true.
template <typename T> bool compare(ScriptBinOp op, const T& a, const T& b)
{
    switch (op) {
    case ScriptBinOp::Eq:
        return a == b;
    case ScriptBinOp::Ne:
        return a != b;
    case ScriptBinOp::Lt:
        return a < b;
    case ScriptBinOp::Gt:
        return a > b;
    case ScriptBinOp::Le:
        return a <= b;
    case ScriptBinOp::Ge:
        return a >= b;
    default:
        return false;
    }
}

// Relies on ScriptBinOp declaring the six comparisons side by side, with Eq first and Ge last.
bool isComparison(ScriptBinOp op)
{
    return op >= ScriptBinOp::Eq && op <= ScriptBinOp::Ge;
}

// Reads b alone, so the operand must already be a Boolean.
bool truthy(const ScriptValue& v)
{
    return v.b;
}

[[noreturn]] void throwOverflow()
{
    throw OverflowException(QStringLiteral("The result does not fit 64 bits"));
}

[[noreturn]] void throwDivisionByZero()
{
    throw DivisionByZeroException(QStringLiteral("Division by zero"));
}

// An exact integer result of a checked run as a value: it must fit 64 bits, negative in two's
// complement ([-2^63, 2^64 - 1]). A negative result is an Int64, one beyond the signed range a
// UInt64, any other keeps the operation's type; the operations of a checked run read their
// integers by their own type, so a result never changes its meaning on the way.
ScriptValue exactIntegerValue(__int128 result, ScriptType operationType)
{
    constexpr __int128 kLowest = -(__int128(1) << 63);
    constexpr __int128 kHighest = (__int128(1) << 64) - 1;
    if (result < kLowest || result > kHighest)
        throwOverflow();
    // UInt64 3 - 5 arrives as -2 and leaves as an Int64, while Int64 9223372036854775807 + 1
    // leaves as the UInt64 9223372036854775808.
    if (result < 0)
        return ScriptValue::ofInt(qint64(result));
    if (result > __int128(std::numeric_limits<qint64>::max()) || operationType == ScriptType::UInt64)
        return ScriptValue::ofUInt(quint64(result));
    return ScriptValue::ofInt(qint64(result));
}

// Add, Sub, Mul, IntDiv and Mod of a checked run, exactly.
ScriptValue exactIntegerOperation(ScriptBinOp op, const ScriptValue& a, const ScriptValue& b,
                                  ScriptType operationType)
{
    const __int128 x = wide(a);
    const __int128 y = wide(b);
    __int128 result = 0;
    switch (op) {
    case ScriptBinOp::Add:
        // The sum or difference of two 64-bit values fits 128 bits, so only the product needs an
        // overflow check: 2^64 - 1 squared lies beyond 2^127.
        result = x + y;
        break;
    case ScriptBinOp::Sub:
        result = x - y;
        break;
    case ScriptBinOp::Mul:
        if (__builtin_mul_overflow(x, y, &result))
            throwOverflow();
        break;
    default:
        if (y == 0)
            throwDivisionByZero();
        // The lowest Int64 divided by -1 is simply 2^63 here and comes back as a UInt64, where the
        // unchecked code wraps.
        result = op == ScriptBinOp::IntDiv ? x / y : x % y;
        break;
    }
    return exactIntegerValue(result, operationType);
}

bool isExactIntegerOperation(ScriptBinOp op)
{
    return op == ScriptBinOp::Add || op == ScriptBinOp::Sub || op == ScriptBinOp::Mul ||
           op == ScriptBinOp::IntDiv || op == ScriptBinOp::Mod;
}

// Values an expression has made and keeps while it evaluates the rest of itself: a call or a
// deeper part may make more, level after level, so the run's measure walks these too.
class HeldTemporaries
{
public:
    // Links the values in as the newest entry of the run's list. Instances must end in the reverse
    // order of their creation, as locals do, and the values must stay where they are until then or
    // be announced again through setValues.
    HeldTemporaries(ScriptRun& run, const ScriptValue* values, int count) : mRun(run)
    {
        mHeld.values = values;
        mHeld.count = count;
        mHeld.outer = run.innermost;
        run.innermost = &mHeld;
    }
    // Runs when an exception passes too, so a failed expression leaves no entry behind that points
    // into a finished stack frame.
    ~HeldTemporaries() { mRun.innermost = mHeld.outer; }
    HeldTemporaries(const HeldTemporaries&) = delete;
    HeldTemporaries& operator=(const HeldTemporaries&) = delete;

    void setValues(const ScriptValue* values, int count)
    {
        mHeld.values = values;
        mHeld.count = count;
    }
    // A text made for this expression is new memory.
    void made(const ScriptValue& value) { mRun.accountStored(value); }

private:
    ScriptRun& mRun;
    ScriptRun::HeldSlots mHeld;
};

ScriptValue evalHolding(const ScriptValue& kept, const ScriptExpr& next, ScriptFrame& frame)
{
    // kept lives in the caller, so pointing at it is enough while next runs, possibly through
    // nested calls that make texts of their own.
    HeldTemporaries held(*frame.run, &kept, 1);
    held.made(kept);
    return next.eval(frame);
}
} // namespace

void ScriptRun::throwCancelled() const
{
    throw CancelledException(QStringLiteral("The script was cancelled"));
}

QString ScriptRun::input(const QString& prompt) const
{
    return guardHost([&] { return host->Event_Input(prompt); });
}

void ScriptRun::print(const QString& text) const
{
    guardHost([&] { host->Event_Print(text); });
}

qint64 ScriptRun::heldBytes() const
{
    // Strings and arrays shared by several variables count once. A walk over arrays of a million
    // texts each takes long enough to see a Cancel.
    QSet<const void*> seen;
    qint64 total = 0;
    ScriptCancelCheck check(*this);
    auto addString = [&](const QString& text) {
        check.step();
        // The buffer's address is the key by which a shared text counts once. A capacity of 10
        // counts as 22 bytes: one more character for the terminator, at two bytes each.
        if (text.capacity() > 0 && !seen.contains(text.constData())) {
            seen.insert(text.constData());
            total += (qint64(text.capacity()) + 1) * qint64(sizeof(QChar));
        }
    };
    auto add = [&](const ScriptValue& value) {
        total += qint64(sizeof(ScriptValue));
        addString(value.s);
        if (value.a && !seen.contains(value.a.get())) {
            seen.insert(value.a.get());
            total +=
                qint64(sizeof(ScriptArray)) + qint64(value.a->items.capacity()) * qint64(sizeof(ScriptValue));
            // The items' own size is already in the capacity counted above, so only their texts
            // are added.
            for (const ScriptValue& item : value.a->items)
                addString(item.s);
        }
    };
    // Walks outward from the newest entry, through held temporaries and the slots of the calls
    // that are still active.
    for (const HeldSlots* held = innermost; held; held = held->outer) {
        for (int k = 0; k < held->count; ++k)
            add(held->values[k]);
        // Entries made by callScriptFunction point to a return value; HeldTemporaries sets none.
        if (held->returnValue)
            add(*held->returnValue);
    }
    for (const ScriptValue& constant : constants)
        add(constant);
    return total;
}

void ScriptRun::measureHeld()
{
    const qint64 held = heldBytes();
    storedSinceMeasure = 0;
    // Thrown as a type of its own, which the handlers of a script's Try do not take.
    if (held > memoryLimit)
        throw ScriptMemoryLimitError{held};
    // Walk again after half as much as is held has been stored, sooner near the limit.
    measureAfter = std::max(kMeasureInterval, std::min(held / 2, memoryLimit - held));
}

ScriptFlow execBlock(const ScriptBlock& block, ScriptFrame& frame)
{
    for (const ScriptStmtPtr& stmt : block) {
        // Set before the statement runs, so that an error raised inside it is reported on its
        // line.
        frame.run->line = stmt->line;
        // Straight-line statements see a Cancel too, not only the passes of a loop.
        frame.run->poll();
        // A Return, Break or Continue skips the rest of this block and is handed to the enclosing
        // statement unchanged.
        const ScriptFlow flow = stmt->exec(frame);
        if (flow != ScriptFlow::Normal)
            return flow;
    }
    return ScriptFlow::Normal;
}

ScriptValue callScriptFunction(const ScriptFunction& function, ScriptRun& run, ScriptValue* arguments,
                               int count)
{
    // Tested before the guard raises the depth, so a refused call leaves the run as it was.
    if (run.depth >= ScriptLimits::kMaxCallDepth)
        throw StackOverflowException(QStringLiteral("Stack overflow: calls nest deeper than %1 in %2")
                                         .arg(ScriptLimits::kMaxCallDepth)
                                         .arg(function.name));
    // The stack grows downward, so an address below the limit means that too little of it is left.
    // This complements the depth bound, which does not know how much stack a call takes. A null
    // limit turns the test off.
    if (run.stackLimit && static_cast<const char*>(__builtin_frame_address(0)) < run.stackLimit)
        throw StackOverflowException(
            QStringLiteral("Stack overflow: calls nest too deep for this thread's stack in %1")
                .arg(function.name));
    if (run.depth > 0)
        run.poll();
    // The line stays where an error left it; after a normal return it is the caller's again.
    ScriptRun::HeldSlots held;
    held.outer = run.innermost;
    // Undoes both changes to the run on a return and on an exception, so that a Try further out
    // goes on with its own depth and list.
    struct DepthGuard
    {
        ScriptRun& run;
        const ScriptRun::HeldSlots* outer;
        DepthGuard(ScriptRun& r, const ScriptRun::HeldSlots* o) : run(r), outer(o) { ++run.depth; }
        ~DepthGuard()
        {
            --run.depth;
            run.innermost = outer;
        }
    } guard(run, held.outer);
    const int callerLine = run.line;
    constexpr int kInline = 8;
    // A call with up to 8 slots needs no heap allocation for them; with a ninth, all of them live
    // in the vector instead.
    ScriptValue inlineSlotValues[kInline];
    std::vector<ScriptValue> heapSlotValues;
    ScriptValue* slotValues = inlineSlotValues;
    if (function.slotCount > kInline) {
        heapSlotValues.resize(size_t(function.slotCount));
        slotValues = heapSlotValues.data();
    }
    ScriptFrame frame;
    frame.slotValues = slotValues;
    frame.run = &run;
    // The entry is filled in completely before it is linked, so a measurement from here on finds
    // valid slots and a valid return value.
    held.values = slotValues;
    held.count = function.slotCount;
    held.returnValue = &frame.returnValue;
    run.innermost = &held;
    // Arguments occupy the first slots in order, so count must not exceed the function's
    // slotCount.
    for (int k = 0; k < count; ++k) {
        run.accountStored(arguments[k]);
        slotValues[k] = std::move(arguments[k]);
    }
    // A function that ends without a Return yields its type's default; a Sub leaves the return
    // value as constructed.
    if (function.isFunction)
        frame.returnValue = ScriptValue::defaultOf(function.returnType);
    // The flow is dropped because a Return ends here: it has already stopped the blocks and left
    // its value in the frame.
    execBlock(function.body, frame);
    run.line = callerLine;
    // ByRef parameters are copied back by the caller from the slotValues they occupied.
    for (int k = 0; k < count; ++k)
        arguments[k] = std::move(slotValues[k]);
    // A member of a local is not moved out implicitly, so without the explicit move the value
    // would be copied.
    return std::move(frame.returnValue);
}

ScriptValue ScriptContextPropExpr::eval(ScriptFrame& frame) const
{
    return guardHost([&] { return frame.run->context->getProperty(index); });
}

void ScriptContextPropExpr::store(ScriptFrame& frame, ScriptValue value) const
{
    guardHost([&] { frame.run->context->setProperty(index, value); });
}

ScriptValue ScriptElementExpr::eval(ScriptFrame& frame) const
{
    // The local shares ownership of the array, which therefore survives even if the index
    // expression assigns another array to the variable.
    const ScriptValue arr = array->eval(frame);
    const ScriptArray& a = arrayOf(arr);
    // The index is evaluated before checkedIndex reads the size, so the check sees any change the
    // index expression made to the array.
    return a.items[checkedIndex(a, index->eval(frame).i)];
}

void ScriptElementExpr::store(ScriptFrame& frame, ScriptValue value) const
{
    // The new value is computed but stored nowhere yet, so it is held while the array and index
    // expressions run.
    HeldTemporaries held(*frame.run, &value, 1);
    const ScriptValue arr = array->eval(frame);
    ScriptArray& a = arrayOf(arr);
    const size_t at = checkedIndex(a, index->eval(frame).i);
    // Comes after the bounds check, so a store that fails accounts for nothing.
    frame.run->accountStored(value);
    a.items[at] = std::move(value);
}

ScriptValue ScriptNegExpr::eval(ScriptFrame& frame) const
{
    ScriptValue v = operand->eval(frame);
    // A checked negation is exact: UInt64 5 becomes Int64 -5, and the lowest Int64 becomes UInt64
    // 9223372036854775808.
    if (frame.run->checked && (v.type == ScriptType::Int64 || v.type == ScriptType::UInt64))
        return exactIntegerValue(-wide(v), v.type);
    switch (v.type) {
    case ScriptType::Int64:
        // Subtracting in unsigned form avoids the undefined overflow of negating the lowest Int64,
        // which stays itself.
        v.i = qint64(0 - quint64(v.i));
        break;
    case ScriptType::UInt64:
        v.u = 0 - v.u;
        break;
    case ScriptType::Double:
        v.d = -v.d;
        break;
    default:
        break;
    }
    return v;
}

ScriptValue ScriptNotExpr::eval(ScriptFrame& frame) const
{
    ScriptValue v = operand->eval(frame);
    // Integers of both types are inverted through u, which relies on i sharing its storage: Int64
    // 5 becomes -6.
    if (v.type == ScriptType::Boolean)
        v.b = !v.b;
    else
        v.u = ~v.u;
    return v;
}

ScriptValue ScriptBinaryExpr::eval(ScriptFrame& frame) const
{
    const ScriptValue a = lhs->eval(frame);
    // Only a text on the left is held while the right side runs; a number or Boolean owns no
    // memory beyond the value itself.
    const ScriptValue b = a.type == ScriptType::String ? evalHolding(a, *rhs, frame) : rhs->eval(frame);
    if (isComparison(op)) {
        switch (operandType) {
        case ScriptType::String:
            // The string comparison gives a negative, zero or positive number, which is then
            // compared with 0. Case is ignored, so "ABC" = "abc" is true.
            return ScriptValue::ofBool(compare(op, a.s.compare(b.s, Qt::CaseInsensitive), 0));
        case ScriptType::Double:
            return ScriptValue::ofBool(compare(op, a.toDouble(), b.toDouble()));
        case ScriptType::Boolean:
            return ScriptValue::ofBool(compare(op, a.b, b.b));
        default:
            return ScriptValue::ofBool(compare(op, wide(a), wide(b)));
        }
    }
    switch (operandType) {
    case ScriptType::String: {
        // Checked on the sum of the two lengths, before the joined text is allocated.
        ScriptBuiltins::checkStringLength(a.s.size() + b.s.size());
        return ScriptValue::ofString(a.s + b.s);
    }
    case ScriptType::Double: {
        const double x = a.d;
        const double y = b.d;
        switch (op) {
        case ScriptBinOp::Add:
            return ScriptValue::ofDouble(x + y);
        case ScriptBinOp::Sub:
            return ScriptValue::ofDouble(x - y);
        case ScriptBinOp::Mul:
            return ScriptValue::ofDouble(x * y);
        case ScriptBinOp::Div:
            // In an unchecked run the floating-point rules apply: 1 / 0 gives infinity, and 0 / 0
            // is not a number.
            if (y == 0 && frame.run->checked)
                throwDivisionByZero();
            return ScriptValue::ofDouble(x / y);
        case ScriptBinOp::Mod:
            if (y == 0 && frame.run->checked)
                throwDivisionByZero();
            // The remainder takes the sign of the dividend: -7.5 Mod 2 gives -1.5.
            return ScriptValue::ofDouble(std::fmod(x, y));
        case ScriptBinOp::Pow:
            return ScriptValue::ofDouble(std::pow(x, y));
        default:
            return ScriptValue::ofDouble(0);
        }
    }
    case ScriptType::UInt64: {
        // Bitwise operations cannot overflow, so they go on to the plain code below in a checked
        // run as well.
        if (frame.run->checked && isExactIntegerOperation(op))
            return exactIntegerOperation(op, a, b, operandType);
        // Unchecked results wrap modulo 2^64: 3 - 5 gives 18446744073709551614.
        const quint64 x = a.u;
        const quint64 y = b.u;
        switch (op) {
        case ScriptBinOp::Add:
            return ScriptValue::ofUInt(x + y);
        case ScriptBinOp::Sub:
            return ScriptValue::ofUInt(x - y);
        case ScriptBinOp::Mul:
            return ScriptValue::ofUInt(x * y);
        case ScriptBinOp::IntDiv:
        case ScriptBinOp::Mod:
            // Integers have no infinity to return, so a zero divisor raises in an unchecked run
            // too.
            if (y == 0)
                throwDivisionByZero();
            return ScriptValue::ofUInt(op == ScriptBinOp::IntDiv ? x / y : x % y);
        case ScriptBinOp::BitAnd:
            return ScriptValue::ofUInt(x & y);
        case ScriptBinOp::BitOr:
            return ScriptValue::ofUInt(x | y);
        case ScriptBinOp::BitXor:
            return ScriptValue::ofUInt(x ^ y);
        default:
            return ScriptValue::ofUInt(0);
        }
    }
    default: {
        if (frame.run->checked && isExactIntegerOperation(op))
            return exactIntegerOperation(op, a, b, operandType);
        const qint64 x = a.i;
        const qint64 y = b.i;
        // Signed overflow wraps, as the language's integers do, without undefined behaviour.
        switch (op) {
        case ScriptBinOp::Add:
            return ScriptValue::ofInt(qint64(quint64(x) + quint64(y)));
        case ScriptBinOp::Sub:
            return ScriptValue::ofInt(qint64(quint64(x) - quint64(y)));
        case ScriptBinOp::Mul:
            return ScriptValue::ofInt(qint64(quint64(x) * quint64(y)));
        case ScriptBinOp::IntDiv:
        case ScriptBinOp::Mod:
            if (y == 0)
                throwDivisionByZero();
            // -1 is set apart because dividing the lowest Int64 by it overflows, which is
            // undefined in C++ and traps on some processors. The unsigned negation gives the
            // lowest Int64 again, and the remainder of a division by -1 is 0.
            if (y == -1)
                return ScriptValue::ofInt(op == ScriptBinOp::IntDiv ? qint64(0 - quint64(x)) : 0);
            return ScriptValue::ofInt(op == ScriptBinOp::IntDiv ? x / y : x % y);
        case ScriptBinOp::BitAnd:
            return ScriptValue::ofInt(x & y);
        case ScriptBinOp::BitOr:
            return ScriptValue::ofInt(x | y);
        case ScriptBinOp::BitXor:
            return ScriptValue::ofInt(x ^ y);
        default:
            return ScriptValue::ofInt(0);
        }
    }
    }
}

ScriptValue ScriptLogicExpr::eval(ScriptFrame& frame) const
{
    // The right side of an And runs only if the left is true, and that of an Or only if it is
    // false, so a call on the right may not happen. The remaining case, exclusive or, needs both
    // sides.
    const bool a = truthy(lhs->eval(frame));
    switch (op) {
    case ScriptBinOp::BitAnd:
        return ScriptValue::ofBool(a && truthy(rhs->eval(frame)));
    case ScriptBinOp::BitOr:
        return ScriptValue::ofBool(a || truthy(rhs->eval(frame)));
    default:
        return ScriptValue::ofBool(a != truthy(rhs->eval(frame)));
    }
}

ScriptValue ScriptBuiltinCallExpr::eval(ScriptFrame& frame) const
{
    constexpr size_t kInline = 6;
    const size_t n = args.size();
    if (n <= kInline) {
        // Up to six arguments stay on the stack. The array is declared before held, so the list
        // entry goes away before the values it points to.
        ScriptValue values[kInline];
        // All n values are listed from the start; those not evaluated yet are default ones and add
        // just their own size.
        HeldTemporaries held(*frame.run, values, int(n));
        for (size_t k = 0; k < n; ++k) {
            values[k] = args[k]->eval(frame);
            held.made(values[k]);
        }
        return builtin->fn(*frame.run, values, int(n));
    }
    std::vector<ScriptValue> values(n);
    HeldTemporaries held(*frame.run, values.data(), int(n));
    for (size_t k = 0; k < n; ++k) {
        values[k] = args[k]->eval(frame);
        held.made(values[k]);
    }
    return builtin->fn(*frame.run, values.data(), int(n));
}

ScriptValue ScriptUserCallExpr::eval(ScriptFrame& frame) const
{
    const size_t n = args.size();
    std::vector<ScriptValue> values(n);
    {
        // The block ends this entry before the call, because callScriptFunction moves the values
        // into slots that it lists itself.
        HeldTemporaries held(*frame.run, values.data(), int(n));
        for (size_t k = 0; k < n; ++k) {
            values[k] = args[k]->eval(frame);
            held.made(values[k]);
        }
    }
    ScriptValue result = callScriptFunction(*function, *frame.run, values.data(), int(n));
    // byRefTargets runs parallel to args, with null where nothing is copied back. The stores go
    // from left to right, so if one variable is passed twice the later parameter wins. An error in
    // the call skips them all.
    for (size_t k = 0; k < n; ++k) {
        if (byRefTargets[k])
            byRefTargets[k]->store(frame, std::move(values[k]));
    }
    return result;
}

ScriptValue ScriptContextCallExpr::eval(ScriptFrame& frame) const
{
    QList<ScriptValue> values;
    values.reserve(qsizetype(args.size()));
    {
        HeldTemporaries held(*frame.run, values.constData(), 0);
        for (const ScriptExprPtr& arg : args) {
            values.append(arg->eval(frame));
            // The pointer and the count are renewed after each append, so the entry covers the
            // values evaluated so far and follows the list's buffer.
            held.setValues(values.constData(), int(values.size()));
            held.made(values.back());
        }
    }
    ScriptValue result = guardHost([&] { return frame.run->context->callMethod(index, values); });
    // The host may return another type than the one declared. Scalars are converted, because the
    // enclosing nodes read a field by the declared type; arrays and Void results pass unchanged.
    if (!type.array && result.type != type.base && type.base != ScriptType::Void)
        result = result.convertedTo(type.base);
    return result;
}

ScriptValue ScriptArrayMethodExpr::eval(ScriptFrame& frame) const
{
    // The value shares the array with the variable it came from, so the changes below are seen by
    // whoever else holds that array.
    const ScriptValue arr = array->eval(frame);
    ScriptArray& a = arrayOf(arr);
    switch (method) {
    case ScriptArrayMethod::Append:
        checkArrayLength(qint64(a.items.size()) + 1);
        a.items.push_back(args[0]->eval(frame));
        frame.run->accountStored(a.items.back());
        frame.run->account(qint64(sizeof(ScriptValue)));
        return {};
    case ScriptArrayMethod::Insert: {
        const qint64 index = args[0]->eval(frame).i;
        ScriptValue value = args[1]->eval(frame);
        // Unlike checkedIndex, this accepts the index one past the last element, which appends: an
        // array of three takes 0 to 3. Both arguments have been evaluated by now, so the test sees
        // the size they left.
        if (index < 0 || index > qint64(a.items.size()))
            throw OutOfBoundsException(
                QStringLiteral("Index %1 is out of bounds for an insertion: the array has %2 elements")
                    .arg(index)
                    .arg(a.items.size()));
        checkArrayLength(qint64(a.items.size()) + 1);
        frame.run->accountStored(value);
        frame.run->account(qint64(sizeof(ScriptValue)));
        a.items.insert(a.items.begin() + index, std::move(value));
        return {};
    }
    case ScriptArrayMethod::Remove: {
        // The elements after the removed one move down by one place and keep their order.
        const size_t index = checkedIndex(a, args[0]->eval(frame).i);
        a.items.erase(a.items.begin() + qint64(index));
        return {};
    }
    case ScriptArrayMethod::LastIndex:
        // An empty array gives -1; the size is made signed first, as the unsigned 0 - 1 would
        // wrap.
        return ScriptValue::ofInt(qint64(a.items.size()) - 1);
    case ScriptArrayMethod::Count:
        return ScriptValue::ofInt(qint64(a.items.size()));
    case ScriptArrayMethod::IndexOf: {
        const ScriptValue needle = args[0]->eval(frame);
        for (size_t k = 0; k < a.items.size(); ++k) {
            // Each comparison of long texts may read millions of characters.
            frame.run->poll();
            const ScriptValue& item = a.items[k];
            // The field compared follows the array's element type. Texts match without regard to
            // case, as the = operator does it, and the first match decides the result.
            const bool same =
                a.elementType == ScriptType::String    ? item.s.compare(needle.s, Qt::CaseInsensitive) == 0
                : a.elementType == ScriptType::Double  ? item.d == needle.d
                : a.elementType == ScriptType::Boolean ? item.b == needle.b
                                                       : item.wideInteger() == needle.wideInteger();
            if (same)
                return ScriptValue::ofInt(qint64(k));
        }
        return ScriptValue::ofInt(-1);
    }
    case ScriptArrayMethod::Pop: {
        // Taking the last element of an empty vector is undefined in C++, so this must come first.
        if (a.items.empty())
            throw OutOfBoundsException(QStringLiteral("Pop on an empty array"));
        ScriptValue last = std::move(a.items.back());
        a.items.pop_back();
        return last;
    }
    case ScriptArrayMethod::RemoveAll:
        a.items.clear();
        return {};
    case ScriptArrayMethod::Sort: {
        // A sort of a large array takes long enough that it must see a Cancel too; a comparison of
        // two texts reads as many characters as the shorter has.
        ScriptCancelCheck check(*frame.run);
        // The sort is stable: elements that compare equal, such as "a" and "A", keep their order.
        std::stable_sort(a.items.begin(), a.items.end(), [&](const ScriptValue& x, const ScriptValue& y) {
            check.step(a.elementType == ScriptType::String ? 1 + std::min(x.s.size(), y.s.size()) : 1);
            switch (a.elementType) {
            case ScriptType::String:
                return x.s.compare(y.s, Qt::CaseInsensitive) < 0;
            case ScriptType::Double:
                return x.d < y.d;
            case ScriptType::Boolean:
                return x.b < y.b;
            default:
                // Integers by each one's own type, as Min and Max compare them.
                return x.wideInteger() < y.wideInteger();
            }
        });
        return {};
    }
    }
    return {};
}

ScriptValue ScriptArrayLiteralExpr::eval(ScriptFrame& frame) const
{
    auto arr = std::make_shared<ScriptArray>();
    arr->elementType = type.base;
    arr->items.reserve(items.size());
    // Made into a value and held before the first item runs, since an item may call functions
    // while earlier texts wait here. The entry points to result and reaches the items through it,
    // so it stays right as the list grows.
    ScriptValue result = ScriptValue::ofArray(std::move(arr));
    HeldTemporaries held(*frame.run, &result, 1);
    for (const ScriptExprPtr& item : items) {
        result.a->items.push_back(item->eval(frame));
        frame.run->accountStored(result.a->items.back());
    }
    return result;
}

ScriptFlow ScriptExprStmt::exec(ScriptFrame& frame) const
{
    // The value is dropped; the expression runs for its effects.
    expr->eval(frame);
    return ScriptFlow::Normal;
}

ScriptFlow ScriptAssignStmt::exec(ScriptFrame& frame) const
{
    // The value is computed before store evaluates the target's own parts: in a(f()) = g(), g runs
    // first.
    target->store(frame, value->eval(frame));
    return ScriptFlow::Normal;
}

ScriptFlow ScriptDimStmt::exec(ScriptFrame& frame) const
{
    if (init) {
        // Evaluated into a local first, so the slot keeps its old value if the initial expression
        // fails.
        ScriptValue value = init->eval(frame);
        frame.run->accountStored(value);
        frame.slotValues[slot] = std::move(value);
        return ScriptFlow::Normal;
    }
    // Running a Dim again gives the variable a fresh default, so one inside a loop does not keep
    // the value of the pass before.
    ScriptValue value = ScriptValue::defaultOf(varType);
    if (arraySize) {
        const qint64 upper = arraySize->eval(frame).i;
        checkUpperBound(upper);
        // The bound is the last index: 4 makes five elements, while -1 or less leaves the array
        // empty.
        if (upper >= 0) {
            // checkUpperBound has ruled out an overflow in upper + 1, and the bytes are accounted
            // before the elements are allocated.
            frame.run->account((upper + 1) * qint64(sizeof(ScriptValue)));
            value.a->items.resize(size_t(upper + 1), ScriptValue::defaultOf({varType.base, false}));
        }
    }
    frame.slotValues[slot] = std::move(value);
    return ScriptFlow::Normal;
}

ScriptFlow ScriptRedimStmt::exec(ScriptFrame& frame) const
{
    const ScriptValue arr = array->eval(frame);
    ScriptArray& a = arrayOf(arr);
    const qint64 upper = upperBound->eval(frame).i;
    checkUpperBound(upper);
    // A bound below -1 counts as -1, so a Redim to -5 empties the array like one to -1.
    const qint64 length = std::max<qint64>(upper + 1, 0);
    if (length > qint64(a.items.size()))
        frame.run->account((length - qint64(a.items.size())) * qint64(sizeof(ScriptValue)));
    // Elements below the new length keep their values and new ones get the type's default. The
    // array is resized in place, so other holders of it see the new size.
    a.items.resize(size_t(length), ScriptValue::defaultOf({a.elementType, false}));
    return ScriptFlow::Normal;
}

ScriptFlow ScriptIfStmt::exec(ScriptFrame& frame) const
{
    for (size_t k = 0; k < conditions.size(); ++k) {
        // An ElseIf's error names its own line.
        frame.run->line = conditions[k]->line;
        // blocks[k] belongs to conditions[k], so the two lists must stay parallel. Conditions
        // after the first true one are not evaluated.
        if (conditions[k]->eval(frame).b)
            return execBlock(blocks[k], frame);
    }
    return execBlock(elseBlock, frame);
}

ScriptFlow ScriptSelectStmt::exec(ScriptFrame& frame) const
{
    ScriptValue selected = selector->eval(frame);
    frame.run->accountStored(selected);
    // The selector is evaluated once and kept in a slot of its own, where the tests can read it
    // without running it again.
    frame.slotValues[selectorSlot] = std::move(selected);
    for (const Case& c : cases) {
        for (const ScriptExprPtr& test : c.tests) {
            frame.run->line = test->line;
            // A test yields a Boolean itself. The first true one decides, so later tests do not
            // run and no block falls through into the next.
            if (test->eval(frame).b)
                return execBlock(c.block, frame);
        }
    }
    return execBlock(elseBlock, frame);
}

namespace {
// Returns true when the loop must stop after this pass of its body; flow is what to return then.
bool loopFlow(ScriptFlow flow, int loopId, ScriptFrame& frame, ScriptFlow& out)
{
    // flowTarget is the id of the loop that a Continue or Break is meant for. With loop 2 inside
    // loop 1, a Break for 1 passes through loop 2 as a Break, and loop 1 turns it into Normal. out
    // is set only when the result is true.
    switch (flow) {
    case ScriptFlow::Normal:
        return false;
    case ScriptFlow::Continue:
        if (frame.flowTarget == loopId)
            return false;
        out = flow;
        return true;
    case ScriptFlow::Break:
        out = frame.flowTarget == loopId ? ScriptFlow::Normal : flow;
        return true;
    case ScriptFlow::Return:
        out = flow;
        return true;
    }
    return false;
}
} // namespace

ScriptFlow ScriptForStmt::exec(ScriptFrame& frame) const
{
    ScriptRun& run = *frame.run;
    const ScriptType counterType = counter->type.base;
    // The step is evaluated once, before the start value, and is 1 when none is given.
    ScriptValue stepValue = step ? step->eval(frame) : ScriptValue::ofInt(1);
    counter->store(frame, frame.run->checked ? start->eval(frame).convertedExactlyTo(counterType)
                                             : start->eval(frame).convertedTo(counterType));
    ScriptFlow out = ScriptFlow::Normal;
    if (counterType == ScriptType::Double) {
        double stepD = stepValue.toDouble();
        // DownTo fixes the direction whatever the sign of the step: Step 2 and Step -2 both count
        // down by 2.
        if (downTo)
            stepD = -std::fabs(stepD);
        for (;;) {
            // The end is read again after each pass of the body, on the For's line.
            run.line = line;
            const double c = counter->eval(frame).d;
            const double e = end->eval(frame).toDouble();
            // The sign of the step picks the comparison, and a step of zero counts as upward. The
            // test comes before the body, so a range that is empty from the start runs no pass.
            if (stepD >= 0 ? c > e : c < e)
                break;
            run.poll();
            if (loopFlow(execBlock(body, frame), loopId, frame, out))
                return out;
            // The counter is read again, so an assignment to it in the body takes effect.
            counter->store(frame, ScriptValue::ofDouble(counter->eval(frame).d + stepD));
        }
        return ScriptFlow::Normal;
    }
    // Integer counters step in 128 bits, so a loop that ends at the type's limit stops there.
    __int128 stepI = stepValue.i;
    if (downTo)
        stepI = stepI < 0 ? stepI : -stepI;
    for (;;) {
        run.line = line;
        const __int128 c = wide(counter->eval(frame));
        const __int128 e = wide(end->eval(frame));
        if (stepI >= 0 ? c > e : c < e)
            break;
        run.poll();
        if (loopFlow(execBlock(body, frame), loopId, frame, out))
            return out;
        const __int128 next = wide(counter->eval(frame)) + stepI;
        // The next value is tested against the counter's type before it is stored. A UInt64
        // counting from 2 DownTo 0 runs with 2, 1 and 0; then -1 lies below lo, and the loop ends
        // with the counter still at 0 instead of wrapping.
        const __int128 lo =
            counterType == ScriptType::UInt64 ? 0 : __int128(std::numeric_limits<qint64>::min());
        const __int128 hi = counterType == ScriptType::UInt64 ? __int128(std::numeric_limits<quint64>::max())
                                                              : __int128(std::numeric_limits<qint64>::max());
        if (next < lo || next > hi)
            break;
        counter->store(frame, counterType == ScriptType::UInt64 ? ScriptValue::ofUInt(quint64(next))
                                                                : ScriptValue::ofInt(qint64(next)));
    }
    return ScriptFlow::Normal;
}

ScriptFlow ScriptForEachStmt::exec(ScriptFrame& frame) const
{
    const ScriptValue arr = array->eval(frame);
    const ScriptArray& a = arrayOf(arr);
    // An array made for the loop (a Split) is held by nothing else while the body runs.
    HeldTemporaries held(*frame.run, &arr, 1);
    ScriptFlow out = ScriptFlow::Normal;
    // The size is read again on each pass and elements are reached by index, so the body may grow
    // or shrink the array; an iterator could be left dangling by that.
    for (size_t k = 0; k < a.items.size(); ++k) {
        frame.run->poll();
        variable->store(frame, a.items[k]);
        if (loopFlow(execBlock(body, frame), loopId, frame, out))
            return out;
    }
    return ScriptFlow::Normal;
}

ScriptFlow ScriptWhileStmt::exec(ScriptFrame& frame) const
{
    ScriptFlow out = ScriptFlow::Normal;
    // The condition is tested again after each pass of the body, on its own line.
    for (;;) {
        frame.run->line = condition->line;
        if (!condition->eval(frame).b)
            break;
        // execBlock polls once per statement, so without this a loop with an empty body would not
        // see a Cancel.
        frame.run->poll();
        if (loopFlow(execBlock(body, frame), loopId, frame, out))
            return out;
    }
    return ScriptFlow::Normal;
}

ScriptFlow ScriptDoStmt::exec(ScriptFrame& frame) const
{
    ScriptFlow out = ScriptFlow::Normal;
    for (;;) {
        if (preCondition) {
            frame.run->line = preCondition->line;
            // Until stops on true and While on false, so one comparison with the flag covers both
            // forms.
            if (preCondition->eval(frame).b == preUntil)
                break;
        }
        frame.run->poll();
        if (loopFlow(execBlock(body, frame), loopId, frame, out))
            return out;
        // A Continue for this loop gets here too, as loopFlow answers false for it, so the closing
        // condition is still tested.
        if (postCondition) {
            frame.run->line = postCondition->line;
            if (postCondition->eval(frame).b == postUntil)
                break;
        }
    }
    return ScriptFlow::Normal;
}

ScriptFlow ScriptReturnStmt::exec(ScriptFrame& frame) const
{
    // A Return without a value leaves returnValue as it is, which in a function starts as the
    // type's default.
    if (value)
        frame.returnValue = value->eval(frame);
    return ScriptFlow::Return;
}

bool ScriptTryStmt::isExceptionClass(const QString& lowerName)
{
    // The names are in lower case and compared exactly, so the caller has to lower the name it
    // asks about.
    static const QStringList names = {
        QStringLiteral("runtimeexception"),
        QStringLiteral("divisionbyzeroexception"),
        QStringLiteral("outofboundsexception"),
        QStringLiteral("nilobjectexception"),
        QStringLiteral("stackoverflowexception"),
        QStringLiteral("invalidargumentexception"),
        QStringLiteral("overflowexception"),
        QStringLiteral("typemismatchexception"),
        QStringLiteral("unsupportedoperationexception"),
        QStringLiteral("scriptexception"),
    };
    return names.contains(lowerName);
}

ScriptFlow ScriptTryStmt::exec(ScriptFrame& frame) const
{
    ScriptFlow flow = ScriptFlow::Normal;
    try {
        // The inner try picks a handler and the outer one runs Finally, which thus also follows an
        // error that no handler takes or that a handler itself raises.
        try {
            flow = execBlock(tryBlock, frame);
        } catch (const CancelledException&) {
            // Stands before the RuntimeException clause, so that a Cancel is not offered to a
            // handler that takes any error.
            throw;
        } catch (const RuntimeException& e) {
            const QString caught = e.className().toLower();
            const Handler* chosen = nullptr;
            for (const Handler& h : handlers) {
                // Handlers are tried in order and the first that fits wins. An empty name or
                // "runtimeexception" takes any error that gets here; another name must equal the
                // error's own class, as base classes are not considered.
                if (h.className.isEmpty() || h.className == QLatin1String("runtimeexception") ||
                    h.className == caught) {
                    chosen = &h;
                    break;
                }
            }
            if (!chosen)
                throw;
            // A negative slot means there is no variable to fill. Otherwise the variable receives
            // the message as a String, not an exception object.
            if (chosen->slot >= 0)
                frame.slotValues[chosen->slot] = ScriptValue::ofString(e.message());
            flow = execBlock(chosen->block, frame);
        }
    } catch (const CancelledException&) {
        // A Cancel ends the run, as the host's failures, the memory bound and running out of memory
        // do, which no handler here takes: a Finally could return or leave a loop out of them.
        throw;
    } catch (const RuntimeException&) {
        // The error keeps the line where it happened, whatever Finally runs.
        const int failedLine = frame.run->line;
        // A Finally that returns or leaves a loop takes effect and drops the error, while one that
        // ends normally lets it go on. An error raised inside Finally replaces the first.
        const ScriptFlow after = execBlock(finallyBlock, frame);
        if (after != ScriptFlow::Normal)
            return after;
        frame.run->line = failedLine;
        throw;
    }
    // Reached when the block succeeded or a handler dealt with the error. Finally's own Return or
    // loop exit overrides the pending one: if Try returns 1 and Finally returns 2, the call yields
    // 2.
    const ScriptFlow after = execBlock(finallyBlock, frame);
    return after != ScriptFlow::Normal ? after : flow;
}
