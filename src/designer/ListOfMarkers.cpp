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

// QString offsets of each character's start, with the text's length at the end.
QList<qsizetype> characterStarts(const QString& text)
{
    QList<qsizetype> starts;
    starts.reserve(text.size() + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        starts.append(i);
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    starts.append(text.size());
    return starts;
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
    const auto fits = [&](const QString& piece) {
        return limit > (measurer->textWidth(piece) + totalWidth) + kFitMargin;
    };

    if (fits(text)) {
        totalWidth = totalWidth + measurer->textWidth(text) + labelWidth(text, marker->label(), *measurer);
        markers.append(marker);
        return nullptr;
    }

    // The piece is the shortest beginning of the text that no longer fits (the character that
    // crosses the limit stays on the line). Widths of beginnings grow with their length, so the
    // first one that fails is found by doubling and halving instead of one character at a time;
    // a 10 000-character segment costs a few dozen measurements per line.
    const QList<qsizetype> starts = characterStarts(text);
    const qsizetype count = starts.size() - 1;
    const auto prefix = [&](qsizetype characters) { return text.left(starts[characters]); };
    qsizetype taken = 0;
    if (fits(QString())) {
        qsizetype passing = 0;
        qsizetype failing = 1;
        while (failing < count && fits(prefix(failing))) {
            passing = failing;
            failing = std::min(count, failing * 2);
        }
        while (failing - passing > 1) {
            const qsizetype middle = passing + (failing - passing) / 2;
            if (fits(prefix(middle)))
                passing = middle;
            else
                failing = middle;
        }
        taken = failing;
    } else if (markers.isEmpty() && count > 0) {
        taken = 1;
    }

    qsizetype cut = taken;
    for (qsizetype i = taken; i > 0; --i) {
        if (isSeparator(text.mid(starts[i - 1], starts[i] - starts[i - 1]))) {
            cut = i;
            break;
        }
    }
    const QString piece = prefix(cut);
    const QString rest = text.mid(starts[cut]);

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
