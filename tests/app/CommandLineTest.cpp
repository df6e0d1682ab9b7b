/*
 * Checks the two steps of answering a help request: deciding from the raw arguments whether help
 * was asked for, and building the text from a set of given facts. Because the facts are passed in,
 * the text can be checked without a real preferences file or an installed library.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

TEST(CommandLine, OnlyAWholeHelpArgumentAsksForHelp)
{
    struct Case
    {
        std::vector<const char*> arguments;
        bool help;
    };
    // The match is exact and case-sensitive and starts at the second argument. The log path ending
    // in --help makes sure that a mere suffix does not count.
    const Case cases[] = {
        {{"skelvane"}, false},
        {{"skelvane", "--help"}, true},
        {{"skelvane", "-h"}, false}, // no option of the program's
        {{"skelvane", "--log=/var/log/a.log", "--help"}, true},
        {{"skelvane", "--log=/var/log/--help"}, false},
        {{"skelvane", "--helpme"}, false},
        {{"skelvane", "--HELP"}, false},
        {{"--help"}, false}, // the program's own name is no option
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandLine::wantsHelp(int(c.arguments.size()), c.arguments.data()), c.help)
            << c.arguments.back();
    }
}

TEST(CommandLine, HelpNamesTheOptionsAndTheFiles)
{
    CommandLine::HelpFacts facts;
    facts.version = QStringLiteral("9.8.7");
    facts.logOption = QStringLiteral("--log=");
    facts.rgxOption = QStringLiteral("--rgx=");
    facts.preferencesFile = QStringLiteral("/home/u/.config/com.halvorix/Skelvane/skelvane.prefs");
    facts.lineSearchLibrary = QStringLiteral("/opt/skelvane/Frameworks/libskelvane_linesearch.so");
    // lineSearchLibraryFound has not been set yet, so its default gives the (missing) expected
    // below.
    const QString found = CommandLine::helpText(facts);
    for (const char* part :
         {"Usage: skelvane [--log=FILE] [--rgx=ANALYSIS]\n", "open the log file FILE in the main window\n",
          "any other argument is ignored", "Skelvane 9.8.7", "  --log=FILE ", "  --rgx=ANALYSIS ",
          "  --help ", "graphical session", "UTF-8",
          "preferences          /home/u/.config/com.halvorix/Skelvane/skelvane.prefs\n",
          "/opt/skelvane/Frameworks/libskelvane_linesearch.so (missing)\n"})
        EXPECT_TRUE(found.contains(QString::fromLatin1(part))) << part << "\n" << found.toStdString();
    facts.lineSearchLibraryFound = true;
    EXPECT_TRUE(CommandLine::helpText(facts).contains(QStringLiteral("libskelvane_linesearch.so (found)")));
}
