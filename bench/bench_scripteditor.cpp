// The script editor on a 10 000-line script: opening the dialog (set-up, text, first paint) and
// typing (each keystroke with its styling, folding, indentation, completion and repaint), each
// next to the same work done by a bare Scintilla editor without our lexer or handlers.
// Usage: bench_scripteditor [LINES]   (runs offscreen unless QT_QPA_PLATFORM says otherwise)
#include "BenchSupport.h"
#include "model/OperationDescriptor.h"
#include "scripteditor/ScintillaControlMBS.h"
#include "scripteditor/XojoScriptOperationInputWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Whole blocks of ten lines are added until the count is reached, so the result is rounded up:
// 10000 gives 1000 blocks, 15 gives two blocks and 20 lines. Both %1 marks of a block take the
// same number, which keeps the function names distinct.
QString makeScript(int lines)
{
    const QString block = QStringLiteral("' Block %1: sums the fields of the span\n"
                                         "Function Sum%1(line As String) As Double\n"
                                         "  Dim total As Double = 0\n"
                                         "  For i As Integer = 1 To CountFields(line, \",\")\n"
                                         "    If Val(NthField(line, \",\", i)) > 0 Then\n"
                                         "      total = total + Val(NthField(line, \",\", i))\n"
                                         "    End If\n"
                                         "  Next\n"
                                         "  Return total * &h10 + 1.5e2 ' \"scaled\"\n"
                                         "End Function\n");
    QString script;
    // Each pass counts the line breaks of the whole script again, so building costs more than
    // linear time; no timer is running here.
    for (int k = 0; script.count(QLatin1Char('\n')) < lines; ++k)
        script += block.arg(k);
    return script;
}

// All three are milliseconds, as msSince gives them.
struct Figures
{
    double median = 0;
    double p99 = 0;
    double max = 0;
};

// Takes its own copy of the samples, so the sort leaves the caller's order alone. The list must
// not be empty: the indexing and back() need at least one element.
Figures figuresOf(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    Figures f;
    f.median = samples[samples.size() / 2];
    // The index is rounded down: 300 samples give index 297, while 60 give 59 and 7 give 6, the
    // last one, so for runs that short p99 equals the maximum.
    f.p99 = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
    f.max = samples.back();
    return f;
}

// The keys of the typing run: a statement, a line break (indentation), a completion list
// (started by "wh", closed by Escape) and a block opener that changes the folding below.
const QString kTyped = QStringLiteral("  x = x + 1\nIf x Then\n  wh");

// Types kTyped over and over at the caret, which the caller has placed, and returns one time per
// key. The text holds 26 keys, so 300 keystrokes are 11 full passes and 14 keys more, and the
// document grows as the run goes on.
std::vector<double> typeInto(QsciScintilla* editor, int keystrokes)
{
    std::vector<double> samples;
    samples.reserve(size_t(keystrokes));
    for (int k = 0; k < keystrokes; ++k) {
        const QChar ch = kTyped.at(k % kTyped.size());
        QElapsedTimer timer;
        timer.start();
        if (ch == QLatin1Char('\n'))
            QTest::keyClick(editor, Qt::Key_Return);
        else
            QTest::keyClicks(editor, QString(ch));
        // A list left open would receive the following keys itself, and a Return would pick an
        // entry instead of breaking the line. Closing it counts towards the keystroke that opened
        // it.
        if (editor->isListActive())
            QTest::keyClick(editor, Qt::Key_Escape);
        // repaint() paints before it returns, whereas update() would only queue the work and leave
        // it out of this sample.
        editor->viewport()->repaint();
        samples.push_back(msSince(timer));
        // The sample is already stored, so the cost of printing the trace stays out of its own
        // figure.
        if (qEnvironmentVariableIsSet("BENCH_TRACE"))
            std::fprintf(stderr, "%c %.2f\n", ch == QLatin1Char('\n') ? 'N' : char(ch.unicode()),
                         samples.back());
    }
    return samples;
}

// Waiting runs the event loop, so the window's first events are handled before a caller starts
// timing. A timeout is only reported and the run goes on.
void showExposed(QWidget* window)
{
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        std::fprintf(stderr, "the window was never exposed; the figures do not include painting\n");
}

void moveToMiddle(QsciScintilla* editor)
{
    const int middle = editor->lines() / 2;
    editor->setCursorPosition(middle, 0);
    editor->ensureLineVisible(middle);
    editor->viewport()->repaint();
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform warns on every raise of the completion list.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        // The filter goes by severity, so every Qt warning is dropped, not just that one.
        if (type != QtWarningMsg)
            std::fprintf(stderr, "%s\n", qPrintable(message));
    });
    // The platform is chosen while QApplication is constructed, so the variable has to be set
    // before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // An argument that is not a number reads as 0 and is raised to 10, one block.
    const int lines = argc > 1 ? std::max(10, atoi(argv[1])) : 10000;
    const QString script = makeScript(lines);
    constexpr int kOpenRuns = 7;
    constexpr int kKeystrokes = 300;

    std::vector<double> openSamples;
    long styledAtOpen = 0;
    std::vector<double> bareOpenSamples;
    for (int run = 0; run < kOpenRuns; ++run) {
        auto record = std::make_shared<OperationDescriptor>();
        record->amount = QStringLiteral("sums");
        record->inputBase = script;
        QElapsedTimer timer;
        timer.start();
        auto dialog = std::make_unique<XojoScriptOperationInputWindow>(record);
        dialog->show();
        // The first paint of the whole window, lines in view styled and folded.
        dialog->grab();
        openSamples.push_back(msSince(timer));
        // Asked after the sample is taken. This is a byte position, and the last run's value is
        // the one printed; set against the script's size it shows how far the first paint had to
        // style.
        styledAtOpen = dialog->ScintillaControl()->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);
        dialog->close();

        timer.restart();
        auto bare = std::make_unique<QsciScintilla>();
        bare->resize(811, 585);
        // Set before the text, because setText encodes according to this mode.
        bare->setUtf8(true);
        bare->setText(script);
        bare->show();
        bare->grab();
        bareOpenSamples.push_back(msSince(timer));
    }

    auto record = std::make_shared<OperationDescriptor>();
    record->inputBase = script;
    // Declared after app, so this dialog and the later windows are destroyed before it, as widgets
    // must be.
    XojoScriptOperationInputWindow dialog(record);
    showExposed(&dialog);
    ScintillaControlMBS* editor = dialog.ScintillaControl();
    moveToMiddle(editor);
    const Figures typing = figuresOf(typeInto(editor, kKeystrokes));
    const long styledAfterTyping = editor->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED);

    QsciScintilla bare;
    bare.resize(811, 585);
    bare.setUtf8(true);
    bare.setText(script);
    showExposed(&bare);
    moveToMiddle(&bare);
    const Figures bareTyping = figuresOf(typeInto(&bare, kKeystrokes));

    // One line of 100 000 characters, typed at its end.
    auto longRecord = std::make_shared<OperationDescriptor>();
    // 5 characters and 11112 times 9 make 100013; the string literal is never closed.
    QString longLine = QStringLiteral("s = \"");
    for (int k = 0; k < 11112; ++k)
        longLine += QStringLiteral("abc, def ");
    longRecord->inputBase = longLine + QStringLiteral("\n") + script.left(2000);
    XojoScriptOperationInputWindow longDialog(longRecord);
    showExposed(&longDialog);
    longDialog.ScintillaControl()->setPosition(longDialog.ScintillaControl()->LineEndPosition(0));
    longDialog.ScintillaControl()->viewport()->repaint();
    const Figures longTyping = figuresOf(typeInto(longDialog.ScintillaControl(), 60));
    QsciScintilla bareLong;
    bareLong.resize(811, 585);
    bareLong.setUtf8(true);
    bareLong.setText(longRecord->inputBase);
    showExposed(&bareLong);
    // The column counts characters, and the line is plain ASCII, so this is the same spot as the
    // byte position used for the dialog.
    bareLong.setCursorPosition(0, int(longLine.size()));
    bareLong.viewport()->repaint();
    const Figures bareLongTyping = figuresOf(typeInto(&bareLong, 60));

    const Figures open = figuresOf(openSamples);
    const Figures bareOpen = figuresOf(bareOpenSamples);
    std::printf("script: %d lines, %lld bytes\n", int(script.count(QLatin1Char('\n'))),
                qint64(script.toUtf8().size()));
    std::printf("bytes styled by the first paint: %ld; styled to byte %ld after typing at line %d\n",
                styledAtOpen, styledAfterTyping, lines / 2);
    // No p99 here, since with seven runs it would repeat the maximum.
    std::printf("open script editor         median %7.2f ms  max %7.2f ms   (target <= 150 ms)\n",
                open.median, open.max);
    std::printf("  reference: bare editor   median %7.2f ms  max %7.2f ms\n", bareOpen.median, bareOpen.max);
    std::printf("keystroke, line %-6d     median %7.2f ms  p99 %7.2f ms  max %7.2f ms   (target <= 16 ms)\n",
                lines / 2, typing.median, typing.p99, typing.max);
    std::printf("  reference: bare editor   median %7.2f ms  p99 %7.2f ms  max %7.2f ms\n", bareTyping.median,
                bareTyping.p99, bareTyping.max);
    std::printf("keystroke, 100 000-char line median %5.2f ms  p99 %7.2f ms  max %7.2f ms\n",
                longTyping.median, longTyping.p99, longTyping.max);
    std::printf("  reference: bare editor   median %7.2f ms  p99 %7.2f ms  max %7.2f ms\n",
                bareLongTyping.median, bareLongTyping.p99, bareLongTyping.max);
    // The targets are printed for the reader and not enforced: a slow run also exits with 0.
    return 0;
}
