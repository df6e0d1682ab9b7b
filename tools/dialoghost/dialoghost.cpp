// Shows the argument dialog of one action keyword on a filled record, so its layout can be looked
// at on a real display: skelvane_dialoghost <keyword> [--dark], or --list for the keywords.
// --dark shows it under a dark palette. The dialog's OK prints the record's text form.

#include "dialogs/ArgumentDialogTable.h"
#include "vars/MacroTable.h"
#include "vars/VariableTable.h"

#include <QApplication>
#include <QPalette>
#include <QTextStream>
#include <cstdio>

namespace {

// One row of the table below. The keyword only picks the row; main copies the other fields into
// the record fields of the same names, reading the texts as UTF-8.
struct Sample
{
    const char* keyword;
    const char* amount;
    const char* inputBase;
    const char* outputBase;
    qint64 truncationSize;
    const char* outputFormat;
};

// A record for each dialog with every field it shows filled in.
const Sample kSamples[] = {
    {"$", "", "", "", -1, ""},
    {"lsft", "3", "h", "b", 16, ""},
    {"and", "&hFF00", "h", "h", 16, ""},
    {"or", "&b1010", "b", "d", 8, ""},
    {"matheq", "($x * 9 / 5) + 32", "d", "f", -1, "#,##0.00"},
    {"if", "^ERROR \\d+", "", "", -1, ""},
    {"prfx", "", "0x", "", -1, ""},
    {"pofx", "", " ms", "", -1, ""},
    {"repl", "", "ERROR", "error, see log", -1, ""},
    {"ins", "3", ",", "Right", -1, ""},
    {"sub", "2", "4", "Right", -1, ""},
    {"var", "", "$lastError", "", -1, ""},
    {"table", "Hits", "time;item type;item value", "$1;$3;$2", -1, ""},
    {"report", "My Report::Wiget Type Matches", "byCmdsAppend::no_auto", "yes", -1, ""},
    {"sysc", "grep \"timeout\" $FILE | grep -v \"retry\"", "", "", -1, ""},
    {"linew", "1000", "2000", "", -1, ""},
    {"linep", "3", "", "", -1, ""},
    {"anchw", "^=== start of run \\d+", "^=== end of run", "", -1, ""},
    {"macro", "hexToTemperature", "", "", -1, ""},
};

// Its four groups, the third of them named, reach the dialog through the context. On "2026-03-01
// main [T05] started" they hold "2026-03-01", "main", "T05" and "started".
const char* const kPattern = "^(\\d{4}-\\d\\d-\\d\\d) (\\w+) \\[(?<thread>[^\\]]+)\\] (.*)$";

} // namespace

// The dialog is shown without blocking, so the event loop at the end keeps main, and with it the
// locals the callback refers to, alive until the callback quits the loop.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    // A call without arguments prints the same list as --list but returns 1, so a script can tell
    // a missing keyword from a wanted listing.
    if (args.size() < 2 || args.at(1) == QLatin1String("--list")) {
        for (const Sample& sample : kSamples)
            out << sample.keyword << '\n';
        return args.size() < 2 ? 1 : 0;
    }
    const Sample* sample = nullptr;
    // The loop runs to the end, so a later row with the same keyword would win; the keywords in
    // the table must stay unique.
    for (const Sample& candidate : kSamples)
        if (args.at(1) == QLatin1String(candidate.keyword))
            sample = &candidate;
    const ArgumentDialogKind* kind = argumentDialogKindFor(args.at(1));
    // A keyword needs both a row to fill the record from and a dialog kind to open; lacking
    // either, nothing is shown.
    if (!sample || !kind) {
        QTextStream(stderr) << "no argument dialog for " << args.at(1) << '\n';
        return 1;
    }
    if (args.contains(QLatin1String("--dark"))) {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2B));
        dark.setColor(QPalette::WindowText, QColor(0xE6, 0xE6, 0xE6));
        dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        dark.setColor(QPalette::Text, QColor(0xE6, 0xE6, 0xE6));
        dark.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3A));
        dark.setColor(QPalette::ButtonText, QColor(0xE6, 0xE6, 0xE6));
        QApplication::setPalette(dark);
    }
    // Shared, because open() is given this record and the callback prints it afterwards.
    auto record = std::make_shared<OperationDescriptor>();
    record->amount = QString::fromUtf8(sample->amount);
    record->inputBase = QString::fromUtf8(sample->inputBase);
    record->outputBase = QString::fromUtf8(sample->outputBase);
    record->truncationSize = sample->truncationSize;
    record->outputFormat = QString::fromUtf8(sample->outputFormat);
    // The record holds just the address of this local table. It is declared before the dialog and
    // so destroyed after it.
    VariableTable variables;
    variables.setUserVariable(QStringLiteral("$threshold"), QStringLiteral("10"));
    record->varTable = &variables;

    ArgumentDialogContext context;
    context.patternText = QString::fromUtf8(kPattern);
    // One of the three names is the "macro" row's own, so that row refers to a macro that is in
    // the table.
    context.macroTable = std::make_shared<MacroTable>();
    for (const char* name : {"hexToTemperature", "stripTimestamps", "markErrors"})
        context.macroTable->storeMacro(MacroTable::makeMacro(QString::fromUtf8(name), nullptr));
    std::unique_ptr<ArgumentDialog> dialog = kind->open(record, context);
    dialog->showModalAsync([&](bool valid) {
        out << (valid ? "OK " : "Cancelled ") << record->getAsString() << '\n';
        // QTextStream buffers its text; this writes the line out before the loop is told to end.
        out.flush();
        app.quit();
    });
    return app.exec();
}
