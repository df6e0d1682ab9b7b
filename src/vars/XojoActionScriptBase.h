#pragma once

#include "script/XojoScript.h"

#include <QString>
#include <exception>
#include <memory>

class VariableTable;

// The host of one script action run: answers the script's Input requests from the span's texts
// and the variable table, keeps its last printed text, and turns compiler errors into one line.
class XojoActionScriptBase : public XojoScript
{
public:
    XojoActionScriptBase() = default;

    QString compileTimeError;
    QString curExpStr;
    QString newExpStr;
    QString orgExpStr;
    QString orgMatch;
    std::exception_ptr runtimeErrExp;
    QString sourceText;
    VariableTable* varTable = nullptr; // not owned: the analysis window's table

    // The fixed text of a compiler error code.
    virtual QString getErrorAsString(qint64 code);

protected:
    bool Event_CompilerError(const XojoScriptLocation& location, qint64 code,
                             const QVariantMap& info) override;
    QString Event_Input(const QString& prompt) override;
    void Event_Print(const QString& text) override;
    void Event_RuntimeError(std::exception_ptr error) override;
};
