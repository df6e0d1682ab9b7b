#pragma once

#include "designer/RegexMatchMarker.h"
#include "platform/Color.h"

#include <QList>
#include <QString>
#include <memory>

class Pcre2Regex;

// One try of a pattern on the example text: compiled and matched as every in-memory search does (so
// the designer shows what a run finds), once from the first character under a time limit that
// keeps a keystroke from freezing the window, and cut into the segments the match view draws.
class RegexEvaluation
{
public:
    struct Options
    {
        bool darkAppearance = false;
        QList<Color> groupColors;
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
