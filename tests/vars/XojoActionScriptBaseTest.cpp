/*
 * Runs small scripts through the host to check what a script can ask for with Input and what comes
 * back from Print. runAction sets up a host, runs it once and turns its result into a returned
 * text or an exception; answerTo wraps one request in a script that prints the answer. The tests
 * cover the request syntax, the variables left in the table, the class and text of errors, and the
 * table of compiler messages. The host reaches the table through a plain pointer, so changes made
 * by a script can be read from the test's own table afterwards.
 */
#include "vars/XojoActionScriptBase.h"
#include "TestVariables.h"
#include "platform/Exceptions.h"
#include "vars/VariableTable.h"

#include <gtest/gtest.h>

namespace {
// The script action's use of the host: set up, run once, then compile error, run-time error and
// printed text in that order of precedence.
QString runAction(const QString& source, VariableTable* vars, const QString& value = QStringLiteral("cur"),
                  const QString& orig = QStringLiteral("org"))
{
    XojoActionScriptBase host;
    host.curExpStr = value;
    host.orgExpStr = orig;
    host.orgMatch = QStringLiteral("To be implemented");
    host.varTable = vars;
    host.setSource(source);
    host.run();
    // Compile errors are stored as text and raised here as a plain RuntimeException. This comes
    // first, so a script that did not compile cannot return an empty result as if it had run.
    if (!host.compileTimeError.isEmpty())
        throw RuntimeException(host.compileTimeError);
    // The stored exception is thrown again as it is, so its class survives and a test can catch
    // DivisionByZeroException or NilObjectException.
    if (host.runtimeErrExp)
        std::rethrow_exception(host.runtimeErrExp);
    return host.newExpStr;
}

QString answerTo(const QString& request, VariableTable* vars)
{
    // A quote inside a script string is written twice. The request GetVar("$count") becomes Print
    // Input("GetVar(""$count"")"), and the host sees the original request again.
    QString quoted = request;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return runAction(QStringLiteral("Print Input(\"") + quoted + QStringLiteral("\")"), vars);
}
} // namespace

TEST(XojoActionScriptBase, InputProtocol)
{
    struct Case
    {
        const char* request;
        const char* answer;
    } cases[] = {
        {"CurExpStr", "cur"},
        {"curexpstr", "cur"},
        {"OrgExpStr", "org"},
        {"MatchedStr", "To be implemented"},
        {"CurExpStr ", "Unkown input argument"},
        {" CurExpStr", "Unkown input argument"},
        {"anything", "Unkown input argument"},
        {"GetVar($count)", "7"},
        {"getvar($count)", "7"},
        {"GetVar( $count )", " $count "},
        {"GetVar(\"$count\")", "\"$count\""},
        {"GetVar(plain)", "plain"},
        {"GetVar  ($count)", "7"},
        {"SetVar($fresh,5)", ""},
    };
    VariableTable vars;
    vars.setVariable(variable(QStringLiteral("$count"), QStringLiteral("user"), QStringLiteral("7")));
    // Letter case does not matter in a request, but a blank before or after CurExpStr makes it
    // unknown. Blanks and quotes inside the parentheses belong to the argument, so " $count " does
    // not begin with $ and comes back as plain text. Setting a variable answers with an empty
    // text.
    for (const Case& c : cases)
        EXPECT_EQ(answerTo(QString::fromUtf8(c.request), &vars).toStdString(), std::string(c.answer))
            << c.request;
}

TEST(XojoActionScriptBase, SetVarStoresTheArgumentsAsWritten)
{
    struct Case
    {
        const char* request;
        const char* name;
        const char* value;
    } cases[] = {
        {"SetVar($x,5)", "$x", "5"},
        {"SetVar($x, 5)", "$x", " 5"},
        {"SetVar($x,(a))", "$x", "(a"},
        {"SetVar($x,)", "$x", ""},
    };
    // The value is stored as it stands between the comma and the closing parenthesis, leading
    // blank included, and it may be empty. For "SetVar($x,(a))" both closing parentheses are
    // dropped and "(a" is stored. A new table per case keeps one $x from hiding another.
    for (const Case& c : cases) {
        VariableTable vars;
        EXPECT_EQ(answerTo(QString::fromUtf8(c.request), &vars), QString()) << c.request;
        const auto d = vars.variables.value(QString::fromUtf8(c.name));
        // Stops the test on a null descriptor, which the following lines would dereference.
        ASSERT_TRUE(d) << c.request;
        EXPECT_EQ(d->value.toStdString(), std::string(c.value)) << c.request;
        EXPECT_EQ(d->type, QStringLiteral("script"));
        EXPECT_EQ(d->scope, QStringLiteral("undef"));
    }
}

TEST(XojoActionScriptBase, RequestFailuresReachTheCallerWithTheirClassAndMessage)
{
    struct Case
    {
        const char* request;
        const char* className;
        const char* message;
    } cases[] = {
        {"GetVar($a,$b)", "IllegalGetSetVarFormat",
         "Unrecognized argument list for script invoked GetVar call, expected GetVar(\"$varName\") but saw: "
         "GetVar($a,$b)"},
        {"GetVar", "IllegalGetSetVarFormat",
         "Unrecognized argument list for script invoked GetVar call, expected GetVar(\"$varName\") but saw: "
         "GetVar"},
        {"SetVar($a)", "IllegalGetSetVarFormat",
         "Unrecognized argument list for script invoked SetVar call, expected SetVar(\"$varName\",\"value\") "
         "but saw: "
         "SetVar($a)"},
        {"GetVar($missing)", "VariableNotFoundException", "Variable $missing not found in variable table."},
        {"SetVar(x,5)", "InvalidVariableName", "Script given variable x missing preceeding $"},
        {"SetVar($m,5)", "IllegalVariableAccess",
         "Script attempted to set regex action defined variable value.  Scripts can only change user "
         "specified or "
         "script created variables"},
    };
    for (const Case& c : cases) {
        // Each case starts with a mapping variable in place, which is what the SetVar($m,5) case
        // needs in order to be refused.
        VariableTable vars;
        vars.setVariable(variable(QStringLiteral("$m"), QStringLiteral("mapping"), QStringLiteral("old")));
        try {
            answerTo(QString::fromUtf8(c.request), &vars);
            ADD_FAILURE() << "no exception for " << c.request;
        } catch (const RuntimeException& e) {
            // The class name is compared as text because the handler also catches derived classes;
            // the catch alone would not tell them apart.
            EXPECT_EQ(e.className().toStdString(), std::string(c.className)) << c.request;
            EXPECT_EQ(e.message().toStdString(), std::string(c.message)) << c.request;
        }
        // A failed request must leave no trace: $m keeps its value and the badly named x is not
        // added.
        EXPECT_EQ(vars.variables.value(QStringLiteral("$m"))->value, QStringLiteral("old"));
        EXPECT_FALSE(vars.hasVar(QStringLiteral("x")));
    }
}

TEST(XojoActionScriptBase, RequestsWithoutATableRaiseTheNilObjectError)
{
    // The table is needed only when a request uses it. Without one, GetVar fails while CurExpStr
    // is still answered from the host's own field.
    EXPECT_THROW(answerTo(QStringLiteral("GetVar($a)"), nullptr), NilObjectException);
    EXPECT_EQ(answerTo(QStringLiteral("CurExpStr"), nullptr), QStringLiteral("cur"));
}

TEST(XojoActionScriptBase, ResultIsTheLastPrintedText)
{
    VariableTable vars;
    // A second Print replaces the first text and does not append to it. A script that prints
    // nothing leaves the result empty, as the next check shows.
    EXPECT_EQ(runAction(QStringLiteral("Print \"first\"\nPrint \"second\""), &vars),
              QStringLiteral("second"));
    EXPECT_EQ(runAction(QStringLiteral("Dim x As Integer = 1"), &vars), QString());
    EXPECT_EQ(runAction(QStringLiteral("Print Input(\"CurExpStr\")"), &vars, QStringLiteral("value")),
              QStringLiteral("value"));
    EXPECT_EQ(runAction(QStringLiteral("Print Input(\"OrgExpStr\")"), &vars, QStringLiteral("v"),
                        QStringLiteral("o")),
              QStringLiteral("o"));
    // Uppercase turns "abc" into "ABC", and Len of "xy" adds "2".
    EXPECT_EQ(
        runAction(QStringLiteral("Print Uppercase(Input(\"CurExpStr\")) + Str(Len(Input(\"OrgExpStr\")))"),
                  &vars, QStringLiteral("abc"), QStringLiteral("xy")),
        QStringLiteral("ABC2"));
}

TEST(XojoActionScriptBase, CompilerErrorsBecomeOneLineWithTheLastError)
{
    VariableTable vars;
    struct Case
    {
        const char* source;
        const char* message;
    } cases[] = {
        {"Print \"a\" +", "Compile Error -- [Line: 1, Char: 12] -- Syntax error."},
        {"Print foo\nDim s As String = 1", "Compile Error -- [Line: 2, Char: 19] -- Type mismatch error."},
        {"Declare Sub exit Lib \"libc\" (code As Integer)",
         "Compile Error -- [Line: 1, Char: 1] -- The Declare statement is illegal in XojoScript."},
    };
    for (const Case& c : cases) {
        try {
            runAction(QString::fromUtf8(c.source), &vars);
            ADD_FAILURE() << c.source;
        } catch (const RuntimeException& e) {
            // An exact comparison, since the handler would also accept a class derived from
            // RuntimeException.
            EXPECT_EQ(e.className(), QStringLiteral("RuntimeException"));
            EXPECT_EQ(e.message().toStdString(), std::string(c.message));
        }
    }
}

TEST(XojoActionScriptBase, RuntimeErrorIsRaisedAgainAndVariablesSetBeforeItStay)
{
    VariableTable vars;
    try {
        // The first line stores $seen through Input. Then z, which still has its default of 0, is
        // used as a divisor, so the script fails after the table has changed.
        runAction(QStringLiteral(
                      "Dim r As String = Input(\"SetVar($seen,yes)\")\nDim z As Integer\nPrint Str(1 \\ z)"),
                  &vars);
        FAIL() << "no exception";
    } catch (const DivisionByZeroException& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Division by zero")));
    }
    // A run-time error undoes nothing that the script wrote before it.
    EXPECT_EQ(vars.variables.value(QStringLiteral("$seen"))->value, QStringLiteral("yes"));
}

TEST(XojoActionScriptBase, ErrorTextTable)
{
    XojoActionScriptBase host;
    struct Case
    {
        qint64 code;
        const char* text;
    } cases[] = {
        {1, "Syntax error."},
        {210, "Fixed-length string fields are no longer supported; use an array of Byte instead."},
        {181, "Expected a type name but found %1 instead."},
        {165, "Declares directly into the runtime via Lib \" are no longer allowed."},
        {132, "The Declare statement is illegal in XojoScript."},
        {0, "Unknown XojoScript Error"},
        {-1, "Unknown XojoScript Error"},
        {10, "Unknown XojoScript Error"},
        {14, "Unknown XojoScript Error"},
        {30, "Unknown XojoScript Error"},
        {176, "Unknown XojoScript Error"},
        {177, "Unknown XojoScript Error"},
        {211, "Unknown XojoScript Error"},
    };
    // Codes outside 1 to 210 and gaps within that range share one fallback text. A placeholder
    // such as %1 is returned unfilled.
    for (const Case& c : cases)
        EXPECT_EQ(host.getErrorAsString(c.code).toStdString(), std::string(c.text)) << c.code;
    QSet<QString> texts;
    int known = 0;
    for (qint64 code = 1; code <= 210; ++code) {
        const QString text = host.getErrorAsString(code);
        if (text != QStringLiteral("Unknown XojoScript Error")) {
            ++known;
            texts.insert(text);
        }
    }
    // The range has 210 codes, and five of them were checked above as gaps: 10, 14, 30, 176 and
    // 177. 205 known codes therefore mean that there is no other gap.
    EXPECT_EQ(known, 205);
    EXPECT_EQ(texts.size(), 205) << "every code has its own text";
}
