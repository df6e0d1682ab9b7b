#include "platform/Pcre2Bytes.h"

#include "platform/MatchRuns.h"
#include "platform/PatternTokens.h"
#include "platform/Utf8Check.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

pcre2_code_8* compileBytes(const QByteArray& bytes, uint32_t options, int& errorCode, PCRE2_SIZE& errorOffset)
{
    return pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(bytes.constData()), PCRE2_SIZE(bytes.size()),
                           options, &errorCode, &errorOffset, nullptr);
}

// The pattern without UTF-8, where that means the same on ASCII subjects: its text is ASCII (a
// character beyond it would be its bytes one by one), names no verb such as (*UTF) and no script
// run, and compiles (\x{100} and up, \N{U+...} do not); and with the same groups, and JIT code.
pcre2_code_8* asciiFormOf(const QByteArray& bytes, const PatternTokens& tokens, uint32_t options,
                          int captures)
{
    using Group = PatternTokens::Group;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return nullptr;
    if (!tokens.readWhole() || tokens.has(PatternTokens::Kind::Verb) ||
        std::any_of(tokens.begin(), tokens.end(), [](const PatternTokens::Token& token) {
            return token.kind == PatternTokens::Kind::GroupOpen &&
                   (token.group == Group::ScriptRun || token.group == Group::AtomicScriptRun);
        }))
        return nullptr;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_8* code =
        compileBytes(bytes, options & ~(PCRE2_UTF | PCRE2_MATCH_INVALID_UTF), errorCode, errorOffset);
    if (!code)
        return nullptr;
    uint32_t count = 0;
    pcre2_pattern_info_8(code, PCRE2_INFO_CAPTURECOUNT, &count);
    if (int(count) != captures || !Pcre2Plan::jitCompile(code)) {
        pcre2_code_free_8(code);
        return nullptr;
    }
    return code;
}

// The code compiled from the same bytes with PCRE2_NO_DOTSTAR_ANCHOR, where that unties its
// starts. jit: JIT-compiled where the tied code is, as the two must read a byte that is not UTF-8
// alike (the interpreter ends a subject before one, where \Z and $ match); jitted tells.
pcre2_code_8* untiedFormOf(const QByteArray& bytes, uint32_t options, const pcre2_code_8* code, bool jit,
                           bool& jitted)
{
    jitted = false;
    if ((options & (PCRE2_LITERAL | PCRE2_NO_DOTSTAR_ANCHOR)) != 0)
        return nullptr;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_8* untied = compileBytes(bytes, options | PCRE2_NO_DOTSTAR_ANCHOR, errorCode, errorOffset);
    if (!untied)
        return nullptr;
    const Pcre2Plan::Starts tiedStarts = Pcre2Plan::startsOf(code);
    const Pcre2Plan::Starts untiedStarts = Pcre2Plan::startsOf(untied);
    if (untiedStarts.anchored == tiedStarts.anchored && untiedStarts.lineStarts == tiedStarts.lineStarts) {
        pcre2_code_free_8(untied);
        return nullptr;
    }
    jitted = jit && Pcre2Plan::jitCompile(untied);
    return untied;
}

} // namespace

std::shared_ptr<const Pcre2Bytes> Pcre2Bytes::compile(const QString& pattern, uint32_t extraOptions, bool jit,
                                                      bool asciiForm)
{
    const QByteArray bytes = pattern.toUtf8();
    const PatternTokens tokens(pattern, PatternTokens::runtimeVersion(), extraOptions);
    Pcre2Plan plan(tokens, Pcre2Plan::Width::Bytes, extraOptions);
    // The matcher's runs of start positions on a long subject move PCRE2's offset limit. The plan,
    // which the library's PCRE2 mode takes too, leaves the option out: the library cuts no match
    // into runs, and the option slows its matching.
    const uint32_t options = plan.compileOptions() | PCRE2_USE_OFFSET_LIMIT;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_8* code = compileBytes(bytes, options, errorCode, errorOffset);
    if (!code) {
        // Report the offset in characters of the pattern as the user typed it.
        const qsizetype charOffset = QString::fromUtf8(bytes.left(qsizetype(errorOffset))).size();
        throw RegexException(Pcre2Plan::errorText(errorCode) + QStringLiteral(" at offset ") +
                             QString::number(charOffset));
    }
    // The bytes the code that runs was compiled from. Only the JIT runs a rewritten pattern;
    // without it the interpreter, which matches right, runs the one typed.
    QByteArray compiled = bytes;
    bool jitted = false;
    if (jit && plan.jitPattern()) {
        const QByteArray source = plan.jitPattern()->toUtf8();
        jitted = Pcre2Plan::takeJitCode(
            code, source == bytes, [&] { return compileBytes(source, options, errorCode, errorOffset); });
        if (jitted)
            compiled = source;
    }
    std::shared_ptr<Pcre2Bytes> result(new Pcre2Bytes(plan, code, jitted));
    result->mUntiedCode = untiedFormOf(compiled, options, code, jitted, result->mUntiedJit);
    result->mPlan.setCompiled(Pcre2Plan::startsOf(code), result->mUntiedCode != nullptr);
    // Without the JIT both forms run in the interpreter, which gains little from it.
    if (asciiForm && jitted && (options & PCRE2_LITERAL) == 0)
        result->mAsciiCode = asciiFormOf(compiled, tokens, options, result->captureCount());
    return result;
}

Pcre2Bytes::Pcre2Bytes(Pcre2Plan plan, pcre2_code_8* code, bool jit)
    : mPlan(std::move(plan)), mCode(code), mJit(jit)
{
}

int Pcre2Bytes::captureCount() const
{
    uint32_t count = 0;
    pcre2_pattern_info_8(mCode, PCRE2_INFO_CAPTURECOUNT, &count);
    return int(count);
}

Pcre2Bytes::~Pcre2Bytes()
{
    pcre2_code_free_8(mUntiedCode);
    pcre2_code_free_8(mAsciiCode);
    pcre2_code_free_8(mCode);
}

Pcre2BytesMatcher::Pcre2BytesMatcher(std::shared_ptr<const Pcre2Bytes> regex) : mRegex(std::move(regex))
{
    if (!mRegex)
        throw NilObjectException(QStringLiteral("Pcre2BytesMatcher needs a compiled pattern"));
    mData = pcre2_match_data_create_from_pattern_8(mRegex->code(), nullptr);
    mContext = pcre2_match_context_create_8(nullptr);
    if (mRegex->isJitCompiled()) {
        mJitStack = pcre2_jit_stack_create_8(Pcre2Plan::kJitStackStart, Pcre2Plan::kJitStackMax, nullptr);
        pcre2_jit_stack_assign_8(mContext, nullptr, mJitStack);
    }
    mOvector = pcre2_get_ovector_pointer_8(mData);
    mMatchOptions = mRegex->matchOptions();
    chooseDirectCode();
}

void Pcre2BytesMatcher::chooseDirectCode()
{
    // matchCode's runs need a stop to ask and a pattern whose result they keep.
    const bool inRuns = mStop && mRegex->splitsStarts();
    mDirectCode = mRegex->isJitCompiled() && !inRuns ? mRegex->code() : nullptr;
}

Pcre2BytesMatcher::~Pcre2BytesMatcher()
{
    pcre2_jit_stack_free_8(mJitStack);
    pcre2_match_context_free_8(mContext);
    pcre2_match_data_free_8(mData);
}

int Pcre2BytesMatcher::matchOnce(pcre2_code_8* code, const char* subject, size_t length, size_t startOffset,
                                 uint32_t options)
{
    const auto* units = reinterpret_cast<PCRE2_SPTR8>(subject);
    const bool jit = code == mRegex->untiedCode() ? mRegex->isUntiedJitCompiled() : mRegex->isJitCompiled();
    options |= mMatchOptions;
    return jit ? pcre2_jit_match_8(code, units, length, startOffset, options, mData, mContext)
               : pcre2_match_8(code, units, length, startOffset, options, mData, mContext);
}

int Pcre2BytesMatcher::matchCode(pcre2_code_8* code, const char* subject, size_t length, size_t startOffset,
                                 uint32_t options)
{
    if (!MatchRuns::cuts(mStop, mRegex->splitsStarts(), qint64(length - startOffset), 1))
        return matchOnce(code, subject, length, startOffset, options);
    return MatchRuns::match(
        qint64(length), qint64(startOffset), 1, mStop,
        [&](qint64 k) { return isContinuationByte(subject[k]); },
        [&](PCRE2_SIZE limit) { pcre2_set_offset_limit_8(mContext, limit); },
        [&](qint64 from) { return matchOnce(code, subject, length, size_t(from), options); });
}

int Pcre2BytesMatcher::matchAfterInvalidBytes(pcre2_code_8* code, const char* subject, size_t length,
                                              size_t startOffset, uint32_t options)
{
    // Over many lines a tied code tries every line's start after the one asked for, which may lie
    // past the first match: the untied code tries each start in order.
    if (std::memchr(subject + startOffset, '\n', length - startOffset))
        return matchCode(mRegex->untiedCode(), subject, length, startOffset, options);
    // Within one line . takes every character up to such a byte: where a match begins inside a run
    // of UTF-8, one begins at its start. So the starts after those bytes are all there is to try.
    for (qint64 at = Utf8Check::firstInvalid(subject, qint64(startOffset), qint64(length)); at >= 0;
         at = Utf8Check::firstInvalid(subject, at, qint64(length))) {
        ++at;
        if (mStop && mStop())
            throw CancelledException(QStringLiteral("The search was cancelled"));
        const int rc = matchOnce(code, subject, length, size_t(at), options);
        if (rc != PCRE2_ERROR_NOMATCH)
            return rc;
    }
    return PCRE2_ERROR_NOMATCH;
}

bool Pcre2BytesMatcher::match(const char* subject, size_t length, size_t startOffset, uint32_t options,
                              bool ascii)
{
    if (startOffset > length)
        return false;
    pcre2_code_8* code = ascii && mRegex->asciiCode() ? mRegex->asciiCode() : mRegex->code();
    if (ascii || !mRegex->untiedCode())
        return Pcre2Plan::matched(matchCode(code, subject, length, startOffset, options));
    // A tied code's runs of starts on a long subject try starts within a run of UTF-8, which a byte
    // that is not UTF-8 before them can make match later than the first match: only a subject of
    // UTF-8 is matched in runs, as any other pattern.
    if (MatchRuns::cuts(mStop, mRegex->splitsStarts(), qint64(length - startOffset), 1) &&
        Utf8Check::isValid(subject + startOffset, qint64(length - startOffset)))
        return Pcre2Plan::matched(matchCode(code, subject, length, startOffset, options));
    // Most subjects are UTF-8, where the tied starts are the only ones that can match: the bytes
    // are looked at only where those do not, or where a match begins at a later line's start.
    const int rc = matchOnce(code, subject, length, startOffset, options);
    if (rc == PCRE2_ERROR_NOMATCH)
        return Pcre2Plan::matched(matchAfterInvalidBytes(code, subject, length, startOffset, options));
    const qint64 begun = rc >= 0 ? qint64(pcre2_get_startchar_8(mData)) : qint64(startOffset);
    if (begun > qint64(startOffset) && Utf8Check::firstInvalid(subject, qint64(startOffset), begun) >= 0)
        return Pcre2Plan::matched(matchCode(mRegex->untiedCode(), subject, length, startOffset, options));
    return Pcre2Plan::matched(rc);
}

bool Pcre2BytesMatcher::matchTiedInRuns(const char* subject, size_t length, size_t startOffset)
{
    return Pcre2Plan::matched(matchCode(mRegex->code(), subject, length, startOffset, 0));
}
