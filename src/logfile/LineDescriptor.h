#pragma once

#include "logfile/LineMetaData.h"
#include "logfile/PackedList.h"

#include <QList>
#include <QString>
#include <memory>

// One line of the open file, or of a result. Pages hand out their records by reference; a search
// that keeps a line keeps its own copy.
class LineDescriptor
{
public:
    LineDescriptor() = default;
    LineDescriptor(qint64 number, qint64 position, QString text)
        : filePosition(position), lineNumber(number), lineText(std::move(text))
    {
    }

    // Nothing derives from the record, so it carries no virtual table: there is one per line of a
    // page and one per hit.
    // A shallow copy has no spans of its own; a deep copy holds a copy of each span.
    std::shared_ptr<LineDescriptor> clone(bool deep) const;
    // Appends 1 to 100 filler words of the letter "a"; used only to make test data.
    void generateRandomText();
    void setLineNumber(qint64 value) { lineNumber = value; }

    qint64 lineDecorator() const { return mDrawing ? mDrawing->lineDecorator : 0; }
    qint64 lineStartPixel() const { return mDrawing ? mDrawing->lineStartPixel : 0; }
    qint64 lineEndPixel() const { return mDrawing ? mDrawing->lineEndPixel : 0; }
    void setDrawingFields(qint64 decorator, qint64 startPixel, qint64 endPixel);

    qint64 filePosition = 0;
    qint64 lineNumber = 0;
    QString lineText;
    // Only mapped hits have spans, so an empty list costs one pointer; a mapped hit's spans and
    // their commands share one block.
    PackedList<LineMetaData> metaData;

private:
    // The drawing fields are almost always zero; keeping them aside keeps every hit's copy small.
    struct DrawingFields
    {
        qint64 lineDecorator = 0;
        qint64 lineStartPixel = 0;
        qint64 lineEndPixel = 0;
    };
    std::unique_ptr<DrawingFields> mDrawing;
};

using LineList = QList<std::shared_ptr<LineDescriptor>>;
