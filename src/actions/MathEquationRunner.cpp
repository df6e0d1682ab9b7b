/*
 * Runs one equation script and returns the two result fields it may assign. Each call has a script
 * and context of its own, so no value carries over from an earlier equation. Compile errors come
 * in through an event and are kept as text until run() has failed; a run error is rethrown
 * instead.
 */
#include "actions/MathActionTreeNode.h"

#include "platform/Exceptions.h"
#include "script/XojoScript.h"
#include "vars/MathScriptContext.h"

namespace {

// Keeps the first compile error of an equation so the action can fail with it.
class EquationScript : public XojoScript
{
public:
    QString firstError;
    std::function<int(int)> columnOf;

protected:
    bool Event_CompilerError(const XojoScriptLocation& location, qint64 code,
                             const QVariantMap& info) override
    {
        // Later errors leave the text as it is. Without columnOf the message names the column of
        // the source itself.
        if (firstError.isEmpty())
            firstError = QStringLiteral("Equation error %1 at column %2: %3")
                             .arg(code)
                             .arg(columnOf ? columnOf(location.Column) : location.Column)
                             .arg(info.value(QStringLiteral("text")).toString());
        return true;
    }
};

} // namespace

MathActionTreeNode::Result MathActionTreeNode::runEquation(const QString& source,
                                                           const std::atomic<qint64>* killFlag,
                                                           const std::function<int(int)>& columnOf)
{
    EquationScript script;
    script.columnOf = columnOf;
    MathScriptContext context;
    script.setSource(source);
    script.setContext(&context);
    script.setKillFlag(killFlag);
    if (!script.run()) {
        if (script.compileErrorCount() > 0)
            throw ScriptException(script.firstError.isEmpty()
                                      ? QStringLiteral("The equation does not compile")
                                      : script.firstError);
        // Rethrown with its own type, so a caller can still tell a cancelled script from a failed
        // one.
        if (const std::exception_ptr error = script.lastRuntimeError())
            std::rethrow_exception(error);
        throw ScriptException(QStringLiteral("The equation did not run to its end"));
    }
    return Result{context.mathScriptRes, context.mathScriptResDouble};
}
