#pragma once

#include "logfile/SearchDescriptor.h"

#include <QStringList>

class ActionTableWindow;
class OutputsHost;
class TableCommand;

// What an analysis window makes of a run once its progress window has closed, in this order:
// the system commands, the table windows and the reports, each from the mapping tree shown and
// the run's results. What a system command or a table cannot do is told in the "Uh-oh!" box as it
// happens, and the pass goes on once the box is dismissed. Nothing of it leaves these calls, but
// for a report action that cannot be read or a report that cannot be filled: that ends the reports
// there and is thrown on.
class PostRunOutputs
{
public:
    // The results become the output lines of the last command that ran.
    static void generateSystemCmds(OutputsHost& host, SearchResults& results);
    // Opens, or empties and refills, the table window of every table action, and shows it.
    static void generateTables(OutputsHost& host, const SearchResults& results);
    // Fills the reports that the report actions name; throws what ReportGeneration::generateReports
    // throws.
    static void generateReports(OutputsHost& host, const SearchResults& results, bool onlyAuto);

    // The table window of a table command: the registered one, or a new one that is registered.
    static ActionTableWindow* tableWindowFor(OutputsHost& host, const TableCommand& command);
};
