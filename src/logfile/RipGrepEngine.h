#pragma once

#include "logfile/RipGrepSearchResult.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>

// Runs one search through the external line-search library, loaded at run time from the
// frameworks folder. The library holds one result set and takes no handle, so searches through it
// are serialised process-wide.
class RipGrepEngine
{
public:
    static constexpr const char* kLibraryName = "libskelvane_linesearch.so";

    // folder: where the library lies; empty means <executable dir>/../Frameworks (or the folder set
    // with setDefaultFrameworksDir).
    explicit RipGrepEngine(const QString& folder = QString());
    virtual ~RipGrepEngine() = default;

    // The lines that match, in the library's order. A pattern the library rejects throws
    // RegexException with the library's message; a missing library or entry point throws
    // FunctionNotFoundException naming both; a cancelled search throws CancelledException.
    virtual QList<RipGrepSearchResult> doSearch(const QString& pattern, const QString& filePath,
                                                bool usePcre2);
    // As above; when the library can report the byte offset of each hit's line, lineOfOffset turns
    // it into the 1-based line number, which spares the library counting every line of the file.
    QList<RipGrepSearchResult> doSearch(const QString& pattern, const QString& filePath, bool usePcre2,
                                        const std::function<qint64(qint64)>& lineOfOffset);

    QString libraryPath() const;
    // Asks the running search, if any, to stop (when the library offers a cancel flag).
    static void cancelRunningSearch();

    static void setDefaultFrameworksDir(const QString& folder);
    static QString defaultFrameworksDir();

private:
    QString mFolder;
};
