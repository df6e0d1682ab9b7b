#pragma once

#include "platform/Cpu.h"

#include <QString>
#include <QStringView>
#include <vector>

// The cell texts of a table, row by row, kept in a few large blocks of text rather than one string
// per cell: a million rows of five cells cost their characters and twelve bytes a cell.
class TableRows
{
public:
    explicit TableRows(int columns = 0) : mColumns(columns) {}

    int columnCount() const { return mColumns; }
    qsizetype rowCount() const
    {
        return mColumns > 0 ? qsizetype(mRefs.size()) / mColumns : mRowsWithoutColumns;
    }
    // Appends one row of columnCount() cells.
    void appendRow(const QStringView* cells);
    // Appends the rows of other (of as many columns), taking over its text.
    void append(TableRows&& other);
    // The cell's text; valid while the rows live.
    QStringView cell(qsizetype row, int column) const
    {
        const Ref& ref = mRefs[size_t(row * mColumns + column)];
        return QStringView(mBlocks[ref.block]).mid(ref.offset, ref.length);
    }

    // Asks the memory for a row's cell records, then (once those have come) for its text: a walk in
    // an order of its own stays ahead of its reads.
    void prefetchCells(qsizetype row) const
    {
        if (mColumns > 0 && row >= 0 && row < rowCount())
            prefetchLine(&mRefs[size_t(row * mColumns)]);
    }
    void prefetchText(qsizetype row) const
    {
        if (mColumns > 0 && row >= 0 && row < rowCount()) {
            const Ref& ref = mRefs[size_t(row * mColumns)];
            prefetchLine(mBlocks[ref.block].constData() + ref.offset);
        }
    }

private:
    struct Ref
    {
        quint32 block;
        quint32 offset;
        quint32 length;
    };
    // Text is appended to the last block until it is full; a full block is never moved again.
    static constexpr qsizetype kBlockChars = qsizetype(1) << 20;

    int mColumns;
    qsizetype mRowsWithoutColumns = 0;
    std::vector<QString> mBlocks;
    std::vector<Ref> mRefs;
};
