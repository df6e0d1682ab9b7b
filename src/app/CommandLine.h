#pragma once

#include <QString>

// What the command line may ask before any window exists: --help prints the options and where
// the program keeps and finds its files, and the program ends without opening a window (so it
// needs no graphical session). Without a graphical session the program ends with
// kStartFailedStatus and a word on standard error. Any other argument is the main window's to read.
namespace CommandLine {

inline const QString kHelpOption = QStringLiteral("--help");
inline const QString kNeedsGraphicalSession =
    QStringLiteral("Skelvane needs a graphical session (X11 or Wayland); only --help works without one.");
constexpr int kStartFailedStatus = 2;

// Whether an argument after the program name is exactly --help.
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
