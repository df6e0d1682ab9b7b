#include "script/XojoScript.h"

#include "platform/CancelScope.h"
#include "platform/Exceptions.h"
#include "script/ScriptCompiler.h"
#include "script/ScriptErrorCodes.h"
#include "script/ScriptLexer.h"
#include "script/ScriptProgramCache.h"

#include <array>
#include <new>

#if defined(__linux__)
#include <pthread.h>
#endif

namespace {
// The last programs this thread ran, by exact source: a script run once per hit is neither
// lexed nor looked up under the shared lock again.
struct RecentProgram
{
    QString source;
    QString signature;
    std::shared_ptr<const ScriptProgram> program;
    std::vector<ScriptValue> literals;
};

struct ThreadState
{
    std::array<RecentProgram, 4> recent;
    size_t nextRecent = 0;
    // One lexer buffer per nesting level: a handler may run another script from inside a run.
    std::vector<std::unique_ptr<ScriptLexer::Result>> lexBuffers;
    int lexDepth = 0;
};

thread_local ThreadState threadState;

// Deep recursion must end in a script error, whatever stack the calling thread was given: calls
// stop while this much of the thread's stack is still free.
constexpr size_t kStackReserve = 256 * 1024;

const char* stackLimitOfThisThread()
{
#if defined(__linux__)
    thread_local const char* limit = [] {
        const char* low = nullptr;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* address = nullptr;
            size_t size = 0;
            if (pthread_attr_getstack(&attr, &address, &size) == 0 && size > 2 * kStackReserve)
                low = static_cast<const char*>(address) + kStackReserve;
            pthread_attr_destroy(&attr);
        }
        return low;
    }();
    return limit;
#else
    return nullptr;
#endif
}

const QString& emptySignature()
{
    static const QString s;
    return s;
}

struct LexBuffer
{
    ScriptLexer::Result* result;
    LexBuffer()
    {
        ThreadState& ts = threadState;
        if (ts.lexBuffers.size() <= size_t(ts.lexDepth))
            ts.lexBuffers.push_back(std::make_unique<ScriptLexer::Result>());
        result = ts.lexBuffers[size_t(ts.lexDepth++)].get();
    }
    ~LexBuffer()
    {
        // A very large source does not keep its buffers alive on the thread afterwards.
        if (result->tokens.capacity() > 65536)
            *result = ScriptLexer::Result();
        --threadState.lexDepth;
    }
};
} // namespace

XojoScript::XojoScript() = default;
XojoScript::~XojoScript() = default;

QString XojoScript::Event_Input(const QString&)
{
    return {};
}

void XojoScript::Event_Print(const QString&) {}

bool XojoScript::Event_CompilerError(const XojoScriptLocation&, qint64, const QVariantMap&)
{
    return false;
}

void XojoScript::Event_RuntimeError(std::exception_ptr) {}

bool XojoScript::run()
{
    return execute(true);
}

bool XojoScript::compile()
{
    return execute(false);
}

bool XojoScript::execute(bool runIt)
{
    mCompileErrors = 0;
    mRuntimeError = nullptr;
    if (mSource.size() > ScriptLimits::kMaxSourceLength) {
        ++mCompileErrors;
        QVariantMap info;
        info.insert(QStringLiteral("text"), ScriptErrorCodes::text(ScriptErrorCodes::ParserStackOverflow));
        Event_CompilerError(XojoScriptLocation{1, 1}, ScriptErrorCodes::ParserStackOverflow, info);
        return false;
    }
    const QString& signature = mContext ? mContext->signature() : emptySignature();

    ThreadState& ts = threadState;
    std::shared_ptr<const ScriptProgram> program;
    const std::vector<ScriptValue>* literals = nullptr;
    for (const RecentProgram& r : ts.recent) {
        if (r.program && r.source == mSource && r.signature == signature) {
            program = r.program;
            literals = &r.literals;
            break;
        }
    }
    LexBuffer lexBuffer;
    ScriptLexer::Result& lexed = *lexBuffer.result;
    if (program) {
        // Copied into this nesting level's buffer: a nested run may reuse the recent entry.
        lexed.literals = *literals;
    } else {
        // Programs that compiled are shared by skeleton; failures only by their exact text, so
        // that their errors always carry this source's columns.
        ScriptLexer::lex(mSource, lexed, signature + QChar(0));
        ScriptProgramCache& cache = ScriptProgramCache::instance();
        if (lexed.skeletonUsable)
            program = cache.find(lexed.skeleton);
        if (!program) {
            const QString exactKey = signature + QChar(4) + mSource;
            program = cache.find(exactKey);
            if (!program) {
                std::shared_ptr<ScriptProgram> compiled = ScriptCompiler::compile(mSource, lexed, mContext);
                program = compiled;
                cache.insert(compiled->ok() && lexed.skeletonUsable ? lexed.skeleton : exactKey, compiled);
            }
        }
        RecentProgram& slot = ts.recent[ts.nextRecent];
        ts.nextRecent = (ts.nextRecent + 1) % ts.recent.size();
        slot.source = mSource;
        slot.signature = signature;
        slot.program = program;
        slot.literals = lexed.literals;
    }
    const std::shared_ptr<const ScriptProgram> keep = program;
    const std::vector<ScriptValue>& literalValues = lexed.literals;

    if (!program->ok()) {
        for (const ScriptCompileError& e : program->errors) {
            ++mCompileErrors;
            QVariantMap info;
            info.insert(QStringLiteral("token"), e.token);
            info.insert(QStringLiteral("text"), ScriptErrorCodes::text(e.code));
            Event_CompilerError(XojoScriptLocation{e.line, e.column}, e.code, info);
        }
        return false;
    }
    if (!runIt)
        return true;

    ScriptRun run;
    run.host = this;
    run.context = mContext;
    run.literals = &literalValues;
    run.cancelFlag = mCancelFlag;
    // A script given no flag of its own stops with the work that runs it.
    run.killFlag = mKillFlag ? mKillFlag : CancelScope::current();
    run.stackLimit = stackLimitOfThisThread();
    run.checked = mContext && mContext->checkedArithmetic();
    try {
        try {
            ScriptFrame constFrame;
            constFrame.run = &run;
            run.constants.resize(program->constants.size());
            for (const ScriptConstant& c : program->constants) {
                run.line = c.line;
                run.constants[size_t(c.index)] = c.value->eval(constFrame);
            }
            callScriptFunction(*program->functions[0], run, nullptr, 0);
            return true;
        } catch (const std::bad_alloc&) {
            throw ScriptException(QStringLiteral("The script ran out of memory"));
        } catch (const std::length_error&) {
            throw ScriptException(QStringLiteral("The script ran out of memory"));
        } catch (const ScriptMemoryLimitError&) {
            throw ScriptException(QStringLiteral("The script holds more than %1 MB of memory")
                                      .arg(run.memoryLimit / (1024 * 1024)));
        }
    } catch (const ScriptHostError& hostError) {
        std::rethrow_exception(hostError.error);
    } catch (RuntimeException& e) {
        e.setMessage(e.message() + QStringLiteral(" (script line %1)").arg(run.line));
        mRuntimeError = std::current_exception();
    }
    Event_RuntimeError(mRuntimeError);
    return false;
}
