#include "ScriptHarness.h"
#include "script/ScriptBuiltins.h"
#include "script/ScriptProgramCache.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QThread>
#include <atomic>
#include <chrono>
#include <iterator>
#include <string>
#include <thread>

namespace {
// A host whose Input sets the run's cancel flag, so what follows the Input must see a Cancel.
class CancellingHost : public ScriptHarness
{
public:
    CancellingHost() { setCancelFlag(&cancel); }

    std::atomic<bool> cancel{false};

protected:
    QString Event_Input(const QString&) override
    {
        cancel = true;
        return {};
    }
};

class ThrowingHost : public ScriptHarness
{
protected:
    QString Event_Input(const QString& prompt) override
    {
        if (prompt == QStringLiteral("boom"))
            throw VariableNotFoundException(QStringLiteral("Variable $q not found in variable table."));
        if (prompt == QStringLiteral("std"))
            throw std::runtime_error("plain");
        return prompt;
    }
};

// A context object with a property and a method, as hosts other than the math action may use.
class CounterContext : public ScriptContext
{
public:
    qint64 total = 0;
    QStringList calls;

    const QList<ScriptContextMember>& members() const override
    {
        static const QList<ScriptContextMember> list = {
            {QStringLiteral("total"), ScriptType::Int64, {}, false},
            {QStringLiteral("Note"), ScriptType::Boolean, {ScriptType::String, ScriptType::Int64}, true},
        };
        return list;
    }
    const QString& signature() const override
    {
        static const QString s = signatureOf(members());
        return s;
    }
    ScriptValue getProperty(int) const override { return ScriptValue::ofInt(total); }
    void setProperty(int, const ScriptValue& value) override { total = value.i; }
    ScriptValue callMethod(int, const QList<ScriptValue>& args) override
    {
        calls.append(args[0].s + QString::number(args[1].i));
        return ScriptValue::ofBool(true);
    }
};
} // namespace

TEST(XojoScriptSafety, AnEndlessLoopStopsOnCancel)
{
    // The host sets the flag from inside the run, so the loop that follows must see it; how soon
    // it stops is measured in bench_script.
    for (const char* loop : {"While True\nWend", "Do\nLoop", "Dim i As Integer\nFor i = 1 To 2\ni = 1\nNext",
                             "Sub R()\nR2\nEnd Sub\nSub R2()\nWhile True\nWend\nEnd Sub\nR",
                             "Dim a() As Integer\nFor k As Integer = 1 To 100000\na.Append(k)\nNext\nWhile "
                             "True\na.Sort\nWend"}) {
        CancellingHost h;
        const QString source = QStringLiteral("Dim go As String = Input(\"go\")\n") + QString::fromUtf8(loop);
        EXPECT_TRUE(
            h.outcome(source).startsWith(QStringLiteral("CancelledException: The script was cancelled")))
            << loop;
    }
}

TEST(XojoScriptSafety, ASearchOfALongArrayOfLongTextsStopsOnCancel)
{
    // A million elements share one 8M-character text that differs from the one looked for only
    // at its end: each comparison reads the whole text, and the search took hours.
    CancellingHost h;
    EXPECT_EQ(
        h.outcome(QStringLiteral(
                      "Dim s As String = \"a\"\nFor i As Integer = 1 To 23\ns = s + s\nNext\n"
                      "Dim a(1048575) As String\nFor k As Integer = 0 To 1048575\na(k) = s\nNext\n"
                      "Dim go As String = Input(\"go\")\nPrint Str(a.IndexOf(Left(s, 8388607) + \"b\"))"))
            .toStdString(),
        "CancelledException: The script was cancelled (script line 10)");
}

TEST(XojoScriptSafety, StraightLineStatementsStopOnCancel)
{
    // No loop follows the Cancel: the run went on to its end and printed its last line.
    struct Case
    {
        const char* source;
        int line;
    } cases[] = {
        {"Dim go As String = Input(\"go\")\nPrint \"after\"", 2},
        {"Sub S()\nDim go As String = Input(\"go\")\nPrint \"after\"\nEnd Sub\nS\nPrint \"after\"", 3},
        {"If Input(\"go\") = \"\" Then\nDim x As Integer = 1\nPrint \"after\"\nEnd If", 2},
        {"Try\nDim go As String = Input(\"go\")\nPrint \"after\"\nCatch e As RuntimeException\n"
         "Print \"caught\"\nEnd Try",
         3},
    };
    for (const Case& c : cases) {
        CancellingHost h;
        EXPECT_EQ(h.outcome(QString::fromUtf8(c.source)).toStdString(),
                  "CancelledException: The script was cancelled (script line " + std::to_string(c.line) + ")")
            << c.source;
        EXPECT_TRUE(h.printed.isEmpty()) << c.source;
    }
}

TEST(XojoScriptSafety, ABuiltInOverALongTextOrListStopsOnCancel)
{
    // The Cancel comes from an argument of the built-in itself, so only the built-in's own checks
    // can stop it before the Print of its result on the same line. Each ran its text to the end.
    const QString setup =
        QStringLiteral("Dim s As String = \"ab,\"\nDim sp As String = \" \"\nDim d As String = \"1\"\nDim z "
                       "As String = \"0\"\n"
                       "For i As Integer = 1 To 17\ns = s + s\nsp = sp + sp\nd = d + d\nz = z + z\nNext\n"
                       "Dim parts() As String = Split(s, \",\")\nPrint \"before\"\n");
    const int line = int(setup.count(QLatin1Char('\n'))) + 1;
    const char* const calls[] = {
        "Str(UBound(Split(s + %1, \",\")))",
        "Str(UBound(Split(Left(s, 300000) + %1, \"\")))",
        "Str(UBound(Split(s + %1, \"ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,x\")))",
        "Str(Len(ReplaceAll(s + %1, \",\", \";\")))",
        "Str(InStr(s + %1, \"x\"))",
        "Str(InStr(2, s + %1, \"x\"))",
        "Str(InStr(s + %1, \"ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,ab,x\"))",
        "Str(IndexOf(s + %1, \"x\"))",
        "Str(Contains(s + %1, \"x\"))",
        "Replace(s + %1, \"x\", \"y\")",
        "Str(CountFields(s + %1, \",\"))",
        "NthField(s + %1, \",\", 100000)",
        "Join(parts, \",\" + %1)",
        "Uppercase(s + %1)",
        "Lowercase(s + %1)",
        "Titlecase(s + %1)",
        "LTrim(sp + %1 + \"x\")",
        "RTrim(\"x\" + %1 + sp)",
        "Str(Val(sp + %1 + \"1\"))",
        "Str(Val(d + %1))",
        "Str(Val(\"&h\" + d + %1))",
        "Str(ToInteger(sp + %1 + \"x\"))",
        "Format(1, z + %1)",
    };
    for (const char* call : calls) {
        CancellingHost h;
        const QString source = setup + QStringLiteral("Print ") +
                               QString::fromUtf8(call).arg(QStringLiteral("Input(\"go\")")) +
                               QStringLiteral("\nPrint \"after\"");
        EXPECT_EQ(h.outcome(source).toStdString(),
                  "CancelledException: The script was cancelled (script line " + std::to_string(line) + ")")
            << call;
        EXPECT_EQ(h.printed, QStringList{QStringLiteral("before")}) << call;
    }
}

// The search of InStr asks for a Cancel once for about every kStride characters it reads, whether
// it reads a window of the text at a time or the places of a long text to find one by one, so a
// Cancel reaches a search of millions of characters soon.
TEST(XojoScriptSafety, ASearchOfALongTextAsksForItsCancelAsItReads)
{
    const qsizetype length = 4000000;
    const QString text = QString(length - 1, QLatin1Char('a')) + QLatin1Char('z');
    struct Case
    {
        const char* name;
        QString find;
        qsizetype from;
        qsizetype found;
        qsizetype read;
    };
    const QString longFind = QString(40, QLatin1Char('a')) + QLatin1Char('b');
    const Case cases[] = {
        {"a text that is not there", QStringLiteral("b"), 0, -1, length},
        {"a text at the end", QStringLiteral("Z"), 0, length - 1, length},
        {"from the middle on", QStringLiteral("b"), length / 2, -1, length / 2},
        {"a long text that is not there", longFind, 0, -1, length},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptRun run;
        ScriptCancelCheck check(run);
        EXPECT_EQ(ScriptBuiltins::findText(text, c.find, c.from, check), c.found);
        EXPECT_GE(check.checks(), c.read / ScriptCancelCheck::kStride - 1);
    }
}

TEST(XojoScriptSafety, ASearchOfALongTextFindsWhatQtFindsInTheWholeText)
{
    // A long text is searched a window at a time, so that a Cancel reaches the search; each
    // window must find what Qt's one search over the whole text finds, at its edges too, where a
    // surrogate pair, a lone half of one or a letter whose case changes may stand.
    const QString pieces[] = {
        QStringLiteral("a"),
        QStringLiteral("A"),
        QStringLiteral("b"),
        QStringLiteral("\u00DF"),
        QStringLiteral("\u1E9E"),
        QStringLiteral("\u0130"),
        QStringLiteral("\U00010400"),
        QStringLiteral("\U00010428"),
        QStringLiteral("\U0001D400"),
        QString(QChar(char16_t(0xD801))),
        QString(QChar(char16_t(0xDC00))),
        QString(QChar(char16_t(0xDC28))),
    };
    QRandomGenerator random(20270315);
    QString text;
    while (text.size() < 3 * 16384 + 777)
        text += pieces[random.bounded(int(std::size(pieces)))];
    // Texts to find that begin at every place near a window's edge, in the other case here and
    // there, and short random ones.
    auto otherCase = [&](QString find) {
        for (qsizetype k = 0; k < find.size(); ++k) {
            if (random.bounded(2) == 0)
                continue;
            const char16_t c = find[k].unicode();
            if (c == u'a' || c == u'A')
                find[k] = QChar(char16_t(c ^ 0x20));
            else if (c == 0xDC00 || c == 0xDC28)
                find[k] = QChar(char16_t(c ^ 0x28));
        }
        return find;
    };
    QStringList finds;
    QList<qsizetype> froms;
    // The low halves of pairs near the start, near a window's edge and near the end.
    std::vector<qsizetype> edges;
    for (qsizetype at = 1; at < text.size(); ++at) {
        const bool near = at < 400 || at % 16384 < 40 || at % 16384 > 16384 - 40 || at > text.size() - 600;
        if (near && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
            edges.push_back(at);
    }
    for (const qsizetype length : {1, 2, 5, 6, 7, 31, 32, 33, 40}) {
        for (const qsizetype edge : {qsizetype(16384), qsizetype(32768), edges[edges.size() / 2]}) {
            for (qsizetype back = 0; back <= length && edge - back + length <= text.size(); ++back) {
                finds.append(otherCase(text.mid(edge - back, length)));
                froms.append(0);
            }
        }
        for (int k = 0; k < 30; ++k) {
            QString find;
            while (find.size() < length)
                find += pieces[random.bounded(int(std::size(pieces)))];
            finds.append(otherCase(find.left(length)));
            froms.append(random.bounded(int(text.size())));
        }
    }
    // Searches that begin where a later window starts on the low half of a pair, or near the end.
    for (const qsizetype edge : edges) {
        for (const qsizetype before : {qsizetype(0), qsizetype(16384), qsizetype(32768)}) {
            if (edge - before < 0)
                continue;
            for (const qsizetype length : {1, 6, 7}) {
                if (edge + length > text.size())
                    continue;
                finds.append(otherCase(text.mid(edge, length)));
                froms.append(edge - before);
                finds.append(otherCase(text.mid(edge - 1, length)));
                froms.append(edge - before);
                finds.append(otherCase(text.mid(edge, length)));
                froms.append(std::max<qsizetype>(0, edge - 3));
            }
        }
    }
    for (const qsizetype back : {1, 100, 499, 500, 501, 502, 16384 + 300})
        for (const qsizetype length : {1, 6, 33}) {
            finds.append(otherCase(text.mid(text.size() - length - 1, length)));
            froms.append(text.size() - back);
        }

    QStringList expected;
    ScriptHarness h;
    h.answers = {text, QString::number(finds.size())};
    for (qsizetype k = 0; k < finds.size(); ++k) {
        h.answers << finds[k] << QString::number(froms[k] + 1);
        expected << QString::number(text.indexOf(finds[k], froms[k], Qt::CaseInsensitive) + 1);
    }
    const QString outcome = h.outcome(QStringLiteral(
        "Dim s As String = Input(\"s\")\nDim n As Integer = Val(Input(\"n\"))\nFor k As Integer = 1 To n\n"
        "Dim f As String = Input(\"f\")\nPrint Str(InStr(Val(Input(\"from\")), s, f))\nNext"));
    ASSERT_EQ(h.printed.size(), expected.size()) << outcome.left(200).toStdString();
    int found = 0;
    for (qsizetype k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(h.printed[k], expected[k]) << "find " << k << " from " << froms[k];
        if (expected[k] != QStringLiteral("0"))
            ++found;
    }
    EXPECT_GT(found, 200) << "most texts taken from the text are found";
}

TEST(XojoScriptSafety, TheRunsKillFlagAlsoCancels)
{
    ScriptHarness h;
    std::atomic<qint64> kill{1};
    h.setKillFlag(&kill);
    EXPECT_EQ(h.outcome(QStringLiteral("While True\nWend")).toStdString(),
              "CancelledException: The script was cancelled (script line 1)");
}

TEST(XojoScriptSafety, HostExceptionsLeaveRunUnchanged)
{
    ThrowingHost h;
    h.setSource(QStringLiteral("Print \"before\"\nPrint Input(\"boom\")\nPrint \"after\""));
    try {
        h.run();
        FAIL() << "no exception";
    } catch (const VariableNotFoundException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Variable $q not found in variable table."));
    }
    EXPECT_EQ(h.printed, QStringList{QStringLiteral("before")});
    EXPECT_TRUE(h.runtimeClass.isEmpty()) << "a host exception is not one of the script's run-time errors";
    h.setSource(QStringLiteral("Print Input(\"std\")"));
    EXPECT_THROW(h.run(), std::runtime_error);
    h.setSource(QStringLiteral(
        "Try\nPrint Input(\"boom\")\nCatch e As RuntimeException\nPrint \"swallowed\"\nEnd Try"));
    EXPECT_THROW(h.run(), VariableNotFoundException) << "a script cannot catch its host's failure";
}

TEST(XojoScriptSafety, AFinallyCannotEndACancelOrAHostFailure)
{
    // A Finally that returns or leaves its loop ended the unwinding: the run went on and finished
    // as if it had succeeded.
    const QString returning = QStringLiteral(
        "Function F() As String\nTry\nDim go As String = Input(\"%1\")\n%2\nFinally\nReturn \"swallowed\"\n"
        "End Try\nEnd Function\nPrint F()");
    const QString leaving = QStringLiteral(
        "For i As Integer = 1 To 1\nTry\nDim go As String = Input(\"%1\")\n%2\nFinally\nExit For\nEnd Try\n"
        "Next\nPrint \"swallowed\"");
    for (const QString& form : {returning, leaving}) {
        CancellingHost cancelled;
        EXPECT_TRUE(cancelled.outcome(form.arg(QStringLiteral("go"), QStringLiteral("While True\nWend")))
                        .startsWith(QStringLiteral("CancelledException: The script was cancelled")))
            << form.toStdString();
        EXPECT_TRUE(cancelled.printed.isEmpty());

        ThrowingHost failing;
        failing.setSource(form.arg(QStringLiteral("boom"), QString()));
        EXPECT_THROW(failing.run(), VariableNotFoundException) << form.toStdString();
        EXPECT_TRUE(failing.printed.isEmpty());

        ScriptHarness holding;
        EXPECT_TRUE(holding
                        .outcome(form.arg(
                            QStringLiteral("x"),
                            QStringLiteral("Dim s As String = \"x\"\nFor k As Integer = 1 To 23\n"
                                           "s = s + s\nNext\nDim keep() As String\n"
                                           "For k As Integer = 1 To 1000\nkeep.Append(s + Str(k))\nNext")))
                        .startsWith(QStringLiteral("ScriptException: The script holds more than 256 MB")))
            << form.toStdString();
        EXPECT_TRUE(holding.printed.isEmpty());
    }
}

TEST(XojoScriptSafety, ContextMembersAreReadWrittenAndCalled)
{
    ScriptHarness h;
    CounterContext context;
    context.total = 40;
    h.setContext(&context);
    EXPECT_EQ(h.outcome(QStringLiteral("total = total + 2\nIf Note(\"x\", total) Then Print Str(TOTAL)")),
              QStringLiteral("42"));
    EXPECT_EQ(context.total, 42);
    EXPECT_EQ(context.calls, QStringList{QStringLiteral("x42")});
    EXPECT_EQ(h.outcome(QStringLiteral("Dim ok As Boolean = Note(1, 2)")), QStringLiteral("error 9 at 1:26"));
    h.setContext(nullptr);
    EXPECT_EQ(h.outcome(QStringLiteral("total = 1")), QStringLiteral("error 11 at 1:1"))
        << "a program compiled against a context is not reused without it";
}

TEST(XojoScriptSafety, SourcesThatDifferOnlyInNumbersShareOneProgramAndKeepTheirValues)
{
    ScriptProgramCache::instance().clear();
    ScriptHarness h;
    EXPECT_EQ(h.outcome(QStringLiteral("Print Str(21 * 2)")), QStringLiteral("42"));
    EXPECT_EQ(h.outcome(QStringLiteral("Print Str(300 * 3)")), QStringLiteral("900"));
    EXPECT_EQ(h.outcome(QStringLiteral("Print Str(&hF * 3)")), QStringLiteral("45"));
    EXPECT_EQ(ScriptProgramCache::instance().size(), 1);
    EXPECT_EQ(h.outcome(QStringLiteral("Print Str(2.5 * 3)")), QStringLiteral("7.5"))
        << "a Double literal compiles anew";
    EXPECT_EQ(h.outcome(QStringLiteral("Print Str(18446744073709551615 * 1)")),
              QStringLiteral("18446744073709551615"));
    EXPECT_EQ(ScriptProgramCache::instance().size(), 3);
    // A failure is kept by its exact text, so its columns are its own.
    EXPECT_EQ(h.outcome(QStringLiteral("Print Str(1 * )")), QStringLiteral("error 1 at 1:15"));
    EXPECT_EQ(h.outcome(QStringLiteral("Print Str(1000 * )")), QStringLiteral("error 1 at 1:18"));
}

TEST(XojoScriptSafety, RunsOnManyThreadsAtOnce)
{
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            ScriptHarness h;
            for (int k = 0; k < 300; ++k) {
                const int n = t * 1000 + k;
                const QString source =
                    QStringLiteral(
                        "Dim s As String\nFor i As Integer = 1 To 3\ns = s + Str(%1)\nNext\nPrint s")
                        .arg(n);
                if (h.outcome(source) != QString::number(n).repeated(3))
                    ++wrong;
            }
        });
    }
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(XojoScriptSafety, AHandlerMayRunAnotherScript)
{
    class Nested : public ScriptHarness
    {
    protected:
        QString Event_Input(const QString& prompt) override
        {
            ScriptHarness inner;
            return inner.outcome(QStringLiteral("Print Str(%1 * 2)").arg(prompt));
        }
    } h;
    EXPECT_EQ(h.outcome(QStringLiteral("Print Input(\"21\") + \"/\" + Str(7 + 1)")), QStringLiteral("42/8"));
}

TEST(XojoScriptSafety, HugeExpressionsAreCompileErrorsNotCrashes)
{
    ScriptHarness h;
    QString chain = QStringLiteral("Dim x As Integer = 1");
    for (int k = 0; k < 100000; ++k)
        chain += QStringLiteral(" + 1");
    EXPECT_EQ(h.outcome(chain).left(8), QStringLiteral("error 5 "));
    QString nested = QStringLiteral("Dim x As Integer = ") + QString(5000, QLatin1Char('(')) +
                     QStringLiteral("1") + QString(5000, QLatin1Char(')'));
    EXPECT_EQ(h.outcome(nested).left(8), QStringLiteral("error 5 "));
    QString blocks;
    for (int k = 0; k < 5000; ++k)
        blocks += QStringLiteral("If True Then\n");
    EXPECT_EQ(h.outcome(blocks).left(8), QStringLiteral("error 5 "));
    EXPECT_EQ(h.outcome(QStringLiteral("Print \"x\"\n").repeated(500000)), QStringLiteral("error 5 at 1:1"))
        << "a source beyond the size limit is refused whole";
    QString fine = QStringLiteral("Dim x As Integer = 1");
    for (int k = 0; k < 400; ++k)
        fine += QStringLiteral(" + 1");
    EXPECT_EQ(h.outcome(fine + QStringLiteral("\nPrint Str(x)")), QStringLiteral("401"));
}

TEST(XojoScriptSafety, DeepRecursionFailsCleanlyOnASmallWorkerStack)
{
    // Worker threads may have less stack than the main thread; the call limit must hold there too.
    class Worker : public QThread
    {
    public:
        QString outcome;
        // QThread::wait's lock is inside Qt, out of a thread sanitizer's sight; this tells it.
        std::atomic<bool> done{false};
        void run() override
        {
            ScriptHarness h;
            outcome = h.outcome(QStringLiteral(
                "Function F(n As Integer) As Integer\nIf n > 0 Then\nFor i As Integer = 1 To 1\nSelect Case "
                "n\n"
                "Case Is > 0\nReturn F(n + 1) + 1\nEnd Select\nNext\nEnd If\nEnd Function\nPrint Str(F(1))"));
            done.store(true, std::memory_order_release);
        }
    } worker;
    worker.setStackSize(1024 * 1024);
    worker.start();
    worker.wait();
    ASSERT_TRUE(worker.done.load(std::memory_order_acquire));
    EXPECT_TRUE(worker.outcome.startsWith(QStringLiteral("StackOverflowException: Stack overflow")))
        << qPrintable(worker.outcome);
}

TEST(XojoScriptSafety, CompileChecksWithoutRunning)
{
    ScriptHarness h;
    h.setSource(QStringLiteral("Print \"ran\""));
    EXPECT_TRUE(h.compile());
    EXPECT_TRUE(h.printed.isEmpty());
    h.setSource(QStringLiteral("Print \"ran\"\nPrint nope"));
    EXPECT_FALSE(h.compile());
    ASSERT_EQ(h.compileErrors.size(), 1);
    EXPECT_EQ(h.compileErrors[0].code, 11);
    EXPECT_EQ(h.compileErrorCount(), 1);
}

TEST(XojoScriptSafety, ARunThatHoldsTooMuchMemoryStopsWithARuntimeError)
{
    // Each builds an 8M-character string and keeps copies of it (or of its pieces) until the
    // run holds more than 256 MB; without the bound they would reach gigabytes.
    const QString big =
        QStringLiteral("Dim s As String = \"x\"\nFor i As Integer = 1 To 23\ns = s + s\nNext\n");
    struct Case
    {
        const char* what;
        QString source;
    };
    const Case cases[] = {
        {"appended copies", big + QStringLiteral("Dim keep() As String\nFor i As Integer = 1 To 1000\n"
                                                 "keep.Append(s + Str(i))\nNext\nPrint \"kept\"")},
        {"element copies", big + QStringLiteral("Dim keep(1000) As String\nFor i As Integer = 0 To 1000\n"
                                                "keep(i) = s + Str(i)\nNext\nPrint \"kept\"")},
        {"variables of recursive calls",
         QStringLiteral(
             "Function Deeper(t As String, n As Integer) As Integer\nIf n = 0 Then\nReturn 0\nEnd If\n"
             "Return Deeper(t + \"y\", n - 1)\nEnd Function\n") +
             big + QStringLiteral("Print Str(Deeper(s, 500))")},
        {"arrays from Split",
         QStringLiteral(
             "Dim s As String = \"abcdefghijklmn,\"\nFor i As Integer = 1 To 19\ns = s + s\nNext\n"
             "Dim a1() As String = Split(s, \",\")\nDim a2() As String = Split(s, \",\")\n"
             "Dim a3() As String = Split(s, \",\")\nDim a4() As String = Split(s, \",\")\n"
             "Dim a5() As String = Split(s, \",\")\nDim a6() As String = Split(s, \",\")\n"
             "Dim a7() As String = Split(s, \",\")\nDim a8() As String = Split(s, \",\")\nPrint \"kept\"")},
        {"caught by the script",
         big + QStringLiteral("Dim keep() As String\nTry\nFor i As Integer = 1 To 1000\n"
                              "keep.Append(s + Str(i))\nNext\nCatch e As RuntimeException\n"
                              "Print \"caught\"\nEnd Try\nPrint \"kept\"")},
    };
    for (const Case& c : cases) {
        ScriptHarness h;
        const QString outcome = h.outcome(c.source);
        EXPECT_TRUE(outcome.startsWith(
            QStringLiteral("ScriptException: The script holds more than 256 MB of memory")))
            << c.what << ": " << outcome.left(200).toStdString();
        EXPECT_FALSE(h.printed.contains(QStringLiteral("kept"))) << c.what;
        EXPECT_FALSE(h.printed.contains(QStringLiteral("caught"))) << c.what << ": no Catch takes it";
    }
}

TEST(XojoScriptSafety, TextsAnExpressionHoldsWhileItGoesOnCountAgainstTheBound)
{
    // Each level of the expression makes a 4M-character text and keeps it while the rest of the
    // expression, a call or a deeper part, makes the next one: 60 levels hold about 500 MB, and
    // a thousand calls would hold gigabytes, though no variable holds more than one text.
    const QString big =
        QStringLiteral("Dim s As String = \"x\"\nFor i As Integer = 1 To 22\ns = s + s\nNext\n");
    const QString deeper =
        QStringLiteral("Function Deeper(t As String, n As Integer) As String\nIf n = 0 Then\n"
                       "Return \"\"\nEnd If\nReturn %1\nEnd Function\n");
    QString nested = QStringLiteral("\"\"");
    for (int k = 0; k < 40; ++k)
        nested = QStringLiteral("(s + \"%1\") + (%2)").arg(k).arg(nested);
    struct Case
    {
        const char* what;
        QString source;
    };
    const Case cases[] = {
        {"an operator's left side", deeper.arg(QStringLiteral("(t + \"y\") + Deeper(t, n - 1)")) + big +
                                        QStringLiteral("Print Str(Len(Deeper(s, 60)))")},
        {"a built-in's arguments", deeper.arg(QStringLiteral("Replace(t + \"y\", \"q\", Deeper(t, n - 1))")) +
                                       big + QStringLiteral("Print Str(Len(Deeper(s, 60)))")},
        {"a method's arguments",
         QStringLiteral(
             "Function Both(a As String, b As String) As String\nReturn Left(a, 1) + b\nEnd Function\n") +
             deeper.arg(QStringLiteral("Both(t + \"y\", Deeper(t, n - 1))")) + big +
             QStringLiteral("Print Str(Len(Deeper(s, 60)))")},
        {"an array's items", deeper.arg(QStringLiteral("Join(Array(t + \"y\", Deeper(t, n - 1)), \"\")")) +
                                 big + QStringLiteral("Print Str(Len(Deeper(s, 60)))")},
        {"nested parentheses", big + QStringLiteral("Print Str(Len(") + nested + QStringLiteral("))")},
    };
    for (const Case& c : cases) {
        ScriptHarness h;
        const QString outcome = h.outcome(c.source);
        EXPECT_TRUE(outcome.startsWith(
            QStringLiteral("ScriptException: The script holds more than 256 MB of memory")))
            << c.what << ": " << outcome.left(200).toStdString();
    }
}

TEST(XojoScriptSafety, AnArrayMadeForAForEachCountsAgainstTheBound)
{
    // Each call walks an array of 262 145 elements that only its loop holds: 30 calls held
    // about 700 MB.
    ScriptHarness h;
    const QString outcome = h.outcome(QStringLiteral(
        "Function Deeper(t As String, n As Integer) As Integer\nIf n = 0 Then\nReturn 0\nEnd If\n"
        "For Each x As String In Split(t, \",\")\nReturn Deeper(t, n - 1) + 1\nNext\nEnd Function\n"
        "Dim s As String = \"ab,\"\nFor i As Integer = 1 To 18\ns = s + s\nNext\nPrint Str(Deeper(s, 30))"));
    EXPECT_TRUE(
        outcome.startsWith(QStringLiteral("ScriptException: The script holds more than 256 MB of memory")))
        << outcome.left(200).toStdString();
}

TEST(XojoScriptSafety, ALongTextToFindThatNearlyMatchesEverywhereIsFound)
{
    // A 2M-character text to find, "B" and then A's, in 4M a's: compared place by place it
    // nearly matches at every place, and a search took days, out of reach of a Cancel.
    ScriptHarness h;
    EXPECT_EQ(h.outcome(QStringLiteral(
                            "Dim s As String = \"a\"\nFor i As Integer = 1 To 22\ns = s + s\nNext\n"
                            "Dim n As String = \"B\" + UpperCase(Left(s, 2097152))\n"
                            "Print Str(InStr(s, n))\nPrint Str(InStr(s + LowerCase(n), n))\n"
                            "Print Str(Contains(s, n))\nPrint Str(CountFields(s + n + s + n, n))\n"
                            "Print Str(Len(ReplaceAll(s + n + \"x\", n, \"-\")))\n"
                            "Print NthField(s + n + \"z\", n, 2)\nPrint Str(Ubound(Split(s + n + s, n)))"))
                  .toStdString(),
              "0|4194305|False|3|4194306|z|1");
}

TEST(XojoScriptSafety, MemoryThatARunLetsGoDoesNotCountAgainstItsBound)
{
    // Gigabytes pass through the variables over the run, but never more than two strings at once.
    ScriptHarness h;
    EXPECT_EQ(
        h.outcome(QStringLiteral("Dim s As String = \"x\"\nFor i As Integer = 1 To 23\ns = s + s\nNext\n"
                                 "Dim t As String\nDim keep(3) As String\nFor i As Integer = 1 To 100\n"
                                 "t = s + Str(i)\nkeep(i Mod 4) = Left(t, 3)\nNext\nPrint Str(Len(t))"))
            .toStdString(),
        "8388611");
}

TEST(XojoScriptSafety, OneTextKeptInManyPlacesIsMeasuredByItsOwnSize)
{
    // A million elements share one 8M-character text: each store counted the whole text as new,
    // and the run walked its million elements after every second store, for hours.
    ScriptHarness h;
    EXPECT_EQ(
        h.outcome(QStringLiteral("Dim s As String = \"a\"\nFor i As Integer = 1 To 23\ns = s + s\nNext\n"
                                 "Dim a(1048575) As String\nFor k As Integer = 0 To 1048575\na(k) = s\nNext\n"
                                 "Dim b() As String\nFor k As Integer = 0 To 1048574\nb.Append(a(k))\nNext\n"
                                 "Print Str(Len(a(1048575)) + Len(b(1048574)))"))
            .toStdString(),
        "16777216");
}

TEST(XojoScriptSafety, ACaseChangeThatOutgrowsTheStringLimitIsAScriptError)
{
    // 2^23 characters of a letter whose other case takes two: one more takes the result past the
    // 16M-character limit. Mapped whole, such a text also took Qt most of an hour.
    const QString source =
        QStringLiteral("Dim s As String = \"%1\"\nFor i As Integer = 1 To 23\ns = s + s\nNext\n"
                       "Dim t As String = %2\nPrint Str(Len(t)) + \" \" + Right(t, 2)");
    struct Case
    {
        const char* letter;
        const char* change;
        const char* expected;
    } cases[] = {
        {"\u00DF", "Uppercase(s)", "16777216 SS"},
        {"\u00DF", "Uppercase(s + \"\u00DF\")",
         "OutOfBoundsException: A string may hold at most 16777216 characters, not 16777218 (script line 5)"},
        {"\u00DF", "(s + \"a\").Uppercase",
         "OutOfBoundsException: A string may hold at most 16777216 characters, not 16777217 (script line 5)"},
        {"\u0130", "Lowercase(s)", "16777216 i\u0307"},
        {"\u0130", "Lowercase(s + \"\u0130\")",
         "OutOfBoundsException: A string may hold at most 16777216 characters, not 16777218 (script line 5)"},
    };
    for (const Case& c : cases) {
        ScriptHarness h;
        EXPECT_EQ(
            h.outcome(source.arg(QString::fromUtf8(c.letter), QString::fromUtf8(c.change))).toStdString(),
            c.expected)
            << c.change;
    }
}

TEST(XojoScriptSafety, FormatOfAHugePatternGivesItsTextOrAScriptError)
{
    // Patterns of millions of digit places, grouped or zero-padded: the text is built in one pass
    // (a comma inserted at a time took hours), and a result beyond the string limit is an error.
    const QString zeros =
        QStringLiteral("Dim z As String = \"0\"\nFor i As Integer = 1 To %1\nz = z + z\nNext\n");
    struct Case
    {
        int doublings;
        const char* format;
        const char* expected;
    } cases[] = {
        {22, "Format(1234567, \"#,\" + z)", "5592405 0,000"},
        {22, "Format(-1234567, \"#,\" + z)", "5592406 -0,00"},
        {23, "Format(5, z)", "8388608 00000"},
        {24, "Format(1, \"#,\" + Left(z, 16000000))",
         "OutOfBoundsException: A string may hold at most 16777216 characters, not 21333333"},
    };
    for (const Case& c : cases) {
        ScriptHarness h;
        const QString source = zeros.arg(c.doublings) + QStringLiteral("Dim t As String = ") +
                               QLatin1String(c.format) +
                               QStringLiteral("\nPrint Str(Len(t)) + \" \" + Left(t, 5)");
        EXPECT_TRUE(h.outcome(source).startsWith(QLatin1String(c.expected)))
            << c.format << ": " << h.outcome(source).left(120).toStdString();
    }
}
