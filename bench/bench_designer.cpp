// The regex designer on a 200-character pattern over a 10 000-character example: one evaluation
// (compile, match under the designer's limit, segments), the layout of the match into wrapped
// lines, and the whole edit as the window runs it (evaluation, layout, pattern colouring, paint),
// each next to a bare PCRE2 compile and match of the same pattern on the same text; then the
// layout and the whole edit of a match of a megabyte, one group holding every line.
// Usage: bench_designer [RUNS]   (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "designer/ExampleTextArea.h"
#include "designer/MatchLayout.h"
#include "designer/RegexDesignerWindow.h"
#include "designer/RegexEvaluation.h"
#include "designer/RegexResultTextAreaCanvas.h"
#include "designer/TextMeasurer.h"
#include "platform/Pcre2Regex.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

QString makePattern()
{
    QString pattern =
        QStringLiteral("^(?<date>\\d{4}-\\d\\d-\\d\\d) (?<time>\\d\\d:\\d\\d:\\d\\d(?:\\.\\d+)?) "
                       "(?<level>TRACE|DEBUG|INFO|WARN|ERROR) \\[(?<thread>[^\\]]+)\\] "
                       "(?<module>[\\w.]+): (?<msg>[^,]*), (?<rest>.*)$");
    // Padded to 200 characters with a comment group, which PCRE2 skips.
    pattern.insert(pattern.size() - 1, QStringLiteral("(?#") +
                                           QString(200 - pattern.size() - 4, QLatin1Char('-')) +
                                           QLatin1Char(')'));
    return pattern;
}

QString makeExample()
{
    QString example = QStringLiteral("2024-05-17 12:00:01.250 ERROR [worker-3] store.disk: disk full, ");
    for (int i = 0; example.size() < 10000; ++i)
        example += QStringLiteral("request %1 took %2 ms on /var/lib/data/part%3; ")
                       .arg(i)
                       .arg(i * 7 % 900)
                       .arg(i % 16);
    example.truncate(10000);
    return example;
}

double median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double timeIt(int runs, const std::function<void()>& body)
{
    std::vector<double> samples;
    samples.reserve(size_t(runs));
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        body();
        samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    return median(samples);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    const QString pattern = makePattern();
    const QString example = makeExample();
    std::printf("pattern %lld characters, example %lld characters, %d runs, medians\n",
                static_cast<long long>(pattern.size()), static_cast<long long>(example.size()), runs);

    const double bare = timeIt(runs, [&] {
        Pcre2Matcher matcher(Pcre2Regex::compile(pattern));
        if (!matcher.match(example))
            std::abort();
    });

    RegexEvaluation::Options options;
    options.groupColors = RegexResultTextAreaCanvas::kGroupColors;
    RegexEvaluation::Result result;
    const double evaluation =
        timeIt(runs, [&] { result = RegexEvaluation::evaluate(pattern, example, options); });
    if (result.marks.isEmpty())
        std::abort();

    // A fresh measurer each time, as each layout of the canvas takes one.
    MatchLayout layout;
    const double layoutTime =
        timeIt(runs, [&] { layout.build(result.marks, 540.0, 10.0, FontTextMeasurer(QFont())); });

    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    designer->exampleTextArea()->setPlainText(example);
    RegexResultTextAreaCanvas* canvas = designer->RegexResultTextAreaCanvas1();
    const double edit = timeIt(runs, [&] {
        QString errorText;
        canvas->regexTextChanged(pattern, example, errorText);
        canvas->repaint();
    });

    // A pattern that backtracks without end stops at the designer's match limit.
    const QString runawayText = QString(40, QLatin1Char('a')) + QLatin1Char('b');
    RegexEvaluation::Result runaway;
    const double runawayTime = timeIt(std::max(1, runs / 20), [&] {
        runaway = RegexEvaluation::evaluate(QStringLiteral("(a+)+$"), runawayText, options);
    });

    QString megabyte;
    while (megabyte.size() < (1 << 20))
        megabyte += example.left(200) + QLatin1Char('\n');
    megabyte.truncate(1 << 20);
    const QString whole = QStringLiteral("(?s)(.*)");
    const RegexEvaluation::Result big = RegexEvaluation::evaluate(whole, megabyte, options);
    MatchLayout bigLayout;
    const int bigRuns = std::max(1, runs / 20);
    const double bigLayoutTime =
        timeIt(bigRuns, [&] { bigLayout.build(big.marks, 540.0, 10.0, FontTextMeasurer(QFont())); });
    designer->exampleTextArea()->setPlainText(megabyte);
    const double bigEdit = timeIt(bigRuns, [&] {
        QString errorText;
        canvas->regexTextChanged(whole, megabyte, errorText);
        canvas->repaint();
    });

    std::printf("bare PCRE2 compile + match (reference)   %8.3f ms\n", bare);
    std::printf("evaluation: compile, match, %lld segments %8.3f ms\n",
                static_cast<long long>(result.marks.size()), evaluation);
    std::printf("layout of the match into %lld lines       %8.3f ms\n",
                static_cast<long long>(layout.lines().size()), layoutTime);
    std::printf("whole edit: evaluation, layout, colouring, paint %8.3f ms (target 16 ms)\n", edit);
    std::printf("layout of a 1 MB match into %lld lines %8.3f ms\n",
                static_cast<long long>(bigLayout.lines().size()), bigLayoutTime);
    std::printf("whole edit with a 1 MB match             %8.3f ms\n", bigEdit);
    std::printf("(a+)+$ over 40 a and a b: \"%s\" after %8.3f ms\n", qPrintable(runaway.errorText),
                runawayTime);
    return 0;
}
