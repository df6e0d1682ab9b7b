#pragma once

#include "platform/Color.h"

#include <QString>
#include <memory>

class RegexMatchMarker;
using RegexMatchMarkerPtr = std::shared_ptr<RegexMatchMarker>;

// One segment of the match the designer draws: the text of a capture group (boxed, labelled, in
// the group's colour) or a stretch of plain text between groups. Line wrapping cuts a segment into
// clones that keep every field but their text and point back to the segment they were cut from.
class RegexMatchMarker
{
public:
    RegexMatchMarker() = default;
    RegexMatchMarker(qint64 groupNum, QString grpName, Color groupColor, QString text, qint64 textStartPos,
                     qint64 textEndPos, QString pattern, qint64 patternStartPos, qint64 patternEndPos);

    // A separate copy of every field but parentMarker, which the copy leaves empty.
    RegexMatchMarkerPtr clone() const;
    // Whether (x, y) lies strictly inside the box the last paint recorded.
    bool isItMe(qint64 x, qint64 y) const;

    Color matchGroupColor() const { return mMatchGroupColor; }
    void setMatchGroupColor(Color value) { mMatchGroupColor = value; }
    qint64 matchGroupNum() const { return mMatchGroupNum; }
    void setMatchGroupNum(qint64 value) { mMatchGroupNum = value; }
    const QString& matchGrpName() const { return mMatchGrpName; }
    void setMatchGrpName(const QString& value) { mMatchGrpName = value; }
    const QString& matchPattern() const { return mMatchPattern; }
    void setMatchPattern(const QString& value) { mMatchPattern = value; }
    qint64 matchPatternEndPos() const { return mMatchPatternEndPos; }
    void setMatchPatternEndPos(qint64 value) { mMatchPatternEndPos = value; }
    qint64 matchPatternStartPos() const { return mMatchPatternStartPos; }
    void setMatchPatternStartPos(qint64 value) { mMatchPatternStartPos = value; }
    const QString& matchText() const { return mMatchText; }
    void setMatchText(const QString& value) { mMatchText = value; }
    qint64 matchTextEndPos() const { return mMatchTextEndPos; }
    void setMatchTextEndPos(qint64 value) { mMatchTextEndPos = value; }
    qint64 matchTextStartPos() const { return mMatchTextStartPos; }
    void setMatchTextStartPos(qint64 value) { mMatchTextStartPos = value; }
    const RegexMatchMarkerPtr& parentMarker() const { return mParentMarker; }
    void setParentMarker(RegexMatchMarkerPtr value) { mParentMarker = std::move(value); }
    double textAreaBottomRightX() const { return mTextAreaBottomRightX; }
    void setTextAreaBottomRightX(double value) { mTextAreaBottomRightX = value; }
    double textAreaBottomRightY() const { return mTextAreaBottomRightY; }
    void setTextAreaBottomRightY(double value) { mTextAreaBottomRightY = value; }
    double textAreaTopLeftX() const { return mTextAreaTopLeftX; }
    void setTextAreaTopLeftX(double value) { mTextAreaTopLeftX = value; }
    double textAreaTopLeftY() const { return mTextAreaTopLeftY; }
    void setTextAreaTopLeftY(double value) { mTextAreaTopLeftY = value; }

    // The label drawn under a group: its name, else "$" and its number ("$-1" for plain text).
    QString label() const;
    bool isGroup() const { return mMatchGroupNum >= 0; }

private:
    Color mMatchGroupColor;
    qint64 mMatchGroupNum = 0;
    QString mMatchGrpName;
    QString mMatchPattern;
    qint64 mMatchPatternEndPos = 0;
    qint64 mMatchPatternStartPos = 0;
    QString mMatchText;
    qint64 mMatchTextEndPos = 0;
    qint64 mMatchTextStartPos = 0;
    RegexMatchMarkerPtr mParentMarker;
    double mTextAreaBottomRightX = 0.0;
    double mTextAreaBottomRightY = 0.0;
    double mTextAreaTopLeftX = 0.0;
    double mTextAreaTopLeftY = 0.0;
};
