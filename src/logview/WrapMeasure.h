#pragma once

#include <QStringView>
#include <functional>

class QFont;

// How wide text is drawn, so a wrapped piece never runs past the row it is drawn in: every
// character of a wrapped line lands inside the visible text area. A tab counts as the text that
// replaces it.
struct WrapMeasure
{
    // Pixels available for the text of one row.
    double budget = 0;
    // Pixels the UTF-16 unit at index i takes as drawn (a low surrogate takes none).
    std::function<double(QStringView text, qsizetype i)> advance;
    // Changes whenever the advances do (font or tab text), so cached pieces are thrown away.
    quint64 key = 0;

    bool isValid() const { return bool(advance); }
    bool sameAs(const WrapMeasure& other) const { return budget == other.budget && key == other.key; }

    // Every character one pixel wide, a tab too, in a budget of width: pieces of at most width
    // characters, as a plain character-count wrap cuts them.
    static WrapMeasure columns(qsizetype width);
    // A fixed pitch: every character textWidth wide, a tab tabSize characters.
    static WrapMeasure fixedPitch(double budget, double textWidth, qsizetype tabSize);
    // The advances of a font, a tab drawn as tabText. The budget is left to the caller.
    static WrapMeasure forFont(const QFont& font, const QString& tabText);
};
