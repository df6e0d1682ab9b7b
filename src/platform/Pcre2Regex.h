#pragma once

#include "platform/Exceptions.h"
#include "platform/Pcre2Plan.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>
#include <memory>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

// A pattern compiled by PCRE2's 16-bit library for matching QString text in memory.
// Compiled once, immutable, and shared by every matcher that uses it.
class Pcre2Regex
{
public:
    // Every in-memory pattern is UTF with invalid-UTF matching; extra options are added on top.
    static constexpr uint32_t kBaseOptions = Pcre2Plan::kBaseOptions;

    // Throws Pcre2CompileError (a RegexException) with PCRE2's message and the offset of the fault.
    // jit: run the JIT where the pattern's plan lets it.
    static std::shared_ptr<const Pcre2Regex> compile(const QString& pattern, uint32_t extraOptions = 0,
                                                     bool jit = false);
    // The compile error text ("message at offset N"), or an empty string when the pattern compiles.
    static QString compileError(const QString& pattern, uint32_t extraOptions = 0);
    static QString errorText(int errorCode) { return Pcre2Plan::errorText(errorCode); }

    ~Pcre2Regex();
    Pcre2Regex(const Pcre2Regex&) = delete;
    Pcre2Regex& operator=(const Pcre2Regex&) = delete;

    const QString& pattern() const { return mPattern; }
    const Pcre2Plan& plan() const { return mPlan; }
    pcre2_code_16* code() const { return mCode; }
    // Whether the pattern has JIT code, which pcre2_jit_match runs given matchOptions().
    bool isJitCompiled() const { return mJit; }
    uint32_t matchOptions() const { return mPlan.matchOptions(); }
    // Whether a match may be cut into runs of start positions with the same result: compiled with
    // PCRE2_USE_OFFSET_LIMIT, and not where the code is anchored, which a run would move (see
    // Pcre2Plan::splitsStarts).
    bool splitsStarts() const
    {
        return (mPlan.compileOptions() & PCRE2_USE_OFFSET_LIMIT) != 0 && mPlan.splitsStarts();
    }
    int captureCount() const { return mCaptureCount; }
    // Group names in group-number order; unnamed groups have an empty name. Index 0 is the whole match.
    const QStringList& groupNames() const { return mGroupNames; }
    int groupNumber(const QString& name) const;

    // Replaces the first (or every) match; throws RegexException on an error such as a missing group
    // or one that took no part in the match.
    QString substitute(const QString& subject, const QString& replacement, bool global = false) const;

private:
    Pcre2Regex(QString pattern, Pcre2Plan plan, pcre2_code_16* code, bool jit);

    QString mPattern;
    Pcre2Plan mPlan;
    pcre2_code_16* mCode;
    bool mJit;
    int mCaptureCount = 0;
    QStringList mGroupNames;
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
