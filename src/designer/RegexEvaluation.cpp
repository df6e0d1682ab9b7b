#include "designer/RegexEvaluation.h"

#include "platform/Pcre2Regex.h"

#include <algorithm>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// PCRE2's match limit bounds the work at one start position; a pattern cheap at each start but
// reading far from each (\w*\d on long words) took minutes over the starts of a long example.
// The matcher takes a long example a run of starts at a time, and an evaluation that has taken
// this long gives up with the match limit's message.
constexpr auto kMatchTime = std::chrono::seconds(1);

bool matchFirst(Pcre2Matcher& matcher, const QString& example)
{
    const Clock::time_point began = Clock::now();
    matcher.setStop([began] { return Clock::now() - began > kMatchTime; });
    try {
        return matcher.match(example);
    } catch (const CancelledException&) {
        throw RegexException(Pcre2Regex::errorText(PCRE2_ERROR_MATCHLIMIT));
    }
}

constexpr Color kPlainLight{0x00, 0x00, 0x00};
constexpr Color kPlainDark{0xFF, 0xFF, 0xFF};

Color groupColor(const QList<Color>& colors, int group)
{
    if (colors.isEmpty())
        return kPlainLight;
    return colors.at((group - 1) % colors.size());
}

} // namespace

RegexEvaluation::Result RegexEvaluation::evaluate(const QString& pattern, const QString& example,
                                                  const Options& options)
{
    Result result;
    try {
        // The offset limit lets the example be matched in runs of starts; it changes no result.
        result.regex = Pcre2Regex::compile(pattern, PCRE2_USE_OFFSET_LIMIT);
    } catch (const Pcre2CompileError& e) {
        result.errorText = QString::number(e.errorOffset()) + kErrorSeparator + e.pcreMessage();
        return result;
    }

    const Pcre2Regex& regex = *result.regex;
    Pcre2Matcher matcher(result.regex);
    try {
        result.matched = matchFirst(matcher, example);
    } catch (const RegexException& e) {
        // A match that stopped on an error is no answer about the text: say so, show nothing. The
        // error reads as a compile error does, with the compiler's offset, which a pattern that
        // compiled leaves at 0.
        result.errorText = QString::number(kCompiledOffset) + kErrorSeparator + e.message();
        return result;
    }

    if (!result.matched)
        return result;

    // Positions are QString offsets into the example. Segments run from the start of the match to
    // its end; a group may lie before the start (\K) or after the end (a lookahead), so every cut
    // is clamped to the example and a plain stretch is made only where the running position lies
    // before the next group.
    const Color plain = options.darkAppearance ? kPlainDark : kPlainLight;
    const qsizetype length = example.size();
    const auto clamp = [length](qsizetype position) { return std::clamp<qsizetype>(position, 0, length); };
    const auto addPlain = [&](qsizetype from, qsizetype to) {
        result.marks.append(std::make_shared<RegexMatchMarker>(
            -1, QString(), plain, example.mid(from, to - from), from, to, kSegmentPattern, 1, 1));
    };

    const qsizetype matchStart = clamp(matcher.start(0));
    const qsizetype matchEnd = std::max(matchStart, clamp(matcher.end(0)));
    qsizetype position = matchStart;
    const QStringList& names = regex.groupNames();
    for (int group = 1; group <= regex.captureCount(); ++group) {
        // A group that took no part in the match has no text and no place: it is not drawn.
        if (!matcher.isSet(group))
            continue;
        const qsizetype start = clamp(matcher.start(group));
        const qsizetype end = std::max(start, clamp(matcher.end(group)));
        if (position < start)
            addPlain(position, start);
        const QString name = group < names.size() ? names.at(group) : QString();
        const QString label = name.isEmpty() ? QStringLiteral("$") + QString::number(group) : name;
        result.marks.append(std::make_shared<RegexMatchMarker>(
            group, label, groupColor(options.groupColors, group), example.mid(start, end - start), start, end,
            kSegmentPattern, 1, 1));
        position = end;
    }
    if (position < matchEnd)
        addPlain(position, matchEnd);
    return result;
}
