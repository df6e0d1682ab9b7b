// Times the script engine the way the script and math actions use it: a fresh host per run,
// one source run on many hits, and a math equation whose value changes on every hit.

#include "vars/MathScriptContext.h"
#include "vars/VariableTable.h"
#include "vars/XojoActionScriptBase.h"

#include <QCoreApplication>
#include <chrono>
#include <cstdio>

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
    return 0;
}
