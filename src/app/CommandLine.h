#pragma once

#include <QString>

// What the command line may ask before any window exists: --help prints the options and where
// the program keeps and finds its files, and the program ends without opening a window (so it
// needs no graphical session).
namespace CommandLine {

inline const QString kHelpOption = QStringLiteral("--help");
inline const QString kShortHelpOption = QStringLiteral("-h");

// Whether an argument after the program name is exactly --help or -h.
bool wantsHelp(int argc, const char* const* argv);

struct HelpFacts
{
    QString version;
    QString logOption; // "--log="
    QString rgxOption; // "--rgx="
    QString preferencesFile;
    QString lineSearchLibrary;
    bool lineSearchLibraryFound = false;
};

QString helpText(const HelpFacts& facts);

} // namespace CommandLine
