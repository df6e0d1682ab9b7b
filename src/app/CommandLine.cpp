/*
 * Decides whether help was asked for and builds the help text, using string work alone, so neither
 * step needs an application object. The caller gathers the facts and prints the result; nothing
 * here reads a file or writes output.
 */
#include "app/CommandLine.h"

#include <QStringList>
#include <algorithm>

namespace CommandLine {

bool wantsHelp(int argc, const char* const* argv)
{
    // Counting from 1 skips the program name, and an argc of 0 or 1 gives false at once.
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        const QString argument = QString::fromLocal8Bit(argv[i]);
        // The whole argument must match, letter case included: "--HELP" and "--help=x" do not
        // count.
        if (argument == kHelpOption)
            return true;
    }
    return false;
}

QString helpText(const HelpFacts& facts)
{
    const QString logUsage = facts.logOption + QStringLiteral("FILE");
    const QString rgxUsage = facts.rgxOption + QStringLiteral("ANALYSIS");
    const QString helpUsage = kHelpOption;
    // With "--log=" and "--rgx=" the usages are 10, 14 and 6 long, so the width is 17 and
    // descriptions start after 2 + 17 = 19 characters.
    const qsizetype width = std::max({logUsage.size(), rgxUsage.size(), helpUsage.size()}) + 3;
    auto option = [width](const QString& usage, const QString& what) {
        return QStringLiteral("  ") + usage.leftJustified(width) + what + QLatin1Char('\n');
    };
    // The same 19 spaces line a continued description up with the one above it.
    const QString continued = QString(width + 2, QLatin1Char(' '));
    // Each piece fills its placeholders before being joined, and two values go in through one arg
    // call, so a "%2" inside a path is printed as it stands.
    return QStringLiteral("Usage: skelvane [%1] [%2]\n\n").arg(logUsage, rgxUsage) +
           QStringLiteral("Skelvane %1 analyses large text and log files with regular expressions.\n\n")
               .arg(facts.version) +
           QStringLiteral("Options:\n") +
           option(logUsage, QStringLiteral("open the log file FILE in the main window")) +
           option(rgxUsage, QStringLiteral("then open an analysis window on it that loads the")) + continued +
           QStringLiteral("saved analysis ANALYSIS\n") +
           option(helpUsage, QStringLiteral("print this text and end without opening a window")) +
           QStringLiteral(
               "\nA value runs to the end of its argument; any other argument is ignored. The windows\n"
               "need a graphical session.\n"
               "Text is read as UTF-8; bytes that are not UTF-8 show as replacement characters.\n"
               "\nFiles:\n") +
           QStringLiteral("  preferences          %1\n").arg(facts.preferencesFile) +
           QStringLiteral("  line-search library  %1 (%2)\n")
               .arg(facts.lineSearchLibrary,
                    facts.lineSearchLibraryFound ? QStringLiteral("found") : QStringLiteral("missing"));
}

} // namespace CommandLine
