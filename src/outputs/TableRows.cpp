/*
 * Packs cell texts into large blocks and records each cell's block, offset and length, so a text
 * is copied once and joining two tables moves whole blocks.
 */
#include "outputs/TableRows.h"

void TableRows::appendRow(const QStringView* cells)
{
    if (mColumns == 0) {
        ++mRowsWithoutColumns;
        return;
    }
    for (int column = 0; column < mColumns; ++column) {
        const QStringView text = cells[column];
        // A text is never split: one that would not fit starts a new block, reserved larger if the
        // text is longer than kBlockChars.
        if (mBlocks.empty() || mBlocks.back().size() + text.size() > kBlockChars) {
            mBlocks.emplace_back();
            mBlocks.back().reserve(std::max(kBlockChars, text.size()));
        }
        QString& block = mBlocks.back();
        mRefs.push_back({quint32(mBlocks.size() - 1), quint32(block.size()), quint32(text.size())});
        block.append(text);
    }
}

void TableRows::append(TableRows&& other)
{
    mRowsWithoutColumns += other.mRowsWithoutColumns;
    // Taken before the blocks move in: with 3 blocks here, other's block 0 becomes 3.
    const auto shift = quint32(mBlocks.size());
    mBlocks.reserve(mBlocks.size() + other.mBlocks.size());
    for (QString& block : other.mBlocks)
        mBlocks.push_back(std::move(block));
    mRefs.reserve(mRefs.size() + other.mRefs.size());
    for (const Ref& ref : other.mRefs)
        mRefs.push_back({ref.block + shift, ref.offset, ref.length});
    other.mBlocks.clear();
    other.mRefs.clear();
    other.mRowsWithoutColumns = 0;
}
