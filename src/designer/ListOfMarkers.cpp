#include "designer/ListOfMarkers.h"

#include "designer/TextMeasurer.h"
#include "platform/Exceptions.h"

#include <cmath>

namespace {

// Characters are whole code points: a surrogate pair is never cut in two.
qsizetype characterCount(const QString& text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

} // namespace

double ListOfMarkers::labelWidth(const QString& text, const QString& label, const TextMeasurer& measurer)
{
    if (characterCount(text) >= 2 && characterCount(label) <= 2)
        return 5.0;
    return std::trunc(measurer.textWidth(label));
}

bool ListOfMarkers::isSeparator(const QString& character) const
{
    static const QString kSeparators = QStringLiteral(" .,/)]>\"\t\n\r");
    return character.size() == 1 && kSeparators.contains(character.at(0));
}

RegexMatchMarkerPtr ListOfMarkers::addMarker(const RegexMatchMarkerPtr& marker, qint64 availableWidth,
                                             const TextMeasurer* measurer)
{
    if (!measurer)
        throw NilObjectException(QStringLiteral("ListOfMarkers::addMarker: no graphics to measure with"));
    if (!marker)
        throw NilObjectException(QStringLiteral("ListOfMarkers::addMarker: no marker"));

    const double limit = double(availableWidth);
    const QString& text = marker->matchText();
    // QString offsets of the first characters, found only as far as they are asked for: a long
    // segment is walked once per line up to the line's end, not to its own end.
    QList<qsizetype> starts{0};
    const auto startOf = [&](qsizetype characters) {
        while (starts.size() <= characters) {
            qsizetype next = starts.last();
            if (next < text.size()) {
                if (text.at(next).isHighSurrogate() && next + 1 < text.size() &&
                    text.at(next + 1).isLowSurrogate())
                    ++next;
                ++next;
            }
            starts.append(next);
        }
        return starts[characters];
    };
    const auto prefix = [&](qsizetype characters) { return text.left(startOf(characters)); };
    const auto fits = [&](const QString& piece) {
        return limit > (measurer->textWidth(piece) + totalWidth) + kFitMargin;
    };

    // The piece is the shortest beginning of the text that no longer fits (the character that
    // crosses the limit stays on the line); when there is none, the segment fits whole. Widths of
    // beginnings grow with their length, so adding up single characters' advances guesses that
    // beginning, and measuring the beginnings around the guess settles it: a long segment is
    // never measured whole, and each line costs a handful of measurements.
    qsizetype guess = 0;
    qsizetype characters = 0;
    bool reachedEnd = false;
    double estimate = 0.0;
    for (qsizetype offset = 0;;) {
        if (!(limit > (estimate + totalWidth) + kFitMargin))
            break;
        if (offset >= text.size()) {
            reachedEnd = true;
            break;
        }
        const char32_t code = text.at(offset).isHighSurrogate() && offset + 1 < text.size() &&
                                      text.at(offset + 1).isLowSurrogate()
                                  ? QChar::surrogateToUcs4(text.at(offset), text.at(offset + 1))
                                  : char32_t(text.at(offset).unicode());
        offset += code > 0xFFFF ? 2 : 1;
        estimate += measurer->characterWidth(code);
        ++characters;
        guess = characters;
    }
    const auto atEnd = [&](qsizetype k) { return startOf(k) >= text.size(); };
    qsizetype failing = -1;
    if (reachedEnd && fits(text)) {
        failing = -1;
    } else {
        // Walk from the guess to the first beginning that fails while the one before it passes.
        failing = std::max<qsizetype>(guess, 0);
        while (fits(prefix(failing)) && !atEnd(failing))
            ++failing;
        if (fits(prefix(failing)))
            failing = -1; // the whole text passes after all
        else
            while (failing > 0 && !fits(prefix(failing - 1)))
                --failing;
    }

    if (failing < 0) {
        totalWidth = totalWidth + measurer->textWidth(text) + labelWidth(text, marker->label(), *measurer);
        markers.append(marker);
        return nullptr;
    }

    qsizetype taken = failing;
    if (taken == 0 && markers.isEmpty() && !text.isEmpty())
        taken = 1;

    qsizetype cut = taken;
    for (qsizetype i = taken; i > 0; --i) {
        if (isSeparator(text.mid(startOf(i - 1), startOf(i) - startOf(i - 1)))) {
            cut = i;
            break;
        }
    }
    const QString piece = prefix(cut);
    const QString rest = text.mid(startOf(cut));

    if (!piece.isEmpty()) {
        RegexMatchMarkerPtr onLine = marker->clone();
        onLine->setParentMarker(marker);
        onLine->setMatchText(piece);
        totalWidth = totalWidth + measurer->textWidth(piece) + labelWidth(piece, onLine->label(), *measurer);
        markers.append(onLine);
    }
    if (rest.isEmpty())
        return nullptr;
    RegexMatchMarkerPtr remainder = marker->clone();
    remainder->setParentMarker(marker);
    remainder->setMatchText(rest);
    return remainder;
}
