/*
 * Copies line records and fills in their optional parts. A copy takes number, position, text and
 * drawing fields, the last in a block of its own.
 */
#include "logfile/LineDescriptor.h"

#include <QRandomGenerator>

std::shared_ptr<LineDescriptor> LineDescriptor::clone(bool deep) const
{
    auto copy = std::make_shared<LineDescriptor>(lineNumber, filePosition, lineText);
    if (mDrawing)
        copy->mDrawing = std::make_unique<DrawingFields>(*mDrawing);
    if (!deep)
        return copy;
    copy->metaData = metaData;
    return copy;
}

void LineDescriptor::generateRandomText()
{
    auto* random = QRandomGenerator::global();
    const int words = random->bounded(1, 101);
    for (int word = 0; word < words; ++word) {
        lineText += QString(random->bounded(1, 13), QLatin1Char('a'));
        // Puts a backslash and the letter n, two characters, after the word before the last; a
        // single word gets none.
        lineText += word == words - 2 ? QStringLiteral("\\n") : QStringLiteral(" ");
    }
}

void LineDescriptor::setDrawingFields(qint64 decorator, qint64 startPixel, qint64 endPixel)
{
    // Three zeros read the same as no block, so the block is freed.
    if (!decorator && !startPixel && !endPixel) {
        mDrawing.reset();
        return;
    }
    if (!mDrawing)
        mDrawing = std::make_unique<DrawingFields>();
    mDrawing->lineDecorator = decorator;
    mDrawing->lineStartPixel = startPixel;
    mDrawing->lineEndPixel = endPixel;
}
