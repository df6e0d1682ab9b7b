#include "platform/Pcre2Regex.h"

#include "platform/MatchRuns.h"
#include "platform/Pcre2Bytes.h"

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

QString Pcre2Regex::errorText(int errorCode)
{
    PCRE2_UCHAR16 buffer[256];
    const int length = pcre2_get_error_message_16(errorCode, buffer, sizeof(buffer) / sizeof(buffer[0]));
    if (length < 0)
        return QStringLiteral("PCRE2 error %1").arg(errorCode);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

uint32_t Pcre2Regex::exactRepeatOptions(QStringView pattern)
{
    return exactRepeatOptions(PatternTokens(pattern.toString()));
}

uint32_t Pcre2Regex::exactRepeatOptions(const PatternTokens& tokens)
{
    using Kind = PatternTokens::Kind;
    // A needless option only costs the shortcut.
    if (!tokens.readWhole())
        return PCRE2_NO_AUTO_POSSESS;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const PatternTokens::Token& token = tokens[i];
        if (token.kind == Kind::Type && (token.code == 'h' || token.code == 'v' || token.code == 'R'))
            return PCRE2_NO_AUTO_POSSESS;
        if (token.kind == Kind::Class && (token.holds('h') || token.holds('v')))
            return PCRE2_NO_AUTO_POSSESS;
        if (token.kind == Kind::GroupOpen && (token.group == PatternTokens::Group::Atomic ||
                                              token.group == PatternTokens::Group::AtomicScriptRun))
            return PCRE2_NO_AUTO_POSSESS;
        if (token.kind == Kind::Quantifier && token.repeat == PatternTokens::Repeat::Possessive && i > 0 &&
            tokens[i - 1].kind == Kind::GroupClose)
            return PCRE2_NO_AUTO_POSSESS;
        // A repeat that ends a group, or the pattern, is made possessive as though nothing came
        // after it, which a call of that group or of the pattern gives something to do.
        if (token.kind == Kind::Call)
            return PCRE2_NO_AUTO_POSSESS;
    }
    return 0;
}

uint32_t Pcre2Regex::addedOptions(const PatternTokens& tokens)
{
    const bool onlyStart = tokens.startSettings().matchOptions & PCRE2_NOTEMPTY_ATSTART;
    return exactRepeatOptions(tokens) | (onlyStart ? PCRE2_NO_DOTSTAR_ANCHOR : 0);
}

bool Pcre2Regex::jitRunsAlone(const PatternTokens& tokens)
{
    const PatternTokens::StartSettings& settings = tokens.startSettings();
    return settings.matchOptions == 0 && !settings.noJit;
}

bool Pcre2Regex::startsMaySplit(const PatternTokens& tokens)
{
    using Kind = PatternTokens::Kind;
    return tokens.readWhole() && !tokens.has(Kind::Verb) &&
           std::none_of(tokens.begin(), tokens.end(), [](const PatternTokens::Token& token) {
               return token.kind == Kind::Anchor && token.code == 'G';
           });
}

std::vector<qsizetype> Pcre2Regex::laziesEndingAtomicGroups(const PatternTokens& tokens)
{
    using Kind = PatternTokens::Kind;
    using Group = PatternTokens::Group;
    std::vector<qsizetype> lazies;
    if (!tokens.readWhole())
        return lazies;
    // The opening tokens of the groups open at each token, innermost last.
    std::vector<qsizetype> open;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const PatternTokens::Token& token = tokens[i];
        if (token.kind == Kind::GroupOpen)
            open.push_back(i);
        else if (token.kind == Kind::GroupClose && !open.empty())
            open.pop_back();
        if (token.kind != Kind::Quantifier || token.repeat != PatternTokens::Repeat::Lazy)
            continue;
        // Whether nothing is matched after the repeat inside an atomic group: only the ends of the
        // groups around it and of their branches come before that group's end. A script run checks
        // what it took, which a longer take may pass.
        qsizetype at = tokens.significantFrom(i + 1);
        for (size_t depth = open.size(); at < tokens.size() && depth > 0;) {
            const PatternTokens::Token& group = tokens[open[depth - 1]];
            if (group.group == Group::ScriptRun || group.group == Group::AtomicScriptRun || group.partner < 0)
                break;
            if (tokens[at].kind == Kind::Bar) {
                at = group.partner;
                continue;
            }
            if (tokens[at].kind != Kind::GroupClose)
                break;
            if (group.group == Group::Atomic) {
                lazies.push_back(i);
                break;
            }
            --depth;
            at = tokens.significantFrom(at + 1);
        }
    }
    return lazies;
}

uint32_t Pcre2Regex::everyStartOptions(const PatternTokens& tokens)
{
    using Kind = PatternTokens::Kind;
    bool atomic = false;
    for (const PatternTokens::Token& token : tokens) {
        if (token.kind == Kind::GroupOpen && (token.group == PatternTokens::Group::Atomic ||
                                              token.group == PatternTokens::Group::AtomicScriptRun))
            atomic = true;
        // The settings at the start are verbs too; they leave the starts alone.
        if (token.kind == Kind::Verb && !tokens.text(token).contains(QLatin1Char('=')) &&
            !QStringView(u"(*UTF)(*UCP)(*CR)(*LF)(*CRLF)(*ANYCRLF)(*ANY)(*NUL)(*BSR_ANYCRLF)(*BSR_UNICODE)"
                         u"(*NO_AUTO_POSSESS)(*NO_DOTSTAR_ANCHOR)(*NO_JIT)(*NO_START_OPT)(*NOTEMPTY)"
                         u"(*NOTEMPTY_ATSTART)")
                 .contains(tokens.text(token)))
            return 0;
    }
    return atomic && tokens.readWhole() ? PCRE2_NO_START_OPTIMIZE : 0;
}

std::shared_ptr<const Pcre2Regex> Pcre2Regex::compile(const QString& pattern, uint32_t extraOptions, bool jit)
{
    const PatternTokens tokens(pattern, PatternTokens::runtimeVersion(), extraOptions);
    const uint32_t options = kBaseOptions | addedOptions(tokens) | everyStartOptions(tokens) | extraOptions;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_16* code = pcre2_compile_16(units(pattern), PCRE2_SIZE(pattern.size()), options, &errorCode,
                                           &errorOffset, nullptr);
    if (!code)
        throw Pcre2CompileError(errorText(errorCode), qsizetype(errorOffset));
    // With the JIT, the code runs the text the JIT matches right in the pattern's place, which the
    // interpreter reads alike: the file scan's forms of what the JIT misreads on text, without
    // (*NO_JIT). A pattern read whole with none runs in the interpreter, as there. The JIT code of
    // one whose start settings ask for a match option would not answer on its own as a match
    // does (jitRunsAlone): the interpreter runs it as typed.
    const bool optionsAlone = tokens.startSettings().matchOptions == 0;
    const std::optional<QByteArray> source =
        jit && optionsAlone ? Pcre2Bytes::jitSource(tokens, false) : std::nullopt;
    jit = jit && (source || (!tokens.readWhole() && jitRunsAlone(tokens)));
    if (source && *source != pattern.toUtf8()) {
        const QString written = QString::fromUtf8(*source);
        if (pcre2_code_16* rewritten = pcre2_compile_16(units(written), PCRE2_SIZE(written.size()), options,
                                                        &errorCode, &errorOffset, nullptr)) {
            pcre2_code_free_16(code);
            code = rewritten;
        }
    }
    bool jitted = false;
    if (jit && pcre2_jit_compile_16(code, PCRE2_JIT_COMPLETE) == 0) {
        // (*NO_JIT) lets the JIT compile succeed with no code.
        size_t size = 0;
        pcre2_pattern_info_16(code, PCRE2_INFO_JITSIZE, &size);
        jitted = size > 0;
    }
    return std::shared_ptr<const Pcre2Regex>(new Pcre2Regex(pattern, code, jitted, startsMaySplit(tokens)));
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

Pcre2Regex::Pcre2Regex(QString pattern, pcre2_code_16* code, bool jit, bool startsMaySplit)
    : mPattern(std::move(pattern)), mCode(code), mJit(jit)
{
    uint32_t options = 0;
    pcre2_pattern_info_16(mCode, PCRE2_INFO_ARGOPTIONS, &options);
    uint32_t every = 0;
    pcre2_pattern_info_16(mCode, PCRE2_INFO_ALLOPTIONS, &every);
    // An anchored code tries its start offset alone, which a run would move: PCRE2 takes some
    // patterns for anchored that are not, (?(?!)|\A){0}x among them, and its reading holds.
    mSplitsStarts = (options & PCRE2_USE_OFFSET_LIMIT) != 0 && (every & PCRE2_ANCHORED) == 0 && startsMaySplit;
    uint32_t captures = 0;
    pcre2_pattern_info_16(mCode, PCRE2_INFO_CAPTURECOUNT, &captures);
    mCaptureCount = int(captures);
    for (int i = 0; i <= mCaptureCount; ++i)
        mGroupNames.append(QString());

    uint32_t nameCount = 0;
    uint32_t entrySize = 0;
    PCRE2_SPTR16 table = nullptr;
    pcre2_pattern_info_16(mCode, PCRE2_INFO_NAMECOUNT, &nameCount);
    pcre2_pattern_info_16(mCode, PCRE2_INFO_NAMEENTRYSIZE, &entrySize);
    pcre2_pattern_info_16(mCode, PCRE2_INFO_NAMETABLE, &table);
    for (uint32_t i = 0; i < nameCount; ++i) {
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

int Pcre2Regex::groupNumber(const QString& name) const
{
    for (int i = 1; i < mGroupNames.size(); ++i)
        if (mGroupNames[i] == name)
            return i;
    return -1;
}

QString Pcre2Regex::substitute(const QString& subject, const QString& replacement, bool global) const
{
    uint32_t options = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_SUBSTITUTE_UNSET_EMPTY;
    if (global)
        options |= PCRE2_SUBSTITUTE_GLOBAL;
    std::vector<PCRE2_UCHAR16> output(size_t(subject.size() + replacement.size()) + 64);
    std::unique_ptr<pcre2_match_context_16, decltype(&pcre2_match_context_free_16)> context(
        nullptr, pcre2_match_context_free_16);
    std::unique_ptr<pcre2_jit_stack_16, decltype(&pcre2_jit_stack_free_16)> stack(nullptr,
                                                                                  pcre2_jit_stack_free_16);
    bool grown = false;
    for (;;) {
        PCRE2_SIZE outLength = output.size();
        const int rc = pcre2_substitute_16(mCode, units(subject), PCRE2_SIZE(subject.size()), 0, options,
                                           nullptr, context.get(), units(replacement),
                                           PCRE2_SIZE(replacement.size()), output.data(), &outLength);
        if (rc >= 0)
            return QString::fromUtf16(reinterpret_cast<const char16_t*>(output.data()), qsizetype(outLength));
        if (rc == PCRE2_ERROR_NOMEMORY && !grown) {
            output.resize(outLength + 1);
            grown = true;
            continue;
        }
        if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !stack) {
            context.reset(pcre2_match_context_create_16(nullptr));
            stack.reset(pcre2_jit_stack_create_16(kJitStackStart, kJitStackMax, nullptr));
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
    if (!mRegex)
        throw NilObjectException(QStringLiteral("Pcre2Matcher needs a compiled pattern"));
    mData = pcre2_match_data_create_from_pattern_16(mRegex->code(), nullptr);
}

Pcre2Matcher::~Pcre2Matcher()
{
    pcre2_jit_stack_free_16(mJitStack);
    pcre2_match_context_free_16(mContext);
    pcre2_match_data_free_16(mData);
}

void Pcre2Matcher::setMatchLimit(uint32_t limit)
{
    if (!mContext)
        mContext = pcre2_match_context_create_16(nullptr);
    if (!mContext)
        throw RegexException(QStringLiteral("no memory for a match context"));
    pcre2_set_match_limit_16(mContext, limit);
}

int Pcre2Matcher::matchOnce(QStringView subject, qsizetype startOffset, uint32_t options)
{
    int rc = pcre2_match_16(mRegex->code(), units(subject), PCRE2_SIZE(subject.size()),
                            PCRE2_SIZE(startOffset), options, mData, mContext);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT && !mJitStack) {
        if (!mContext)
            mContext = pcre2_match_context_create_16(nullptr);
        if (mContext)
            mJitStack =
                pcre2_jit_stack_create_16(Pcre2Regex::kJitStackStart, Pcre2Regex::kJitStackMax, nullptr);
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
        rc = MatchRuns::match(
            length, startOffset, 2, mStop, [&](qint64 k) { return subject[k].isLowSurrogate(); },
            [&](PCRE2_SIZE limit) { pcre2_set_offset_limit_16(mContext, limit); },
            [&](qint64 from) { return matchOnce(subject, from, options); });
    }
    if (rc >= 0)
        return true;
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    throw Pcre2MatchError(rc);
}

bool Pcre2Matcher::isSet(int group) const
{
    if (group < 0 || group >= groupCount())
        return false;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_16(mData);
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

QString Pcre2Matcher::text(QStringView subject, int group) const
{
    return isSet(group) ? subject.mid(start(group), end(group) - start(group)).toString() : QString();
}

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
