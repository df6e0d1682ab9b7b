// Times the script engine the way the script and math actions use it: a fresh host per run,
// one source run on many hits, a math equation whose value changes on every hit, and how soon a
// Cancel stops an endless run, a built-in over a text of millions of characters and a run of
// straight-line statements.

#include "vars/MathScriptContext.h"
#include "vars/VariableTable.h"
#include "vars/XojoActionScriptBase.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <thread>

namespace {
const QString kScript = QStringLiteral("Dim s As String = Input(\"CurExpStr\")\n"
                                       "Dim n As Integer = CountFields(s, \",\")\n"
                                       "Dim out As String\n"
                                       "For i As Integer = 1 To n\n"
                                       "  Dim f As String = Trim(NthField(s, \",\", i))\n"
                                       "  If Len(f) > 3 Then\n"
                                       "    out = out + Uppercase(Left(f, 3)) + \";\"\n"
                                       "  Else\n"
                                       "    out = out + f + \";\"\n"
                                       "  End If\n"
                                       "Next\n"
                                       "Print out\n");

double seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// A script whose Input answers with prepared texts ("s" and "t"), and marks the moment it is asked
// for "go": the statement after that is the one timed.
class TextHost : public XojoScript
{
public:
    QString s;
    QString t;
    std::atomic<bool> going{false};
    std::chrono::steady_clock::time_point goAt;
    QStringList printed;

protected:
    QString Event_Input(const QString& prompt) override
    {
        if (prompt == QStringLiteral("go")) {
            goAt = std::chrono::steady_clock::now();
            going = true;
            return {};
        }
        return prompt == QStringLiteral("t") ? t : s;
    }
    void Event_Print(const QString& text) override { printed.append(text); }
};

struct CancelTiming
{
    double runSeconds = 0;    // from "go" to the end of the run, not cancelled
    double stopSeconds = 0;   // from the Cancel to the end of the run
    bool printedLast = false; // the cancelled run still printed its last line
};

// Runs source to its end three times (the fastest counts), then again with the Cancel set from
// another thread cancelAfter seconds past "go" (a third of the fastest run when negative).
CancelTiming timeCancel(const QString& source, const QString& s, const QString& t, double cancelAfter)
{
    CancelTiming timing;
    for (int round = 0; round < 3; ++round) {
        TextHost whole;
        whole.s = s;
        whole.t = t;
        whole.setSource(source);
        whole.run();
        const double run = seconds(std::chrono::steady_clock::now() - whole.goAt);
        timing.runSeconds = round == 0 ? run : std::min(timing.runSeconds, run);
    }
    TextHost host;
    host.s = s;
    host.t = t;
    host.setSource(source);
    std::atomic<bool> cancel{false};
    host.setCancelFlag(&cancel);
    const double wait = cancelAfter >= 0 ? cancelAfter : timing.runSeconds / 3;
    std::chrono::steady_clock::time_point cancelledAt;
    std::thread canceller([&] {
        while (!host.going)
            std::this_thread::yield();
        std::this_thread::sleep_until(host.goAt + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                      std::chrono::duration<double>(wait)));
        cancelledAt = std::chrono::steady_clock::now();
        cancel = true;
    });
    host.run();
    const auto stoppedAt = std::chrono::steady_clock::now();
    canceller.join();
    timing.stopSeconds = seconds(stoppedAt - cancelledAt);
    timing.printedLast = host.printed.contains(QStringLiteral("last"));
    return timing;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int scriptRuns = 100000;
    const int mathRuns = 1000000;
    VariableTable vars;

    QString last;
    auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < scriptRuns; ++k) {
        XojoActionScriptBase host;
        host.curExpStr = QStringLiteral("alpha, be, gamma, delta%1").arg(k % 10);
        host.orgExpStr = host.curExpStr;
        host.orgMatch = QStringLiteral("To be implemented");
        host.varTable = &vars;
        host.setSource(kScript);
        host.run();
        last = host.newExpStr;
    }
    const double scriptSeconds = seconds(std::chrono::steady_clock::now() - start);
    std::printf("script action (12-line script, fresh host per run): %d runs in %.3f s = %.0f runs/s [%s]\n",
                scriptRuns, scriptSeconds, scriptRuns / scriptSeconds, qPrintable(last));

    quint64 check = 0;
    start = std::chrono::steady_clock::now();
    const QString equation = QStringLiteral("$x*2+1");
    for (int k = 0; k < mathRuns; ++k) {
        QString source = QStringLiteral("mathScriptRes = ") + equation;
        source.replace(QStringLiteral("$x"), QString::number(k), Qt::CaseInsensitive);
        XojoScript script;
        MathScriptContext context;
        script.setSource(source);
        script.setContext(&context);
        script.run();
        check += context.mathScriptRes;
    }
    const double mathSeconds = seconds(std::chrono::steady_clock::now() - start);
    std::printf(
        "math equation ($x*2+1, a new value each run): %d runs in %.3f s = %.0f runs/s [checksum %llu]\n",
        mathRuns, mathSeconds, mathRuns / mathSeconds, static_cast<unsigned long long>(check));

    // The engine alone: the substituted sources are made before the clock starts.
    std::vector<QString> sources;
    sources.reserve(100000);
    for (int k = 0; k < 100000; ++k)
        sources.push_back(QStringLiteral("mathScriptRes = %1*2+1").arg(k));
    check = 0;
    start = std::chrono::steady_clock::now();
    for (int k = 0; k < mathRuns; ++k) {
        XojoScript script;
        MathScriptContext context;
        script.setSource(sources[size_t(k) % sources.size()]);
        script.setContext(&context);
        script.run();
        check += context.mathScriptRes;
    }
    const double engineSeconds = seconds(std::chrono::steady_clock::now() - start);
    std::printf("math equation, engine only (100000 distinct sources made beforehand): %d runs in %.3f s = "
                "%.0f runs/s "
                "[checksum %llu]\n",
                mathRuns, engineSeconds, mathRuns / engineSeconds, static_cast<unsigned long long>(check));

    check = 0;
    start = std::chrono::steady_clock::now();
    for (int k = 0; k < mathRuns; ++k) {
        XojoScript script;
        MathScriptContext context;
        script.setSource(QStringLiteral("mathScriptResDouble = 2.5*2+Sqrt(16)"));
        script.setContext(&context);
        script.run();
        check += quint64(context.mathScriptResDouble);
    }
    const double sameSeconds = seconds(std::chrono::steady_clock::now() - start);
    std::printf("math equation (one source every run): %d runs in %.3f s = %.0f runs/s [checksum %llu]\n",
                mathRuns, sameSeconds, mathRuns / sameSeconds, static_cast<unsigned long long>(check));

    // How soon a Cancel stops an endless run: the flag is set from another thread while the loop
    // runs, and the time to the end of run() is taken. The reference is a million passes of a
    // plain counting loop in the same process.
    {
        XojoScript counting;
        counting.setSource(
            QStringLiteral("Dim n As Integer\nFor i As Integer = 1 To 1000000\nn = n + i\nNext"));
        start = std::chrono::steady_clock::now();
        counting.run();
        const double loopSeconds = seconds(std::chrono::steady_clock::now() - start);
        const char* loops[] = {
            "While True\nWend", "Do\nLoop", "Dim i As Integer\nFor i = 1 To 2\ni = 1\nNext",
            "Sub R()\nWhile True\nWend\nEnd Sub\nR",
            "Dim a() As Integer\nFor k As Integer = 1 To 200000\na.Append(200000 - k)\nNext\n"
            "While True\na.Sort\nWend"};
        const char* names[] = {"While", "Do", "For", "Sub", "Sort"};
        double worst = 0;
        std::printf("cancel to stop (5 runs each, worst):");
        for (size_t k = 0; k < std::size(loops); ++k) {
            double worstOfLoop = 0;
            for (int round = 0; round < 5; ++round) {
                XojoScript endless;
                std::atomic<bool> cancel{false};
                endless.setCancelFlag(&cancel);
                endless.setSource(QString::fromLatin1(loops[k]));
                std::chrono::steady_clock::time_point cancelledAt;
                std::thread canceller([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(30));
                    cancelledAt = std::chrono::steady_clock::now();
                    cancel = true;
                });
                endless.run();
                const auto stoppedAt = std::chrono::steady_clock::now();
                canceller.join();
                worstOfLoop = std::max(worstOfLoop, seconds(stoppedAt - cancelledAt));
            }
            worst = std::max(worst, worstOfLoop);
            std::printf(" %s %.3f ms", names[k], worstOfLoop * 1000);
        }
        std::printf("  [reference: 1 000 000 passes of a For loop %.3f ms]\n", loopSeconds * 1000);
    }

    // How soon a Cancel stops a built-in over a text of 4M characters (or a list made of one),
    // set a third of the way through the built-in's own time. "run" is the built-in's time to the
    // end of the run; a cancelled run that still printed "last" ran to its end.
    {
        const qsizetype length = 4 * 1024 * 1024;
        const QString fields = QStringLiteral("abcdefg,").repeated(length / 8);
        const QString spaces =
            QString(length, QLatin1Char(' ')) + QStringLiteral("x") + QString(8, QLatin1Char(' '));
        const QString digits = QString(length, QLatin1Char('7'));
        const QString zeros = QString(length, QLatin1Char('0'));
        QString almost = fields;
        almost[almost.size() - 1] = QLatin1Char(';');
        const QString longFind = QStringLiteral("abcdefg,abcdefg,abcdefg,abcdefg,x");
        struct Row
        {
            const char* name;
            const char* call;
            const QString* s;
            const QString* t;
        } rows[] = {
            {"Split", "Dim r() As String = Split(s, \",\")", &fields, &fields},
            {"ReplaceAll", "Dim r As String = ReplaceAll(s, \",\", \";\")", &fields, &fields},
            {"InStr", "Dim r As Integer = InStr(s, \"x\")", &fields, &fields},
            {"InStr of 33 characters", "Dim r As Integer = InStr(s, t)", &fields, &longFind},
            {"CountFields", "Dim r As Integer = CountFields(s, \",\")", &fields, &fields},
            {"NthField", "Dim r As String = NthField(s, \",\", 500000)", &fields, &fields},
            {"Replace", "Dim r As String = Replace(s, \"x\", \"y\")", &fields, &fields},
            {"Join", "Dim r As String = Join(parts, \";\")", &fields, &fields},
            {"Uppercase", "Dim r As String = Uppercase(s)", &fields, &fields},
            {"Titlecase", "Dim r As String = Titlecase(s)", &fields, &fields},
            {"Trim", "Dim r As String = Trim(s)", &spaces, &spaces},
            {"LTrim", "Dim r As String = LTrim(s)", &spaces, &spaces},
            {"Val", "Dim r As Double = Val(s)", &digits, &digits},
            {"IsNumeric", "Dim r As Boolean = IsNumeric(s)", &fields, &fields},
            {"StrComp", "Dim r As Integer = StrComp(s, t, 1)", &fields, &almost},
            {"Mid", "Dim r As String = Mid(s, 2)", &fields, &fields},
            {"Format", "Dim r As String = Format(1, \"#,\" + s)", &zeros, &zeros},
            {"Sort of 256 texts of 16K", "r.Sort", &fields, &fields},
        };
        std::printf("cancel inside a built-in over 4M characters (cancelled a third of the way in):\n");
        double worst = 0;
        for (const Row& row : rows) {
            // The texts to sort differ only at their ends, so each comparison reads them whole.
            QString setup;
            if (std::strcmp(row.name, "Join") == 0)
                setup = QStringLiteral("Dim parts() As String = Split(s, \",\")\n");
            else if (std::strcmp(row.call, "r.Sort") == 0)
                setup = QStringLiteral("Dim r() As String\nFor k As Integer = 1 To 256\n"
                                       "r.Append(Left(s, 16384) + Str(256 - k))\nNext\n");
            const QString source =
                QStringLiteral("Dim s As String = Input(\"s\")\nDim t As String = Input(\"t\")\n") + setup +
                QStringLiteral("Dim go As String = Input(\"go\")\n") + QString::fromLatin1(row.call) +
                QStringLiteral("\nPrint \"last\"");
            const CancelTiming timing = timeCancel(source, *row.s, *row.t, -1);
            worst = std::max(worst, timing.stopSeconds);
            std::printf("  %-26s run %9.3f ms  cancel to stop %9.3f ms%s\n", row.name,
                        timing.runSeconds * 1000, timing.stopSeconds * 1000,
                        timing.printedLast ? "  (ran to its end)" : "");
        }
        std::printf("  worst cancel to stop %.3f ms\n", worst * 1000);

        // The case: straight-line statements over the text, cancelled 100 ms in.
        const QString straight = QStringLiteral(
            "Dim s As String = Input(\"s\")\nDim go As String = Input(\"go\")\n"
            "Dim a() As String = Split(s, \",\")\nDim b As String = ReplaceAll(s, \",\", \";\")\n"
            "Dim c As Integer = InStr(s, \"x\")\nDim d As Integer = CountFields(s, \",\")\n"
            "Dim e() As String = Split(b, \";\")\nDim f As String = ReplaceAll(b, \";\", \",\")\n"
            "Dim g As Integer = InStr(f, \"y\")\nDim h As Integer = CountFields(f, \",\")\nPrint \"last\"");
        const CancelTiming timing = timeCancel(straight, fields, fields, 0.1);
        std::printf(
            "straight-line script of 8 built-ins over 4M characters, cancelled 100 ms in: run %.3f ms, "
            "cancel to stop %.3f ms%s\n",
            timing.runSeconds * 1000, timing.stopSeconds * 1000,
            timing.printedLast ? ", printed its last line" : ", stopped before its last line");
    }
    return 0;
}
