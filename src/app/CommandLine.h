#pragma once

#include <QString>
#include <QStringList>

// What the command line may ask before any window exists: --help prints the options and where
// the program keeps and finds its files, and the program ends without opening a window (so it
// needs no graphical session). An option the program does not know, or no graphical session,
// ends it with kStartFailedStatus and a word on standard error.
namespace CommandLine {

inline const QString kHelpOption = QStringLiteral("--help");
inline const QString kShortHelpOption = QStringLiteral("-h");
inline const QString kNeedsGraphicalSession =
    QStringLiteral("Skelvane needs a graphical session (X11 or Wayland); only --help works without one.");
inline const QString kUnknownOption = QStringLiteral("skelvane: unknown option %1");
constexpr int kStartFailedStatus = 2;

// Whether an argument after the program name is exactly --help or -h.
bool wantsHelp(int argc, const char* const* argv);

// The first argument after the program name that looks like an option (begins with "-") and
// holds none of the given ones; empty when there is none. The framework's own options must have
// been taken out before.
QString firstUnknownOption(const QStringList& arguments, const QStringList& options);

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
