#pragma once

#include "platform/Exceptions.h"
#include "platform/PatternTokens.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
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

// A pattern compiled by PCRE2's 16-bit library for matching QString text in memory.
// Compiled once, immutable, and shared by every matcher that uses it.
class Pcre2Regex
{
public:
    // Every in-memory pattern is UTF with invalid-UTF matching; extra options are added on top.
    static constexpr uint32_t kBaseOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    // The JIT stack of every matcher, the file scan's and the text's alike, so a line the scan
    // matched matches in its text too. PCRE2's own 32 KiB runs out on a line of a thousand
    // characters under a repeated group.
    static constexpr size_t kJitStackStart = 32 * 1024;
    static constexpr size_t kJitStackMax = 4 * 1024 * 1024;

    // Throws Pcre2CompileError (a RegexException) with PCRE2's message and the offset of the fault.
    static std::shared_ptr<const Pcre2Regex> compile(const QString& pattern, uint32_t extraOptions = 0,
                                                     bool jit = false);
    // PCRE2_NO_AUTO_POSSESS for a pattern with \h, \v or \R (in a class too), an atomic group,
    // a possessive repeat of a group or a call, or one whose reading cannot tell, else 0. PCRE2 10.42 makes a
    // repeat possessive when it takes the next item to share no character with it, and takes \S,
    // . and \N to share none with those three, though a non-breaking space is both \S and \h:
    // \S+\h then never matches "a\u00A0". Before an atomic group it looks at the group's first
    // item alone, though the group may match nothing: r?(?:k)?+\b then takes the r of "rt" and
    // finds no match at its start. A repeat at the end of a group or of the pattern it makes
    // possessive, though a call of it may go on after it: (?:x(?R)?)a+ then finds "xaaa" in
    // "xxaaa", not the whole. Every compile adds these options.
    static uint32_t exactRepeatOptions(QStringView pattern);
    static uint32_t exactRepeatOptions(const PatternTokens& tokens);
    // The options every compile of the pattern adds: exactRepeatOptions, and PCRE2_NO_DOTSTAR_ANCHOR
    // where (*NOTEMPTY_ATSTART) holds, since the start it names is the one start of the match: a
    // leading .* tied to the line's start would be tried again from later starts.
    static uint32_t addedOptions(const PatternTokens& tokens);
    // Whether PCRE2's JIT code of the pattern, called on its own (pcre2_jit_match), answers as
    // pcre2_match does: not where the settings at its start ask for a match option ((*NOTEMPTY),
    // (*NOTEMPTY_ATSTART)), which pcre2_match alone adds, or for no JIT code at all.
    static bool jitRunsAlone(const PatternTokens& tokens);
    // Whether a match may be cut into runs of start positions with the same result: not with \G,
    // which names the start offset, nor with verbs such as (*COMMIT) that end the whole search, nor
    // where the reading cannot tell.
    static bool startsMaySplit(const PatternTokens& tokens);
    // PCRE2 10.42's JIT, of every width and mode, misses matches of a lazy repeat that ends an
    // atomic group or a branch of one, within other groups too: (?>x+?)y and (?>(x+?))y find no
    // "xy" in "xxy". There such a repeat takes its fewest, as the count written out does, which the
    // JIT matches right: the tokens of those repeats, which the text the JIT compiles writes so
    // (Pcre2Bytes::jitSource, which a compile with the JIT takes here too).
    static std::vector<qsizetype> laziesEndingAtomicGroups(const PatternTokens& tokens);
    // PCRE2_NO_START_OPTIMIZE for a pattern with an atomic group and no verb that acts on where a
    // match starts (which that option would change), else 0. Started at an earlier position,
    // PCRE2 10.42's JIT backtracks into an atomic group's later branch: (?>.+|a)x matches "ax" in
    // "aax", though from that "a" it matches nothing. Every compile adds it.
    static uint32_t everyStartOptions(const PatternTokens& tokens);
    // The compile error text ("message at offset N"), or an empty string when the pattern compiles.
    static QString compileError(const QString& pattern, uint32_t extraOptions = 0);
    static QString errorText(int errorCode);

    ~Pcre2Regex();
    Pcre2Regex(const Pcre2Regex&) = delete;
    Pcre2Regex& operator=(const Pcre2Regex&) = delete;

    const QString& pattern() const { return mPattern; }
    pcre2_code_16* code() const { return mCode; }
    // Whether the pattern has JIT code that may be called on its own (see jitRunsAlone).
    bool isJitCompiled() const { return mJit; }
    // Whether a match may be cut into runs of start positions with the same result: compiled with
    // PCRE2_USE_OFFSET_LIMIT, and without \G, which names the start offset, or verbs such as
    // (*COMMIT) that end the whole search.
    bool splitsStarts() const { return mSplitsStarts; }
    int captureCount() const { return mCaptureCount; }
    // Group names in group-number order; unnamed groups have an empty name. Index 0 is the whole match.
    const QStringList& groupNames() const { return mGroupNames; }
    int groupNumber(const QString& name) const;

    // Replaces the first (or every) match; throws RegexException on an error such as a missing group.
    QString substitute(const QString& subject, const QString& replacement, bool global = false) const;

private:
    Pcre2Regex(QString pattern, pcre2_code_16* code, bool jit, bool startsMaySplit);

    QString mPattern;
    pcre2_code_16* mCode;
    bool mJit;
    bool mSplitsStarts = false;
    int mCaptureCount = 0;
    QStringList mGroupNames;
};

// A match the engine could not finish on a subject (PCRE2's match limit, depth limit, JIT stack
// limit or any other error while matching): no answer about the subject, never read as "no match".
// Its message is PCRE2's own.
class Pcre2MatchError : public RegexException
{
public:
    explicit Pcre2MatchError(int errorCode)
        : RegexException(Pcre2Regex::errorText(errorCode)), mCode(errorCode)
    {
    }
    QString className() const override { return QStringLiteral("Pcre2MatchError"); }
    int errorCode() const noexcept { return mCode; }

private:
    int mCode;
};

// The offsets of one match as plain values, so they stay valid whatever happens to the subject
// or the match data afterwards. An unset group has start and end -1.
struct MatchGroups
{
    QList<qsizetype> offsets; // start0, end0, start1, end1, ...

    int groupCount() const { return int(offsets.size() / 2); }
    bool isSet(int group) const { return group >= 0 && group < groupCount() && offsets[group * 2] >= 0; }
    qsizetype start(int group) const { return isSet(group) ? offsets[group * 2] : -1; }
    qsizetype end(int group) const { return isSet(group) ? offsets[group * 2 + 1] : -1; }
    qsizetype length(int group) const { return isSet(group) ? end(group) - start(group) : 0; }
    QString text(QStringView subject, int group) const
    {
        return isSet(group) ? subject.mid(start(group), length(group)).toString() : QString();
    }
};

// Match data reused across many subjects for one pattern: no allocation per subject.
class Pcre2Matcher
{
public:
    explicit Pcre2Matcher(std::shared_ptr<const Pcre2Regex> regex);
    ~Pcre2Matcher();
    Pcre2Matcher(const Pcre2Matcher&) = delete;
    Pcre2Matcher& operator=(const Pcre2Matcher&) = delete;

    // Asked between runs of start positions on a long subject when the pattern splitsStarts(); true
    // stops the match with CancelledException. Each start of a pattern can be cheap and still take
    // minutes over a long line without reaching the match limit, so a cancel must reach inside.
    void setStop(std::function<bool()> stop) { mStop = std::move(stop); }

    // True on a match, false when there is none. A match error (match limit, depth limit...)
    // throws Pcre2MatchError: it is never read as "no match".
    bool match(QStringView subject, qsizetype startOffset = 0, uint32_t options = 0);
    // Bounds the work of every later match (PCRE2's match limit); a match that needs more fails
    // with PCRE2's "match limit exceeded" instead of running on.
    void setMatchLimit(uint32_t limit);

    const Pcre2Regex& regex() const { return *mRegex; }
    // Valid after a successful match.
    int groupCount() const { return mRegex->captureCount() + 1; }
    bool isSet(int group) const;
    qsizetype start(int group) const;
    qsizetype end(int group) const;
    QString text(QStringView subject, int group) const;
    MatchGroups groups() const;

private:
    int matchOnce(QStringView subject, qsizetype startOffset, uint32_t options);

    std::shared_ptr<const Pcre2Regex> mRegex;
    std::function<bool()> mStop;
    pcre2_match_data_16* mData;
    pcre2_match_context_16* mContext = nullptr;
    // Made on the first match that outgrows PCRE2's own JIT stack.
    pcre2_jit_stack_16* mJitStack = nullptr;
};
