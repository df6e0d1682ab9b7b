#include "designer/RegexEvaluation.h"

#include "platform/PatternGroupScanner.h"
#include "platform/Pcre2Regex.h"

#include <algorithm>

namespace {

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
        result.regex = Pcre2Regex::compile(pattern);
    } catch (const Pcre2CompileError& e) {
        result.errorText = QString::number(e.errorOffset()) + kErrorSeparator + e.pcreMessage();
        return result;
    }

    const Pcre2Regex& regex = *result.regex;
    Pcre2Matcher matcher(result.regex);
    matcher.setMatchLimit(options.matchLimit);
    try {
        result.matched = matcher.match(example);
    } catch (const RegexException& e) {
        // A match that stopped on an error is no answer about the text: say so, show nothing.
        result.errorText = e.message();
        return result;
    }

    for (const PatternGroupScanner::GroupSpan& span :
         PatternGroupScanner::scan(pattern, regex.captureCount())) {
        auto marker = std::make_shared<RegexCaptureMarker>();
        marker->matchGroupNum = span.number;
        marker->matchGroupColor = groupColor(options.groupColors, span.number);
        marker->matchPatternStartPos = span.start;
        marker->matchPatternEndPos = span.end;
        result.captureSpans.append(marker);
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
