#pragma once

#include "script/ScriptContext.h"
#include "script/XojoScriptLocation.h"

#include <QString>
#include <QVariantMap>
#include <atomic>
#include <exception>

struct ScriptRun;

// The script engine: compiles XojoScript source (cached by text) and runs it. A subclass answers
// the events; every event of a run arrives on the calling thread before run() returns.
// A script reaches nothing but its Input and Print calls and the context object's members.
class XojoScript
{
public:
    XojoScript();
    virtual ~XojoScript();
    XojoScript(const XojoScript&) = delete;
    XojoScript& operator=(const XojoScript&) = delete;

    void setSource(const QString& source) { mSource = source; }
    const QString& source() const { return mSource; }
    // Not owned; must outlive run().
    void setContext(ScriptContext* context) { mContext = context; }
    ScriptContext* context() const { return mContext; }
    // A running script stops with a CancelledException soon after either flag is set.
    void setCancelFlag(const std::atomic<bool>* flag) { mCancelFlag = flag; }
    void setKillFlag(const std::atomic<qint64>* flag) { mKillFlag = flag; }

    // Compiles and runs the source. Compiler errors go to Event_CompilerError (nothing runs), a
    // run-time error of the script to Event_RuntimeError. A run that holds more than
    // ScriptLimits::kMaxHeldBytes (256 MB) in its variables and arrays stops with a run-time error. An
    // exception raised by an event handler or the context leaves run() unchanged. True when the script
    // compiled and ran to its end.
    bool run();
    // Compiles only: compiler errors go to Event_CompilerError and nothing runs. True when it compiled.
    bool compile();

    int compileErrorCount() const { return mCompileErrors; }
    std::exception_ptr lastRuntimeError() const { return mRuntimeError; }

protected:
    virtual QString Event_Input(const QString& prompt);
    virtual void Event_Print(const QString& text);
    virtual bool Event_CompilerError(const XojoScriptLocation& location, qint64 code,
                                     const QVariantMap& info);
    virtual void Event_RuntimeError(std::exception_ptr error);

private:
    friend struct ScriptRun;
    bool execute(bool runIt);

    QString mSource;
    ScriptContext* mContext = nullptr;
    const std::atomic<bool>* mCancelFlag = nullptr;
    const std::atomic<qint64>* mKillFlag = nullptr;
    int mCompileErrors = 0;
    std::exception_ptr mRuntimeError;
};
