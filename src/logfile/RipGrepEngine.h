#pragma once

#include "logfile/RipGrepSearchResult.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <vector>

class QLibrary;

// Runs one search through the external line-search library, loaded at run time from the
// frameworks folder. doSearch uses the library's plain entry points, which hold one result set and
// take no handle, so those searches are serialised process-wide; findLines gives every search a
// handle of its own, with its own stop flag. Both hand the library's PCRE2 mode this program's
// plan of the pattern, as the in-process scan compiles it: the library reads none of its own.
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

    // One line the library found: the byte offset of its start and the length of its text.
    struct LineHit
    {
        quint64 offset;
        quint64 length;
    };
    // The lines that match, in file order, as offsets: no text is copied. A pattern the library
    // rejects or a file it cannot read throws RegexException with the library's message; a missing
    // library or entry point throws FunctionNotFoundException; when stop reads true (before or
    // during the search) the search ends and CancelledException is thrown.
    std::vector<LineHit> findLines(const QString& pattern, const QString& filePath, bool usePcre2,
                                   const std::function<bool()>& stop);
    // The lines a search could not decide (a PCRE2 match error on the line, such as its match
    // limit): they count as not matched. firstOffset is the first one's line start.
    struct Unsearched
    {
        quint64 count = 0;
        quint64 firstOffset = 0;
        QString error;
    };
    // A run of hits in file order, where the library keeps them.
    struct HitSpan
    {
        const LineHit* hits;
        size_t count;
    };
    // As above, handing the hits to consume where the library keeps them, without a copy: in the
    // parts the library found them in (one span when it keeps them in one list), in file order.
    // The lines it could not search go to unsearched when given.
    void findLines(const QString& pattern, const QString& filePath, bool usePcre2,
                   const std::function<bool()>& stop,
                   const std::function<void(const std::vector<HitSpan>& parts)>& consume,
                   Unsearched* unsearched = nullptr);

    // The hits of one part of the file: its place among the parts, in file order, the number of
    // parts, and its hits, valid during the call only.
    using PartConsumer = std::function<void(size_t part, size_t parts, HitSpan hits)>;
    // As above, handing each part's hits to consume as soon as the library has searched the part,
    // on the library's threads, several at once and parts in no order; nothing is kept. Where the
    // library cannot hand them over so, the parts come one after another once it is done. An
    // exception from consume stops the search and is thrown here.
    void findLinesEach(const QString& pattern, const QString& filePath, bool usePcre2,
                       const std::function<bool()>& stop, const PartConsumer& consume,
                       Unsearched* unsearched = nullptr);

    QString libraryPath() const;

    static void setDefaultFrameworksDir(const QString& folder);
    static QString defaultFrameworksDir();

private:
    // Runs one search on a handle of its own, passing a stop on to the library: run makes the
    // library's call, done reads a finished run's handle. A rejected pattern, an unreadable file
    // or a stop throws.
    static void runSearch(QLibrary& library, const QString& pattern, const QString& filePath, bool usePcre2,
                          const std::function<bool()>& stop, Unsearched* unsearched,
                          const std::function<qint64(void*, const char*, const char*, quint8)>& run,
                          const std::function<void(void*)>& done);

    QString mFolder;
};
