/*
 * Serves the callbacks of a running script: an Input prompt is treated as a request, matched
 * without regard to case, and answered from varTable or from the expression texts held by the
 * object. GetVar and SetVar requests are taken apart by a pattern and end in an exception when
 * malformed, while printed text and errors are only stored. The texts and varTable have to be set
 * before the script asks for them, since Event_Input reads them as they stand.
 */
#include "vars/XojoActionScriptBase.h"

#include "platform/Exceptions.h"
#include "platform/Pcre2Regex.h"
#include "script/ScriptErrorCodes.h"
#include "vars/VariableTable.h"

namespace {
bool startsWithWord(const QString& text, QLatin1StringView word)
{
    return text.left(word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// The text between the parentheses of a GetVar or SetVar request, split at every comma. A request
// without exactly `count` arguments is refused, naming its call and the form it should have.
QStringList requestArguments(const QString& request, qsizetype count, const QString& call,
                             const QString& form)
{
    // Compiled once and shared by later calls. The lazy group ends at the first closing
    // parenthesis, so SetVar($a,1) gives "$a" and "1", while SetVar($a,1,2) gives three parts and
    // is refused. The parts are neither trimmed nor unquoted.
    static const std::shared_ptr<const Pcre2Regex> pattern =
        Pcre2Regex::compile(QStringLiteral(".etVar\\s*\\((.*?)\\)"), PCRE2_CASELESS);
    Pcre2Matcher matcher(pattern);
    const QStringList args =
        matcher.match(request) ? matcher.text(request, 1).split(QLatin1Char(',')) : QStringList();
    if (args.size() != count)
        throw IllegalGetSetVarFormat(QStringLiteral("Unrecognized argument list for script invoked ") + call +
                                     QStringLiteral(" call, expected ") + form +
                                     QStringLiteral(" but saw: ") + request);
    return args;
}

VariableTable& tableOf(VariableTable* table)
{
    if (!table)
        throw NilObjectException(
            QStringLiteral("XojoActionScriptBase -- no variable table for the script's request"));
    return *table;
}
} // namespace

QString XojoActionScriptBase::getErrorAsString(qint64 code)
{
    return ScriptErrorCodes::text(code);
}

bool XojoActionScriptBase::Event_CompilerError(const XojoScriptLocation& location, qint64 code,
                                               const QVariantMap&)
{
    compileTimeError = QStringLiteral("Compile Error -- [Line: ") + QString::number(location.Line) +
                       QStringLiteral(", Char: ") + QString::number(location.Column) +
                       QStringLiteral("] -- ") + getErrorAsString(code);
    return false;
}

QString XojoActionScriptBase::Event_Input(const QString& prompt)
{
    // Only the start is compared, so GetVariable(x) enters here too; the pattern then finds no
    // match and the request is refused.
    if (startsWithWord(prompt, QLatin1StringView("GetVar"))) {
        const QStringList args =
            requestArguments(prompt, 1, QStringLiteral("GetVar"), QStringLiteral("GetVar(\"$varName\")"));
        return tableOf(varTable).checkForVar(args[0]);
    }
    if (startsWithWord(prompt, QLatin1StringView("SetVar"))) {
        const QStringList args = requestArguments(prompt, 2, QStringLiteral("SetVar"),
                                                  QStringLiteral("SetVar(\"$varName\",\"value\")"));
        tableOf(varTable).setUserVariable(args[0], args[1]);
        return {};
    }
    if (prompt.compare(QLatin1String("CurExpStr"), Qt::CaseInsensitive) == 0)
        return curExpStr;
    if (prompt.compare(QLatin1String("OrgExpStr"), Qt::CaseInsensitive) == 0)
        return orgExpStr;
    if (prompt.compare(QLatin1String("MatchedStr"), Qt::CaseInsensitive) == 0)
        return orgMatch;
    // An unknown prompt gets this text as its answer, not an exception.
    return QStringLiteral("Unkown input argument");
}

void XojoActionScriptBase::Event_Print(const QString& text)
{
    newExpStr = text;
}

void XojoActionScriptBase::Event_RuntimeError(std::exception_ptr error)
{
    // The pointer keeps the exception alive after the callback returns; a later error replaces it.
    runtimeErrExp = error;
}
