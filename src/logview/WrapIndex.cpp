/*
 * Walks the pieces of a line forward from a frontier and notes the start of every 256th piece.
 * reset() must come first, as it stores the checkpoint at 0 that pieceStart starts from.
 */
#include "logview/WrapIndex.h"

#include "logview/LogViewLayout.h"

void WrapIndex::reset(qint64 lineNumber, const QString& text, const WrapMeasure& measure)
{
    mLineNumber = lineNumber;
    mText = text;
    mMeasure = measure;
    mCheckpoints.assign(1, 0);
    mFrontierPiece = 0;
    mFrontierPos = 0;
    mComplete = mText.isEmpty() || LogViewLayout::pieceEnd(mText, 0, mMeasure) >= mText.size();
}

bool WrapIndex::advance()
{
    if (mComplete)
        return false;
    const qsizetype end = LogViewLayout::pieceEnd(mText, mFrontierPos, mMeasure);
    ++mFrontierPiece;
    mFrontierPos = end;
    if (mFrontierPiece % kStride == 0)
        mCheckpoints.push_back(mFrontierPos);
    // Looks one piece ahead: a piece that reaches the end is the last, so the frontier never moves
    // past it.
    if (LogViewLayout::pieceEnd(mText, mFrontierPos, mMeasure) >= mText.size())
        mComplete = true;
    return true;
}

qsizetype WrapIndex::pieceStart(qsizetype piece)
{
    if (piece <= 0)
        return 0;
    while (mFrontierPiece < piece && advance()) {
    }
    if (piece > mFrontierPiece)
        return mText.size();
    // Piece 600 starts from checkpoint 2, which is piece 512, and needs 88 more cuts.
    qsizetype at = (piece / kStride) * kStride;
    qsizetype pos = mCheckpoints[size_t(piece / kStride)];
    for (; at < piece; ++at)
        pos = LogViewLayout::pieceEnd(mText, pos, mMeasure);
    return pos;
}

qsizetype WrapIndex::countUpTo(qsizetype limit)
{
    while (mFrontierPiece + 1 < limit && advance()) {
    }
    return std::min(mFrontierPiece + 1, std::max<qsizetype>(limit, 1));
}
