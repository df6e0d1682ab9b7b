#pragma once

#include "platform/PatternTokens.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a pattern's text tells of the literal text every match of it holds, read without compiling
// it (from its tokens, which the forms taking a text read for the PCRE2 the program runs with): for
// a search that looks for that text first and runs the engine only where it stands. Where the
// reading cannot tell, it says nothing rather than something a match might lack.
namespace RequiredLiterals {

// The runs of literal characters every match of the pattern contains, in pattern order; empty
// when none can be told (alternation, a verb, text beyond the reading). A character matched in
// either case is no part of a run.
QStringList of(const QString& pattern);
QStringList of(const PatternTokens& tokens);

// The run of literal characters every match of the pattern begins with; empty when none can be told.
// A match can then start only where that text stands.
QString leading(const QString& pattern);
QString leading(const PatternTokens& tokens);

// Whether the pattern holds no character that means more than itself, each as typed: a text matches
// exactly where it holds the pattern's text.
bool isPlainText(const QString& pattern);
bool isPlainText(const PatternTokens& tokens);

// One of the needles stands in every match: one needle per alternative at the pattern's top
// level, each the longest run that alternative requires. caseless: the pattern begins with (?i),
// and the needles are ASCII whose letters match only their two cases, compared so. exact: each
// alternative is its needle and nothing more (ASCII, no line end), so a needle where it stands is a
// match, the first alternative that stands there being the one PCRE2 takes.
struct Prefilter
{
    QList<QByteArray> needles; // UTF-8
    bool caseless = false;
    bool exact = false;
};
// None when an alternative requires no literal text (an empty one, a class, letters matched in
// either case without a leading (?i)...) or when there are more than maxNeedles alternatives.
std::optional<Prefilter> prefilter(const QString& pattern, int maxNeedles);
std::optional<Prefilter> prefilter(const PatternTokens& tokens, int maxNeedles);

// A run of literal text every match holds at one place of the pattern's top level, and the most
// bytes a match goes on past that place: a match ends by the end of the run's last place in the
// subject plus after.
struct Ending
{
    QByteArray text; // UTF-8
    qint64 after = 0;
};
// The last few such runs, in pattern order; none when the pattern looks past its match (a lookahead,
// an assertion of the subject's end or a word boundary, options, verbs) or is beyond this reading.
QList<Ending> endings(const QString& pattern);
QList<Ending> endings(const PatternTokens& tokens);

// The most bytes of UTF-8 a match of the pattern takes, and reads; -1 when there is no bound or the
// pattern is beyond this reading (a lookaround, options, verbs).
qint64 mostBytes(const QString& pattern);
qint64 mostBytes(const PatternTokens& tokens);

} // namespace RequiredLiterals
