/*
 * Holds the data of one match segment and answers for it; the hit test reads box corners that only
 * the setters fill, so it follows the latest paint.
 */
#include "designer/RegexMatchMarker.h"

RegexMatchMarker::RegexMatchMarker(qint64 groupNum, QString grpName, Color groupColor, QString text,
                                   qint64 textStartPos, qint64 textEndPos, QString pattern,
                                   qint64 patternStartPos, qint64 patternEndPos)
    : mMatchGroupColor(groupColor), mMatchGroupNum(groupNum), mMatchGrpName(std::move(grpName)),
      mMatchPattern(std::move(pattern)), mMatchPatternEndPos(patternEndPos),
      mMatchPatternStartPos(patternStartPos), mMatchText(std::move(text)), mMatchTextEndPos(textEndPos),
      mMatchTextStartPos(textStartPos)
{
}

RegexMatchMarkerPtr RegexMatchMarker::clone() const
{
    auto copy = std::make_shared<RegexMatchMarker>(*this);
    // The memberwise copy also took the original's parent, which the clone would otherwise share
    // and keep alive.
    copy->mParentMarker.reset();
    return copy;
}

bool RegexMatchMarker::isItMe(qint64 x, qint64 y) const
{
    const double px = double(x);
    const double py = double(y);
    // Until the corners are set all four are 0 and no point hits; a box from 10 to 40 takes 11 to
    // 39.
    return mTextAreaTopLeftX < px && px < mTextAreaBottomRightX && mTextAreaTopLeftY < py &&
           py < mTextAreaBottomRightY;
}

QString RegexMatchMarker::label() const
{
    if (!mMatchGrpName.isEmpty())
        return mMatchGrpName;
    return QStringLiteral("$") + QString::number(mMatchGroupNum);
}
