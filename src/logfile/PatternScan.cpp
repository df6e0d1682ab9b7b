#include "logfile/PatternScan.h"

#include "logfile/ScanWays.h"
#include "platform/LiteralScan.h"
#include "platform/PatternTokens.h"
#include "platform/Pcre2Bytes.h"
#include "platform/RequiredLiterals.h"

#include <algorithm>

PatternScan PatternScan::of(const QString& pattern, bool chunked, const QByteArray& sample)
{
    using Kind = PatternTokens::Kind;
    const PatternTokens tokens(pattern);
    PatternScan scan;
    scan.line = Pcre2Bytes::compile(pattern, 0, true, true);
    scan.groupCount = scan.line->captureCount() + 1;
    for (const pcre2_code_8* code : {scan.line->code(), scan.line->asciiCode()})
        if (code)
            scan.leastMatch = std::max(scan.leastMatch, qint64(Pcre2Plan::startsOf(code).leastLength));
    if (chunked)
        scan.planChunk(pattern, tokens);
    if (const auto prefilter = RequiredLiterals::prefilter(tokens, LiteralScan::kMaxNeedles)) {
        scan.needles = std::make_shared<const LiteralScan>(prefilter->needles, prefilter->caseless, sample);
        scan.exact = prefilter->exact;
    }
    // A pattern tied to the line's start that takes a bounded number of bytes reads no further:
    // neither a cut of the line nor its ASCII form gains what they cost.
    const qsizetype first = tokens.significantFrom(0);
    const bool tiedToStart =
        first < tokens.size() && tokens[first].kind == Kind::Anchor && tokens[first].code == '^';
    const bool readsFar = !tiedToStart || RequiredLiterals::mostBytes(tokens) < 0;
    scan.asciiLines = readsFar;
    if (!scan.exact && readsFar) {
        const QList<RequiredLiterals::Ending> endings = RequiredLiterals::endings(tokens);
        const LiteralScan::ByteCounts counts =
            endings.isEmpty() ? LiteralScan::ByteCounts{} : LiteralScan::countBytes(sample);
        for (const RequiredLiterals::Ending& ending : endings)
            scan.endings.push_back(
                {ending.text, ending.after, LiteralScan::rarestByte(ending.text, counts, false)});
    }
    scan.keepWaysForTests();
    return scan;
}

void PatternScan::planChunk(const QString& pattern, const PatternTokens& tokens)
{
    if (!chunkScanIsSafe(tokens))
        return;
    chunk = Pcre2Bytes::compile(pattern, PCRE2_MULTILINE);
    // A pattern PCRE2 anchors is tried at the scan's position alone: over a chunk a line that fails
    // would hide every line after it.
    if (chunk->plan().compiledStarts().anchored)
        chunk.reset();
    chunkMatchIsLineMatch = std::none_of(tokens.begin(), tokens.end(), [](const PatternTokens::Token& token) {
        return token.kind == PatternTokens::Kind::GroupOpen && PatternTokens::isLookaround(token.group);
    });
}

void PatternScan::keepWaysForTests()
{
    const ScanWays ways = scanWaysForTests();
    if (ways == ScanWays::NeedlesOrLines || ways == ScanWays::LineByLine)
        chunk.reset();
    if (ways == ScanWays::ChunkOrLines || ways == ScanWays::LineByLine) {
        needles.reset();
        exact = false;
    }
}

bool PatternScan::chunkScanIsSafe(const PatternTokens& tokens)
{
    using Kind = PatternTokens::Kind;
    using Group = PatternTokens::Group;
    // Anchors to the subject's ends, end-of-line tests that a CR could hide, negative lookarounds,
    // verbs and option settings that turn multiline off or on can make a line match alone but not
    // inside a chunk. So can a dot that takes a line feed ((?s) anywhere): PCRE2 ties
    // a leading .* to the scan's position, and over a chunk a line that fails then hides every line
    // after it. So can a part that never gives back what it took (a possessive repeat, an atomic
    // group, or a lookaround whose capture is read later): over a chunk it takes the line end and
    // what follows, or what precedes. Text the reading cannot tell may be any of these.
    if (!tokens.readWhole())
        return false;
    bool lookaround = false;
    bool readsCapture = false;
    for (const PatternTokens::Token& token : tokens) {
        switch (token.kind) {
        case Kind::Anchor:
            if (token.code != '^' && token.code != 'b' && token.code != 'B')
                return false;
            break;
        case Kind::Verb:
            return false;
        case Kind::Quantifier:
            if (token.repeat == PatternTokens::Repeat::Possessive)
                return false;
            break;
        case Kind::BackReference:
            readsCapture = true;
            break;
        case Kind::GroupOpen:
            switch (token.group) {
            case Group::Atomic:
            case Group::AtomicScriptRun:
            case Group::ScriptRun:
            case Group::NegativeLookahead:
            case Group::NegativeLookbehind:
                return false;
            case Group::Lookahead:
            case Group::Lookbehind:
            case Group::NonAtomicLookahead:
            case Group::NonAtomicLookbehind:
                lookaround = true;
                break;
            case Group::Conditional:
                readsCapture = true;
                break;
            default:
                break;
            }
            [[fallthrough]];
        case Kind::OptionSetting:
            if (((token.set | token.unset) & PCRE2_MULTILINE) || (token.set & PCRE2_DOTALL))
                return false;
            break;
        default:
            break;
        }
    }
    return !(lookaround && readsCapture);
}
