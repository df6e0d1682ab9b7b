/*
 * Compiles a pattern with PCRE2's 16-bit library, then matches or substitutes over QString text
 * with the resulting code. Compiling goes through a plan that supplies the options and the text
 * for the JIT; the code is then held in an immutable object that matchers share by shared_ptr.
 * Each matcher owns its own match data, context and JIT stack, which a match overwrites, so the
 * group accessors speak of the latest match and need a successful one first. Return codes travel
 * raw up to one place, where they become true, false or an exception.
 */
#include "platform/Pcre2Regex.h"

#include "platform/MatchRuns.h"

#include <algorithm>
#include <vector>

namespace {

PCRE2_SPTR16 units(QStringView text)
{
    // A null text (an empty QString()) has no data pointer, and PCRE2 refuses a null pattern or
    // subject even when it is empty.
    static const char16_t kEmpty[1] = {u'\0'};
    return reinterpret_cast<PCRE2_SPTR16>(text.utf16() ? text.utf16() : kEmpty);
}

} // namespace

std::shared_ptr<const Pcre2Regex> Pcre2Regex::compile(const QString& pattern, uint32_t extraOptions, bool jit)
{
    const PatternTokens tokens(pattern, PatternTokens::runtimeVersion(), extraOptions);
    Pcre2Plan plan(tokens, Pcre2Plan::Width::Text, extraOptions);
    const uint32_t options = plan.compileOptions();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_16* code = pcre2_compile_16(units(pattern), PCRE2_SIZE(pattern.size()), options, &errorCode,
                                           &errorOffset, nullptr);
    // The typed pattern is compiled first, so a syntax error and its offset refer to what the
    // caller wrote, not to the text written for the JIT.
    if (!code)
        throw Pcre2CompileError(errorText(errorCode), qsizetype(errorOffset));
    bool jitted = false;
    // A failure to compile the JIT's text is not an error: takeJitCode then leaves code as it was
    // and the interpreter runs the typed pattern. Whatever the lambda writes to errorCode is not
    // read.
    if (const std::optional<QString>& source = plan.jitPattern(); jit && source)
        jitted = Pcre2Plan::takeJitCode(code, *source == pattern, [&] {
            return pcre2_compile_16(units(*source), PCRE2_SIZE(source->size()), options, &errorCode,
                                    &errorOffset, nullptr);
        });
    // Read only now, since takeJitCode may have freed the first code and put another in its place.
    plan.setCompiled(Pcre2Plan::startsOf(code), false);
    return std::shared_ptr<const Pcre2Regex>(new Pcre2Regex(pattern, std::move(plan), code, jitted));
}

QString Pcre2Regex::compileError(const QString& pattern, uint32_t extraOptions)
{
    try {
        compile(pattern, extraOptions);
        return {};
    } catch (const RegexException& e) {
        return e.message();
    }
}

// Takes ownership of code, which the destructor frees.
Pcre2Regex::Pcre2Regex(QString pattern, Pcre2Plan plan, pcre2_code_16* code, bool jit)
    : mPattern(std::move(pattern)), mPlan(std::move(plan)), mCode(code), mJit(jit)
{
    uint32_t captures = 0;
    pcre2_pattern_info_16(mCode, PCRE2_INFO_CAPTURECOUNT, &captures);
    mCaptureCount = int(captures);
    // One slot for each number from 0 to the capture count, so that a name can be stored by group
    // number below.
    for (int i = 0; i <= mCaptureCount; ++i)
        mGroupNames.append(QString());

    uint32_t nameCount = 0;
    uint32_t entrySize = 0;
    PCRE2_SPTR16 table = nullptr;
    pcre2_pattern_info_16(mCode, PCRE2_INFO_NAMECOUNT, &nameCount);
    pcre2_pattern_info_16(mCode, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info_16(mCode, PCRE2_INFO_NAMETABLE, &table);
    for (uint32_t i = 0; i < nameCount; ++i) {
        // An entry is the group number in one unit, then the zero-terminated name; entrySize
        // counts units, not bytes. For (?<year>\d+) the entry is 1, y, e, a, r, 0 with entrySize
        // 6, and mGroupNames[1] becomes "year".
        const PCRE2_SPTR16 entry = table + i * entrySize;
        const int number = int(entry[0]);
        const auto* name = reinterpret_cast<const char16_t*>(entry + 1);
        if (number >= 0 && number <= mCaptureCount)
            mGroupNames[number] = QString::fromUtf16(name);
    }
}

Pcre2Regex::~Pcre2Regex()
{
    pcre2_code_free_16(mCode);
}

// Where several groups share a name, the lowest number wins; -1 means that no group has it.
int Pcre2Regex::groupNumber(const QString& name) const
{
    for (int i = 1; i < mGroupNames.size(); ++i)
        if (mGroupNames[i] == name)
            return i;
    return -1;
}

// Tries again at most once for a short buffer and once for a small JIT stack; any other error, or
// the same one again, throws. Without a match PCRE2 returns 0 and copies the subject, so the
// result is the subject unchanged.
QString Pcre2Regex::substitute(const QString& subject, const QString& replacement, bool global) const
{
    // Only the length asked for when the output does not fit: a group that took no part in the
    // match is PCRE2's "requested value is not set", as with no substitution options.
    uint32_t options = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    if (global)
        options |= PCRE2_SUBSTITUTE_GLOBAL;
    std::vector<PCRE2_UCHAR16> output(size_t(subject.size() + replacement.size()) + 64);
    std::unique_ptr<pcre2_match_context_16, decltype(&pcre2_match_context_free_16)> context(
        nullptr, pcre2_match_context_free_16);
    std::unique_ptr<pcre2_jit_stack_16, decltype(&pcre2_jit_stack_free_16)> stack(nullptr,
                                                                                  pcre2_jit_stack_free_16);
    bool grown = false;
    for (;;) {
        // Set anew on each pass, because PCRE2 overwrites it with the length written or needed.
        PCRE2_SIZE outLength = output.size();
        const int rc = pcre2_substitute_16(mCode, units(subject), PCRE2_SIZE(subject.size()), 0, options,
                                           nullptr, context.get(), units(replacement),
                                           PCRE2_SIZE(replacement.size()), output.data(), &outLength);
        if (rc >= 0)
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(output.data()), qsizetype(outLength));
        if (rc == PCRE2_ERROR_NOMEMORY && !grown) {
            // With PCRE2_SUBSTITUTE_OVERFLOW_LENGTH, outLength now holds the size the whole result
            // needs, so one resize is enough.
            output.resize(outLength + 1);
            grown = true;
            continue;
        }
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !stack) {
            context.reset(pcre2_match_context_create_16(nullptr));
            stack.reset(
                pcre2_jit_stack_create_16(Pcre2Plan::kJitStackStart, Pcre2Plan::kJitStackMax, nullptr));
            if (context && stack) {
                pcre2_jit_stack_assign_16(context.get(), nullptr, stack.get());
                continue;
            }
        }
        throw RegexException(errorText(rc));
    }
}

Pcre2Matcher::Pcre2Matcher(std::shared_ptr<const Pcre2Regex> regex) : mRegex(std::move(regex)), mData(nullptr)
{
    // Tests the member, as the parameter has been moved from by now.
    if (!mRegex)
        throw NilObjectException(QStringLiteral("Pcre2Matcher needs a compiled pattern"));
    mData = pcre2_match_data_create_from_pattern_16(mRegex->code(), nullptr);
}

Pcre2Matcher::~Pcre2Matcher()
{
    // Members never created are still null, which PCRE2's free functions accept.
    pcre2_jit_stack_free_16(mJitStack);
    pcre2_match_context_free_16(mContext);
    pcre2_match_data_free_16(mData);
}

// The limit lives in the same context as the JIT stack and the offset limit, so the context is
// created once and kept.
void Pcre2Matcher::setMatchLimit(uint32_t limit)
{
    if (!mContext)
        mContext = pcre2_match_context_create_16(nullptr);
    if (!mContext)
        throw RegexException(QStringLiteral("no memory for a match context"));
    pcre2_set_match_limit_16(mContext, limit);
}

// Returns PCRE2's code untranslated. When the JIT stack runs out, the match is repeated once with
// a larger stack, which stays assigned for later matches; if that runs out too, or cannot be made,
// the stack-limit error is returned.
int Pcre2Matcher::matchOnce(QStringView subject, qsizetype startOffset, uint32_t options)
{
    options |= mRegex->matchOptions();
    int rc = pcre2_match_16(mRegex->code(), units(subject), PCRE2_SIZE(subject.size()),
                            PCRE2_SIZE(startOffset), options, mData, mContext);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !mJitStack) {
        if (!mContext)
            mContext = pcre2_match_context_create_16(nullptr);
        if (mContext)
            mJitStack =
                pcre2_jit_stack_create_16(Pcre2Plan::kJitStackStart, Pcre2Plan::kJitStackMax, nullptr);
        if (mJitStack) {
            pcre2_jit_stack_assign_16(mContext, nullptr, mJitStack);
            rc = pcre2_match_16(mRegex->code(), units(subject), PCRE2_SIZE(subject.size()),
                                PCRE2_SIZE(startOffset), options, mData, mContext);
        }
    }
    return rc;
}

bool Pcre2Matcher::match(QStringView subject, qsizetype startOffset, uint32_t options)
{
    // An offset equal to the size is allowed, since a pattern such as $ can match empty at the
    // end. Outside the range the match data is left untouched.
    if (startOffset < 0 || startOffset > subject.size())
        return false;
    const qsizetype length = subject.size();
    int rc = PCRE2_ERROR_NOMATCH;
    if (!MatchRuns::cuts(mStop, mRegex->splitsStarts(), length - startOffset, 2)) {
        rc = matchOnce(subject, startOffset, options);
    } else {
        if (!mContext)
            mContext = pcre2_match_context_create_16(nullptr);
        if (!mContext)
            throw RegexException(QStringLiteral("no memory for a match context"));
        // Each run is given the whole subject and only its range of starts is limited, so
        // lookbehind sees the text before the run and offsets count from the subject's start. The
        // first lambda reports a low surrogate, the second half of a character, where no start
        // belongs.
        rc = MatchRuns::match(
            length, startOffset, 2, mStop, [&](qint64 k) { return subject[k].isLowSurrogate(); },
            [&](PCRE2_SIZE limit) { pcre2_set_offset_limit_16(mContext, limit); },
            [&](qint64 from) { return matchOnce(subject, from, options); });
    }
    return Pcre2Plan::matched(rc);
}

bool Pcre2Matcher::isSet(int group) const
{
    if (group < 0 || group >= groupCount())
        return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(mData);
    // Group n has its start at 2n and its end at 2n + 1. Matching (a)|(b) on "b" leaves group 1 at
    // PCRE2_UNSET, while group 2 runs from 0 to 1.
    return ovector[2 * group] != PCRE2_UNSET;
}

qsizetype Pcre2Matcher::start(int group) const
{
    return isSet(group) ? qsizetype(pcre2_get_ovector_pointer_16(mData)[2 * group]) : -1;
}

qsizetype Pcre2Matcher::end(int group) const
{
    return isSet(group) ? qsizetype(pcre2_get_ovector_pointer_16(mData)[2 * group + 1]) : -1;
}

// The match data gives offsets only, so subject must be the text that was matched.
QString Pcre2Matcher::text(QStringView subject, int group) const
{
    return isSet(group) ? subject.mid(start(group), end(group) - start(group)).toString() : QString();
}

// Unset groups keep their place as -1, -1: (a)|(b) on "b" gives 0, 1, -1, -1, 0, 1.
MatchGroups Pcre2Matcher::groups() const
{
    MatchGroups result;
    result.offsets.reserve(groupCount() * 2);
    for (int i = 0; i < groupCount(); ++i) {
        result.offsets.append(start(i));
        result.offsets.append(end(i));
    }
    return result;
}
