#pragma once

#include "platform/Exceptions.h"
#include "platform/PatternTokens.h"

#include <QString>
#include <optional>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

// A pattern that does not compile: PCRE2's own message and the offset in the pattern (in QString
// units) where PCRE2 stopped. The full message reads "<message> at offset <N>".
class Pcre2CompileError : public RegexException
{
public:
    Pcre2CompileError(QString pcreMessage, qsizetype errorOffset)
        : RegexException(pcreMessage + QStringLiteral(" at offset ") + QString::number(errorOffset)),
          mPcreMessage(std::move(pcreMessage)), mErrorOffset(errorOffset)
    {
    }
    const QString& pcreMessage() const noexcept { return mPcreMessage; }
    qsizetype errorOffset() const noexcept { return mErrorOffset; }

private:
    QString mPcreMessage;
    qsizetype mErrorOffset;
};

// A match the engine could not finish on a subject (PCRE2's match limit, depth limit, JIT stack
// limit or any other error while matching): no answer about the subject, never read as "no match".
// Its message is PCRE2's own.
class Pcre2MatchError : public RegexException
{
public:
    explicit Pcre2MatchError(int errorCode);
    QString className() const override { return QStringLiteral("Pcre2MatchError"); }
    int errorCode() const noexcept { return mCode; }

private:
    int mCode;
};

// How PCRE2 compiles and matches one pattern, made once from this program's reading of it
// (PatternTokens) for one code width: the options of the compile and of every match, the text the
// JIT compiles in the pattern's place, whether a match may be cut into runs of start positions, and
// what the compiled code tells of its starts. PCRE2 10.42 misreads some patterns, each in its own
// way: every rule below steps round one such fault, and the test named with it shows the fault.
// Both wrappers (Pcre2Bytes, Pcre2Regex) and the line-search library's PCRE2 mode take the plan
// whole, so that every path compiles and matches a pattern alike.
class Pcre2Plan
{
public:
    // The subjects: the UTF-8 bytes of a file, which may hold bytes that are not UTF-8 (PCRE2's
    // 8-bit library), or UTF-16 text (its 16-bit library).
    enum class Width { Bytes, Text };

    // Every pattern is UTF with invalid-UTF matching; the rules and the caller add to these.
    static constexpr uint32_t kBaseOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    // The JIT stack of every matcher, the file scan's and the text's alike, so a line the scan
    // matched matches in its text too. PCRE2's own 32 KiB runs out on a line of a thousand
    // characters under a repeated group.
    static constexpr size_t kJitStackStart = 32 * 1024;
    static constexpr size_t kJitStackMax = 4 * 1024 * 1024;

    // extraOptions: the caller's own (PCRE2_MULTILINE for a scan over many lines at once,
    // PCRE2_USE_OFFSET_LIMIT for a text matcher that cuts a long subject into runs, PCRE2_LITERAL).
    Pcre2Plan(const PatternTokens& tokens, Width width, uint32_t extraOptions = 0);

    const QString& pattern() const { return mPattern; }
    uint32_t compileOptions() const { return mCompileOptions; }
    // What every match is given, by the JIT or the interpreter: PCRE2_NOTEMPTY,
    // PCRE2_NOTEMPTY_ATSTART where the settings at the pattern's start ask for them. pcre2_match
    // adds them itself; pcre2_jit_match must be given them.
    uint32_t matchOptions() const { return mMatchOptions; }
    // The text the JIT compiles in the pattern's place: it means the same, and PCRE2's JIT matches
    // it right. None where the JIT is to run nothing: the interpreter, which matches right, runs
    // the pattern as typed, as it does where the JIT cannot compile this text.
    const std::optional<QString>& jitPattern() const { return mJitPattern; }

    // What PCRE2 tells of a compiled code's starts.
    struct Starts
    {
        // It tries the start offset alone.
        bool anchored = false;
        // It tries the subject's start and the lines' (a leading .*).
        bool lineStarts = false;
        // The fewest code units a match takes, as PCRE2 reckons: it tries no start with fewer after it.
        uint32_t leastLength = 0;
    };
    static Starts startsOf(const pcre2_code_8* code);
    static Starts startsOf(const pcre2_code_16* code);
    // The facts of the code that runs, once compiled, and whether a leading .* ties its starts to
    // the subject's and the lines' starts, where the code compiled with PCRE2_NO_DOTSTAR_ANCHOR
    // tries others: as . steps over no byte that is not UTF-8, a match that begins after one is
    // then found only by the starts after such bytes
    // (Pcre2Bytes.ALeadingDotStarFindsAMatchThatBeginsAfterAByteThatIsNotUtf8).
    void setCompiled(const Starts& starts, bool dotStarTied)
    {
        mStarts = starts;
        mDotStarTied = dotStarTied;
    }
    const Starts& compiledStarts() const { return mStarts; }
    bool dotStarTied() const { return mDotStarTied; }

    // Whether a match of the code, compiled with PCRE2_USE_OFFSET_LIMIT, may be cut into runs of
    // start positions with the same result: the reading finds neither \G, which names the start
    // offset, nor a verb such as (*COMMIT) that ends the whole search, and the compiled code is not
    // anchored. An anchored code tries its start offset alone, which a run would move: PCRE2 takes
    // some patterns for anchored that are not, (?(?!)|\A){0}x among them, and its reading holds
    // (PatternDifferential.APatternPcre2TakesForAnchoredTriesTheLinesStartAloneOnALongLine).
    bool splitsStarts() const { return mStartsMaySplit && !mStarts.anchored; }

    // The rules, each read from the tokens alone.

    // PCRE2_NO_AUTO_POSSESS where PCRE2 10.42 would make a repeat possessive that must give back,
    // else 0. It makes a repeat possessive when it takes the next item to share no character with
    // it, and takes \S, . and \N to share none with \h, \v or \R, though a non-breaking space is
    // both \S and \h: \S+\h then never matches "a\u00A0". Before an atomic group or a possessive
    // repeat of a group it looks at the group's first item alone, though the group may match
    // nothing: r?(?:k)?+\b then takes the r of "rt" and finds no match at its start. A repeat at the
    // end of a group or of the pattern it makes possessive though a call of it may go on after it:
    // (?:x(?R)?)a+ then finds "xaaa" in "xxaaa", not the whole. So a pattern with \h, \v or \R (in
    // a class too), an atomic group, a possessive repeat of a group or a call, or one whose reading
    // cannot tell, is compiled without the shortcut
    // (Pcre2Regex.ARepeatGivesBackACharacterItSharesWithTheItemAfterIt,
    // PatternDifferential.NoRepeatIsMadePossessiveBeforeAnAtomicGroupThatMayMatchNothing,
    // PatternDifferential.NoRepeatThatACallGoesOnAfterIsMadePossessive,
    // FileSearch.EveryWayOfTheScanGivesBackWhatARepeatSharesWithTheItemAfterIt).
    static uint32_t noAutoPossess(const PatternTokens& tokens);
    // PCRE2_NO_START_OPTIMIZE for a pattern with an atomic group and no verb that acts on where a
    // match starts (which that option would change), else 0. Started at an earlier position,
    // PCRE2 10.42's JIT backtracks into an atomic group's later branch: (?>.+|a)x matches "ax" in
    // "aax", though from that "a" it matches nothing. The settings at the pattern's start are verbs
    // that leave the starts alone, told by their tokens
    // (PatternDifferential.NoMatchBacktracksIntoAnAtomicGroup).
    static uint32_t noStartOptimize(const PatternTokens& tokens);
    // PCRE2_NO_DOTSTAR_ANCHOR where (*NOTEMPTY_ATSTART) holds, else 0: the start it names is the
    // one start of the match, and a leading .* tied to the line's start would be tried again from
    // the starts after a byte that is not UTF-8, each a start of its own
    // (PatternDifferential.TheMatchOptionsOfThePatternsStartHoldOnEveryPath).
    static uint32_t untiedForOneStart(const PatternTokens& tokens);
    // The match options the settings at the pattern's start ask for, (*NOTEMPTY) and
    // (*NOTEMPTY_ATSTART): pcre2_match adds them, PCRE2's JIT code called on its own does not
    // (Pcre2Bytes.TheMatchOptionsOfThePatternsStartHoldOnEveryMatchOfTheJit,
    // Pcre2Regex.TheSettingsAtThePatternsStartHoldWithTheJit).
    static uint32_t startMatchOptions(const PatternTokens& tokens);
    // Whether a match may be cut into runs of start positions, as far as the reading tells: read
    // whole, with no \G, which names the start offset, and no verb, such as (*COMMIT), that ends the
    // whole search (Pcre2Bytes.ASearchAskingItsStopFindsWhatOneSearchFinds).
    static bool startsMaySplit(const PatternTokens& tokens);
    // PCRE2 10.42's JIT, of every width and mode, misses matches of a lazy repeat that ends an
    // atomic group or a branch of one, within other groups too: (?>x+?)y and (?>(x+?))y find no
    // "xy" in "xxy". There such a repeat takes its fewest, as the count written out does, which the
    // JIT matches right: the tokens of those repeats, which the JIT's text writes so
    // (PatternDifferential.ALazyRepeatThatEndsAnAtomicGroupMissesNoMatch,
    // Pcre2Regex.ALazyRepeatThatEndsAnAtomicGroupMissesNoMatchWithTheJit).
    static std::vector<qsizetype> laziesEndingAtomicGroups(const PatternTokens& tokens);
    // PCRE2 10.42's JIT keeps what a capturing group took at an earlier start where the group,
    // repeated by a possessive * ({0,}+), matches nothing at the match's own: (\d)*+s reports the
    // group set at "8" for the match "s" in "8 s", and (d)*+x\1 finds "xd" in "d xd", where there is
    // no match. The same repeat of a group that holds the capturing group alone means the same, and
    // the JIT matches it right, its stack as small: the tokens of those repeats, whose groups the
    // JIT's text writes so
    // (PatternDifferential.APossessiveStarOfAGroupKeepsNoCaptureOfAnEarlierStart,
    // Pcre2Regex.APossessiveStarOfAGroupKeepsNoCaptureOfAnEarlierStartWithTheJit).
    static std::vector<qsizetype> possessiveStarsOfGroups(const PatternTokens& tokens);
    // The pattern written as PCRE2's JIT reads it right, by the rules of the .cpp (each a fault of
    // the JIT and the form that steps round it); the pattern itself where no rule changes it; none
    // where the reading stops short of the pattern's end, where text a rule must change may stand.
    // For the width's subjects: on text only the lazy repeats, the classes under (*UCP) and
    // (*NO_JIT), as text holds no unit that is not UTF-16.
    static std::optional<QString> writtenForJit(const PatternTokens& tokens, Width width);

    // PCRE2's message for an error code.
    static QString errorText(int errorCode);
    // A match's return code: true for a match, false for none, Pcre2MatchError for any other.
    static bool matched(int rc)
    {
        if (rc >= 0)
            return true;
        if (rc == PCRE2_ERROR_NOMATCH)
            return false;
        throw Pcre2MatchError(rc);
    }
    // The JIT compile of a code: whether it made JIT code. With (*NO_JIT) in the pattern the
    // compile succeeds and makes none, which pcre2_jit_match refuses on every subject.
    static bool jitCompile(pcre2_code_8* code);
    static bool jitCompile(pcre2_code_16* code);
    // Only the JIT runs the text written for it (jitPattern): where that text is the one typed, the
    // typed code gets the JIT; otherwise the written text, compiled by compileWritten, takes the
    // typed code's place only where the JIT takes it, and the interpreter, which matches right, runs
    // the pattern as typed. True when code (perhaps replaced) runs in the JIT.
    template <class Code, class CompileWritten>
    static bool takeJitCode(Code*& code, bool writtenIsTyped, CompileWritten compileWritten)
    {
        if (writtenIsTyped)
            return jitCompile(code);
        Code* written = compileWritten();
        if (!written)
            return false;
        if (!jitCompile(written)) {
            freeCode(written);
            return false;
        }
        freeCode(code);
        code = written;
        return true;
    }
    static void freeCode(pcre2_code_8* code) { pcre2_code_free_8(code); }
    static void freeCode(pcre2_code_16* code) { pcre2_code_free_16(code); }

private:
    QString mPattern;
    uint32_t mCompileOptions = 0;
    uint32_t mMatchOptions = 0;
    std::optional<QString> mJitPattern;
    bool mStartsMaySplit = false;
    Starts mStarts;
    bool mDotStarTied = false;
};
