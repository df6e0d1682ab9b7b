// Times the script engine the way the script and math actions use it: a fresh host per run,
// one source run on many hits, a math equation whose value changes on every hit, and how soon a
// Cancel stops an endless run.

#include "vars/MathScriptContext.h"
#include "vars/VariableTable.h"
#include "vars/XojoActionScriptBase.h"

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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
    return 0;
}
