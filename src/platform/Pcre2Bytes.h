#pragma once

#include "platform/Exceptions.h"
#include "platform/Pcre2Plan.h"

#include <QString>
#include <functional>
#include <memory>

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

// A pattern compiled by PCRE2's 8-bit library for scanning raw UTF-8 bytes of a file. Invalid
// UTF-8 never matches a character but does not stop the scan.
class Pcre2Bytes
{
public:
    // Throws RegexException with PCRE2's message and the offset of the fault. jit: run the JIT where
    // the pattern's plan lets it. asciiForm: also make the form asciiCode() gives, for a matcher
    // that is told which subjects are ASCII alone.
    static std::shared_ptr<const Pcre2Bytes> compile(const QString& pattern, uint32_t extraOptions = 0,
                                                     bool jit = true, bool asciiForm = false);

    ~Pcre2Bytes();
    Pcre2Bytes(const Pcre2Bytes&) = delete;
    Pcre2Bytes& operator=(const Pcre2Bytes&) = delete;

    const QString& pattern() const { return mPlan.pattern(); }
    // How the pattern is compiled and matched, with the facts of the code that runs.
    const Pcre2Plan& plan() const { return mPlan; }
    pcre2_code_8* code() const { return mCode; }
    bool isJitCompiled() const { return mJit; }
    // What every match is given (Pcre2Plan::matchOptions).
    uint32_t matchOptions() const { return mPlan.matchOptions(); }
    // Whether a search may be split into runs of start positions with the same result (see
    // Pcre2Plan::splitsStarts: not where the code is anchored, which a run would move).
    bool splitsStarts() const { return mPlan.splitsStarts(); }
    // Capturing groups of the pattern, the whole match not counted.
    int captureCount() const;
    // PCRE2 ties a pattern that begins with .* to the subject's start and its lines' (to the start
    // offset, with (?s)): no later start can match where none of those does, as long as . steps
    // over every byte. It steps over none that is not UTF-8, so a match that begins after such a
    // byte is missed: the matcher tries those starts too. The pattern compiled without that tie
    // (PCRE2_NO_DOTSTAR_ANCHOR), run by the JIT where the tied code is, for a subject of many lines
    // or a match that began past such a byte; null where PCRE2 ties nothing.
    pcre2_code_8* untiedCode() const { return mUntiedCode; }
    bool isUntiedJitCompiled() const { return mUntiedJit; }
    // The pattern compiled for bytes that are all ASCII, where it is ASCII itself: on such a subject
    // it matches just as the UTF-8 one does, and its JIT code steps over a byte at a time rather
    // than decoding each character. Null when there is none.
    pcre2_code_8* asciiCode() const { return mAsciiCode; }

private:
    Pcre2Bytes(Pcre2Plan plan, pcre2_code_8* code, bool jit);

    Pcre2Plan mPlan;
    pcre2_code_8* mCode;
    pcre2_code_8* mAsciiCode = nullptr;
    pcre2_code_8* mUntiedCode = nullptr;
    bool mUntiedJit = false;
    bool mJit;
};

// One reusable match data and JIT stack for a pattern: a scan allocates nothing per subject.
class Pcre2BytesMatcher
{
public:
    explicit Pcre2BytesMatcher(std::shared_ptr<const Pcre2Bytes> regex);
    ~Pcre2BytesMatcher();
    Pcre2BytesMatcher(const Pcre2BytesMatcher&) = delete;
    Pcre2BytesMatcher& operator=(const Pcre2BytesMatcher&) = delete;

    // Asked between runs of start positions on a long subject, and between the starts after bytes
    // that are not UTF-8 (see untiedCode); true stops the match with CancelledException. A pattern
    // can need minutes on one long line without reaching PCRE2's match limit (each start position
    // is cheap, there are just many), so a cancel must reach inside the match.
    void setStop(std::function<bool()> stop)
    {
        mStop = std::move(stop);
        chooseDirectCode();
    }

    // The first match from startOffset on of the pattern as written, a leading .* tying it to no
    // start (see untiedCode). True on a match, false when there is none; a match error (match
    // limit, JIT stack...) throws Pcre2MatchError and is never read as "no match". ascii: the
    // subject holds ASCII alone, so the pattern's ASCII form may run.
    bool match(const char* subject, size_t length, size_t startOffset = 0, uint32_t options = 0,
               bool ascii = false);
    // As match(), but tried only at the starts PCRE2 ties a leading .* to: for a scan over many
    // lines at once, which matches again on its own the lines that hold a byte that is not UTF-8.
    // Where a pattern matches most lines it runs once a line: the common case takes one call.
    bool matchTied(const char* subject, size_t length, size_t startOffset = 0)
    {
        if (startOffset > length)
            return false;
        if (!mDirectCode)
            return matchTiedInRuns(subject, length, startOffset);
        const int rc = pcre2_jit_match_8(mDirectCode, reinterpret_cast<PCRE2_SPTR8>(subject), length,
                                         startOffset, mMatchOptions, mData, mContext);
        return Pcre2Plan::matched(rc);
    }
    // Byte offsets of the whole match, valid after a successful match.
    size_t matchStart() const { return mOvector[0]; }
    // Where the last successful match began (before \K moved its start).
    qint64 startChar() const { return qint64(pcre2_get_startchar_8(mData)); }
    size_t matchEnd() const { return mOvector[1]; }
    // Start and end of every group in pairs, PCRE2_UNSET for an unset group; valid after a match.
    const size_t* ovector() const { return mOvector; }

private:
    void chooseDirectCode();
    bool matchTiedInRuns(const char* subject, size_t length, size_t startOffset);
    int matchOnce(pcre2_code_8* code, const char* subject, size_t length, size_t startOffset,
                  uint32_t options);
    // One match of the code, in runs of start positions where the subject is long.
    int matchCode(pcre2_code_8* code, const char* subject, size_t length, size_t startOffset,
                  uint32_t options);
    // The tied code's match at the starts after each byte from startOffset on that is not UTF-8.
    int matchAfterInvalidBytes(pcre2_code_8* code, const char* subject, size_t length, size_t startOffset,
                               uint32_t options);

    std::shared_ptr<const Pcre2Bytes> mRegex;
    std::function<bool()> mStop;
    pcre2_match_data_8* mData = nullptr;
    pcre2_match_context_8* mContext = nullptr;
    pcre2_jit_stack_8* mJitStack = nullptr;
    PCRE2_SIZE* mOvector = nullptr;
    // The pattern's JIT code when a match of it is never cut into runs of starts: one call a match.
    pcre2_code_8* mDirectCode = nullptr;
    // What every call of the JIT code adds (Pcre2Plan::matchOptions).
    uint32_t mMatchOptions = 0;
};
