#pragma once

#include "logview/WrapMeasure.h"

#include <QString>
#include <vector>

// Where the wrapped pieces of one line start, found only as far as they are asked for and kept
// with a checkpoint every few hundred pieces. Stepping through the top line of the log view, even a
// line of a hundred megabytes, then costs the rows on screen, not a walk over the whole line.
class WrapIndex
{
public:
    // Starts over for a line (its number and text) at a wrap measure; nothing is walked yet.
    void reset(qint64 lineNumber, const QString& text, const WrapMeasure& measure);
    void reset(qint64 lineNumber, const QString& text, qsizetype width)
    {
        reset(lineNumber, text, WrapMeasure::columns(width));
    }
    bool isFor(qint64 lineNumber, const QString& text, const WrapMeasure& measure) const
    {
        return lineNumber == mLineNumber && text.size() == mText.size() && measure.sameAs(mMeasure) &&
               text.constData() == mText.constData();
    }

    // The offset at which a piece starts; the text's length for a piece past the last.
    qsizetype pieceStart(qsizetype piece);
    // The number of pieces, counting no further than limit.
    qsizetype countUpTo(qsizetype limit);

private:
    static constexpr qsizetype kStride = 256;
    bool advance();

    qint64 mLineNumber = -1;
    QString mText;
    WrapMeasure mMeasure;
    std::vector<qsizetype> mCheckpoints; // start of piece i * kStride
    qsizetype mFrontierPiece = 0;        // the last piece whose start is known
    qsizetype mFrontierPos = 0;
    bool mComplete = false;
};
