#pragma once

#include "logfile/SearchDescriptor.h"
#include "model/ActionTreeNode.h"

#include <QStringList>
#include <QVarLengthArray>
#include <atomic>
#include <functional>

class LineDescriptor;
class LineMetaData;
class MacroTable;
class RegexDescriptor;
class searchStats;
class VariableTable;

// The second phase of a search node: executes the commands that the actions recorded on each hit's
// line. The line's spans are put in start order; each span's text is cut out, every command of the
// span is offered to the handlers in registration order until one accepts it, and the last
// command's output replaces the span in the line. When the length changes, the current span ends
// where its new text ends, earlier spans that share its start or enclose it grow or shrink with it,
// later spans of the same start end where the new text ends and all other later spans move. A
// handler's failure becomes one "Mapping Error <" line; the span keeps its text and the pass goes on.
class MappingPass
{
public:
    static inline const QString kErrorPrefix = QStringLiteral("Mapping Error <");
    // A pass quotes the line and span of its first kQuotedErrors failures; each later one adds this
    // line, so that a search whose every hit fails still counts them all in little memory.
    static constexpr qint64 kQuotedErrors = 1000;
    static inline const QString kLineTooLongMessage =
        QStringLiteral("the mapped line would be longer than 2147483647 characters");
    static inline const QString kErrorsNotQuoted = QStringLiteral(
        "Mapping Error <one more failure: a search quotes the lines of its first 1000 mapping errors only>");

    // handlers are asked in list order; variables go unchanged to every handler. killFlag, when
    // given, is the end of the whole run: it stops the pass between lines once it reads 1 (the lines
    // not reached keep their text), and a script stopped then is not told. A Cancel is none of the
    // pass's business: the scripts it stops fail on their lines like any other command.
    MappingPass(const ActionTreeNode::List& handlers, VariableTable* variables,
                const std::atomic<qint64>* killFlag = nullptr);

    // Maps every hit's line in list order and returns the error lines in the order the failures
    // happened. A hit without a line (a failed system command) has nothing to map. Throws
    // NilObjectException for a missing hit; the hits before it stay mapped.
    QStringList processMappings(SearchResults& results, searchStats& stats);
    // The same, with the lines shared out among `workers` threads when there are enough of them;
    // the error lines still come in hit order. Only for mappings whose commands change nothing
    // but their own line (isSafeInParallel).
    QStringList processMappings(SearchResults& results, searchStats& stats, int workers);
    // Maps one line, appending its error lines.
    void mapLine(LineDescriptor& line, QStringList& errors);

    // Records the search's actions on its hits (RegexDescriptor::applyActionsToResults) and maps
    // them. When the search's records are followed (RegexDescriptor::recordsFollowed) and
    // linesApart (the mapping may go in any line order, isSafeInParallel), both go in one walk on
    // the recording's threads, each few hits mapped right after their records are made: recording
    // reads nothing that a mapping writes, so the lines, spans, variables and error lines are those
    // of the two passes one after the other, and only a few hits' records are alive at once, on one
    // thread as on many. Otherwise the mapping goes after the recording, on up to `workers` threads.
    // A kill flag that stops the recording leaves the lines it did not reach unmapped. The hits'
    // records go once they are mapped: a run of hits keeps the lines the mapping changed and the
    // spans that colour them (HitList::settle). mappingBegins,
    // when given, is called as the mapping pass begins after the recording, or as the one walk ends
    // (a progress display shows that walk as the recording).
    struct Outcome
    {
        QStringList recordingErrors;
        QStringList mappingErrors;
    };
    Outcome recordAndMap(RegexDescriptor& search, searchStats& stats, int workers, bool linesApart,
                         const std::function<void()>& mappingBegins = {});
    // Whether recordAndMap maps the search's hits in the recording's walk, as it records them.
    static bool mapsAsItRecords(const RegexDescriptor& search, bool linesApart);
    // True when the kill flag stopped the last processMappings before its end.
    bool wasStopped() const { return mStopped; }

    // Whether the lines of a mapping may be mapped on several threads at once: its commands do not
    // both write and read variables (a macro answers for the macro it names in macros). Written
    // variables keep the value of the last line that wrote them, as in one pass in order.
    static bool isSafeInParallel(const ActionTreeNode& mappingRoot, const MacroTable* macros);

    // Puts the line's spans in ascending order of their start; spans of one start keep the order
    // in which they were recorded.
    static void orderSpans(LineDescriptor& line);
    // Whether the span carries an "F-Color" or "B-Color" command (letter case ignored).
    static bool metaHasColorCmds(const LineMetaData& span);
    // Whether the span carries an "ignore" command (letter case ignored).
    static bool metaHasIgnoreErrors(const LineMetaData& span);
    // "Mapping Error <" message "> CMD: " keyword " Match: " span text " String<" start ":" end ">"
    // " :: " line text.
    static QString mappingErrorLine(const QString& message, const QString& keyword, const QString& spanText,
                                    qint64 startIdx, qint64 endIdx, const QString& lineText);

private:
    class Follower;

    // The text a span's commands were recorded on, cut out of the line as it was when a handler
    // first reads it, into a buffer the thread uses again for every span (a handler that keeps the
    // text shares that buffer, and the next span's text then gets one of its own).
    class MatchedText
    {
    public:
        MatchedText(const QString& line, const LineMetaData& span, bool onFirstCharacter)
            : mLine(&line), mSpan(&span), mOnFirstCharacter(onFirstCharacter)
        {
        }
        const QString& text();

    private:
        const QString* mLine;
        const LineMetaData* mSpan;
        // Recorded on the line's first character (positions 0..0).
        bool mOnFirstCharacter;
        const QString* mText = nullptr;
    };

    // Offers one command to the handlers; true when one accepted it.
    bool offer(const CmdDescriptor& command, const QString& value, QString& output, MatchedText& original);

    // Which handler took a keyword: a handler refuses every keyword but its own whatever the
    // command's record, so the first taker of a keyword stays the first taker, and a command can
    // go straight to it instead of past every handler registered before it.
    struct Known
    {
        QString keyword;
        qsizetype handler;
        bool readsMatchedText;
    };

    // Where a keyword text's buffer last found its entry of mKnown.
    struct Slot
    {
        const QChar* keyword = nullptr;
        qsizetype size = 0;
        qsizetype known = 0;
    };
    static constexpr int kSlotBits = 4;
    static constexpr qsizetype kSlots = qsizetype(1) << kSlotBits;
    // mKnown never grows past its first room, so entries stay where the slots find them.
    static constexpr qsizetype kKnownLimit = 16;

    const ActionTreeNode::List mHandlers;
    VariableTable* mVariables;
    const std::atomic<qint64>* mKillFlag;
    QVarLengthArray<Known, kKnownLimit> mKnown;
    Slot mSlots[kSlots];
    // The failures this pass has met: those past kQuotedErrors quote nothing.
    qint64 mFailures = 0;
    bool mStopped = false;
};
