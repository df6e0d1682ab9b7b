#pragma once

#include "designer/RegexMatchMarker.h"
#include "platform/Color.h"

#include <QList>
#include <QString>
#include <memory>

class Pcre2Regex;

// One try of a pattern on the example text: compiled as every in-memory search compiles (so the
// designer shows what a run finds), matched once from the first character under a match limit
// and a time limit that keep each keystroke short, and cut into the segments the match view draws.
class RegexEvaluation
{
public:
    // A tenth of PCRE2's default: a pattern that backtracks without end stops in a few
    // milliseconds with PCRE2's "match limit exceeded" instead of freezing the typing.
    static constexpr uint32_t kMatchLimit = 1000000;

    struct Options
    {
        bool darkAppearance = false;
        QList<Color> groupColors;
        uint32_t matchLimit = kMatchLimit;
    };

    struct Result
    {
        std::shared_ptr<const Pcre2Regex> regex; // nullptr when the pattern did not compile
        // The segments of the first match in text order; empty without a match.
        QList<RegexMatchMarkerPtr> marks;
        // Empty, or "<offset> --  <PCRE2 message>" for a pattern that does not compile and for a
        // match that failed with an error (offset 0: the pattern compiled); then nothing is drawn.
        QString errorText;
        bool matched = false;
    };

    static Result evaluate(const QString& pattern, const QString& example, const Options& options);

    // The separator between a compile error's offset and PCRE2's message.
    static inline const QString kErrorSeparator = QStringLiteral(" --  ");
    // The compiler's error offset after a compile that succeeded.
    static constexpr qsizetype kCompiledOffset = 0;
    // Fixed values every segment carries; nothing reads them back.
    static inline const QString kSegmentPattern = QStringLiteral("pattern");
};
