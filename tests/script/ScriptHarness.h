#pragma once

#include "platform/Exceptions.h"
#include "script/XojoScript.h"

#include <QStringList>

// Runs a script and records every event it delivers, as a test sees them.
class ScriptHarness : public XojoScript
{
public:
    QStringList printed;
    QStringList prompts;
    QStringList answers; // answered in order; empty text when exhausted
    struct Error
    {
        int line;
        int column;
        qint64 code;
    };
    QList<Error> compileErrors;
    QString runtimeClass;
    QString runtimeMessage;

    // The outcome in one line: printed lines joined by "|", "error <code> at <line>:<col>" for the
    // first compiler error, or "<Class>: <message>" for a run-time error.
    QString outcome(const QString& source)
    {
        setSource(source);
        printed.clear();
        compileErrors.clear();
        runtimeClass.clear();
        runtimeMessage.clear();
        run();
        if (!compileErrors.isEmpty())
            return QStringLiteral("error %1 at %2:%3")
                .arg(compileErrors[0].code)
                .arg(compileErrors[0].line)
                .arg(compileErrors[0].column);
        if (!runtimeClass.isEmpty())
            return runtimeClass + QStringLiteral(": ") + runtimeMessage;
        return printed.join(QLatin1Char('|'));
    }

protected:
    QString Event_Input(const QString& prompt) override
    {
        prompts.append(prompt);
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    void Event_Print(const QString& text) override { printed.append(text); }
    bool Event_CompilerError(const XojoScriptLocation& location, qint64 code, const QVariantMap&) override
    {
        compileErrors.append({location.Line, location.Column, code});
        return false;
    }
    void Event_RuntimeError(std::exception_ptr error) override
    {
        try {
            std::rethrow_exception(error);
        } catch (const RuntimeException& e) {
            runtimeClass = e.className();
            runtimeMessage = e.message();
        }
    }
};
