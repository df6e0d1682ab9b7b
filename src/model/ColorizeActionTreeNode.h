#pragma once

#include "model/ActionTreeNode.h"
#include "model/HitRecording.h"

#include "platform/Color.h"

// Holds the colour of a colour action. The nodes in trees are always one of the two subclasses,
// which record "F-Color" or "B-Color" commands that only the result layout reads.
class ColorizeActionTreeNode : public ActionTreeNode
{
public:
    static inline const QString kForegroundText = QStringLiteral("F-Color");
    static inline const QString kBackgroundText = QStringLiteral("B-Color");

    explicit ColorizeActionTreeNode(const QString& nodeName);

    void doMetaAction(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx) override;
    // "&h" + eight hex digits: transparency, red, green, blue.
    QString getValueAsString() const override;
    // Reads "&h" + hex digits or the "&c" literal; throws InvalidArgumentException for anything
    // else and keeps the colour it had.
    void setValueFromString(const QString& text) override;

    bool isSafeForParallelHits() const override { return true; }
    bool usesGroupText() const final { return false; }
    QString doStringAction(const QString& value) final { return value; }

    Color getColor() const { return assignedColor; }
    void setColor(const Color& color)
    {
        assignedColor = color;
        mRecorded.reset();
    }

    static QString colorToText(const Color& color);
    static Color colorFromText(const QString& text);

protected:
    // The command keyword recorded; none for the base class, which records nothing.
    virtual QString colorCommand() const { return {}; }

private:
    Color assignedColor;
    // (colorCommand(), assignedColor) as every span records it.
    HitRecording::RecordedCommand mRecorded;
};

class ColorizeForegroundActionTreeNode : public ColorizeActionTreeNode
{
public:
    explicit ColorizeForegroundActionTreeNode(const QString& nodeName) : ColorizeActionTreeNode(nodeName)
    {
        setType(QStringLiteral("ColorizeForegroundActionTreeNode"));
    }

protected:
    QString colorCommand() const override { return kForegroundText; }
};

class ColorizeBackgroundActionTreeNode : public ColorizeActionTreeNode
{
public:
    explicit ColorizeBackgroundActionTreeNode(const QString& nodeName) : ColorizeActionTreeNode(nodeName)
    {
        setType(QStringLiteral("ColorizeBackgroundActionTreeNode"));
    }

protected:
    QString colorCommand() const override { return kBackgroundText; }
};
