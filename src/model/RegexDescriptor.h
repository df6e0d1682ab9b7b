#pragma once

#include "logfile/FileSearchTarget.h"
#include "logfile/SearchDescriptor.h"
#include "model/ActionTreeNode.h"
#include "platform/Pcre2Regex.h"

#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class searchStats;

// Work that follows the recording of a search's hits on the thread that recorded them, a few hits
// at a time, while their lines and records are still in the processor's cache (a run maps them).
class RecordingFollower
{
public:
    virtual ~RecordingFollower() = default;

    class Worker
    {
    public:
        virtual ~Worker() = default;
        // Hits begin..end-1 of the search's results have just been recorded; their error lines go
        // to errors, in hit order.
        virtual void follow(qsizetype begin, qsizetype end, QStringList& errors) = 0;
    };
    // One worker for each thread that walks hits.
    virtual std::unique_ptr<Worker> startWorker() = 0;
};

// One search of an analysis: its pattern and compiled form, replacement, summary, search type,
// mapping tree and the hits of its last run.
class RegexDescriptor : public FileSearchTarget
{
public:
    using SearchTypeE = qint64;
    static inline const QString kUnsetText = QStringLiteral("\"\"");
    // Shows the message of a failed compile (the analysis window's "Uh-oh!" box); always called on
    // the user-interface thread. A compile on another thread hands the message over and waits until
    // the reporter has returned, or until the Cancel of the work it runs for.
    using CompileErrorReporter = std::function<void(const QString& message)>;
    // Returns the reporter it replaces.
    static CompileErrorReporter setCompileErrorReporter(CompileErrorReporter reporter);
    // Silences the reporter for its lifetime, for callers that report compile failures themselves.
    class QuietCompileErrors
    {
    public:
        QuietCompileErrors() : mPrevious(setCompileErrorReporter({})) {}
        ~QuietCompileErrors() { setCompileErrorReporter(std::move(mPrevious)); }
        QuietCompileErrors(const QuietCompileErrors&) = delete;
        QuietCompileErrors& operator=(const QuietCompileErrors&) = delete;

    private:
        CompileErrorReporter mPrevious;
    };

    RegexDescriptor() = default;
    virtual ~RegexDescriptor() = default;

    // Walks the mapping tree over every hit and records each action's command on the hit's line.
    // Returns the error lines of the pattern failures it caught, in hit order. A conditional whose
    // pattern does not compile ends the walk at the first hit that reaches it: that hit keeps what
    // was recorded on it before, the hits after it get nothing, and the failure's message is the
    // last error line. Stops between hits when killFlag reads 1. NilObjectException when the
    // search has no mapping tree.
    virtual QStringList applyActionsToResults(searchStats& stats,
                                              const std::atomic<qint64>* killFlag = nullptr);
    // The same walk, with follower's workers taking each few hits right after their records (one
    // worker per thread of the walk). The follower's error lines come apart from the recording's,
    // each in hit order.
    struct FollowedRecording
    {
        QStringList errors;
        QStringList followerErrors;
    };
    FollowedRecording applyActionsToResults(searchStats& stats, const std::atomic<qint64>* killFlag,
                                            RecordingFollower& follower);
    // Whether applyActionsToResults walks the present hits on several threads.
    bool recordsInParallel() const;
    // Whether a follower takes each few hits right after their records: no action keeps state from
    // one hit to the next, and there are enough hits for their records to weigh. Then only a few
    // hits' records are alive at once, on one thread as on many.
    bool recordsFollowed() const;

    // Matches text with the compiled pattern from position 0: the number of groups on a match,
    // 0 when there is none, -1 when no pattern has compiled.
    virtual qint64 doMatch(const QString& text) const;

    ActionTreeNode::Ptr getActionDetails() const { return actionDetails; }
    QString getReplaceDetails() const { return replaceDetails; }
    // Hit i, or none outside the list.
    std::shared_ptr<SearchDescriptor> getResult(qint64 index) const;
    SearchResults& getResults() { return resultsList; }
    const SearchResults& getResults() const { return resultsList; }
    QString getSearchDetails() const { return searchDetails; }
    SearchTypeE getSearchType() const { return searchType; }
    QString getSummary() const { return summary; }
    std::shared_ptr<const Pcre2Regex> getRgxCode() const { return rgxCode; }
    // The text last given to the compiler.
    QString getRgxCompPattern() const { return compilerPattern; }
    // The message of the last failed compile; empty after a successful one.
    QString getCompileError() const { return compileError; }
    bool hasCompileError() const { return !compileError.isEmpty(); }

    void setActionDetails(const ActionTreeNode::Ptr& node) { actionDetails = node; }
    void setReplaceDetails(const QString& text) { replaceDetails = text; }
    void setResults(const SearchResults& list) { resultsList = list; }
    // Compiles the pattern; searchDetails is not changed. A pattern that does not compile keeps the
    // former compiled pattern (none if there was none), keeps the message in compileError and has
    // it told through the reporter, every time; the call then returns normally.
    virtual void setRgxCompPattern(const QString& pattern);
    // Stores the pattern and compiles it.
    void setSearchDetails(const QString& pattern);
    // Takes other's pattern text and compiled form, as a run left them in its copy of this search.
    void takePatternOf(const RegexDescriptor& other);
    void setSearchType(SearchTypeE type) { searchType = type; }
    void setSummary(const QString& text) { summary = text; }

    // The group number a top-level node selects: the leading digits after its first character.
    static qint64 groupNumberOf(const QString& nodeName);

    // What the file search reads and fills.
    qint64 fileSearchType() const override { return searchType; }
    QString fileSearchReplacement() const override { return replaceDetails; }
    QList<FileSearchNode*> fileSearchNodes() const override;
    void appendFileSearchHits(std::shared_ptr<const HitBlock> hits) override;
    void addFileSearchError(const QString& message) override;
    void fileSearchFinished() override { resultsList.squeeze(); }
    bool fileSearchRecordsHits() const override { return recordsOnScan; }
    // Whether the next file search makes the records of its hits as it finds them (see
    // FileSearchTarget::fileSearchRecordsHits); a run sets it for the searches it goes on to map.
    void setRecordsOnScan(bool value) { recordsOnScan = value; }
    // The errors the file search reported for this search.
    const QStringList& getFileSearchErrors() const { return fileSearchErrors; }
    void clearFileSearchErrors() { fileSearchErrors.clear(); }

    ActionTreeNode::Ptr actionDetails;
    qint64 keepStoringLinesCnt = 0;
    QString replaceDetails = kUnsetText;
    SearchResults resultsList;
    std::shared_ptr<const Pcre2Regex> rgxCode;
    QString searchDetails = kUnsetText;
    SearchTypeE searchType = 0;
    QString summary = kUnsetText;

private:
    FollowedRecording walkActions(searchStats& stats, const std::atomic<qint64>* killFlag,
                                  RecordingFollower* follower);

    bool recordsOnScan = false;
    QString compilerPattern;
    QStringList fileSearchErrors;
    QString compileError;
};
