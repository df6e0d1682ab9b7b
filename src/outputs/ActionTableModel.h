#pragma once

#include "outputs/TableRows.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Pcre2Regex;

// The table of one table window over its rows' cell texts. Rows are shown in an order of their own
// (sorting moves no text), a cell edited by the user keeps its new text beside the rows, and the
// cells a search found are marked.
class ActionTableModel : public QAbstractTableModel
{
public:
    // A cell by its place on screen: row (in the order shown) and column.
    struct Cell
    {
        int row;
        int column;
        bool operator==(const Cell&) const = default;
    };
    // A list is shown at most this much of a cell, and an ellipsis: it paints a cell's whole text to
    // find where to cut it, so a cell of millions of characters stalled every repaint.
    static constexpr qsizetype kShownCharacters = 8192;
    // Whether a cell is marked as found (a bool); its view paints the mark.
    static constexpr int kMarkedRole = Qt::UserRole + 1;

    explicit ActionTableModel(QObject* parent = nullptr);

    // One column per header over the rows (a row with fewer cells shows the rest empty); edits and
    // order go with the old rows, the marks stay where they are.
    void setTable(const QStringList& headers, TableRows rows);
    void removeAllRows() { setTable(mHeaders, TableRows(int(mHeaders.size()))); }

    int RowCount() const { return mContents.rowCount(); }
    int ColumnCount() const { return int(mHeaders.size()); }
    QString HeaderAt(int column) const;
    // The text of a cell; empty outside the table.
    QString CellTextAt(int row, int column) const { return cellView(row, column).toString(); }
    // The same without a copy; valid until the model next changes.
    QStringView cellView(int row, int column) const;
    // Asks the memory for the texts of the row shown at row + ahead: callers that walk every row in
    // the order shown call it as they go, so a sorted table reads as fast as an unsorted one.
    void prefetchAhead(int row) const
    {
        constexpr int kCellsAhead = 32;
        constexpr int kTextAhead = 16;
        if (row + kCellsAhead < RowCount())
            mContents.rows->prefetchCells(mContents.sourceRow(row + kCellsAhead));
        if (row + kTextAhead < RowCount())
            mContents.rows->prefetchText(mContents.sourceRow(row + kTextAhead));
    }
    // A cell's new text, as an in-place edit leaves it.
    void setCellText(int row, int column, const QString& text);

    // Every cell the pattern matches, each matched on its own from its start, row by row from the
    // top and left to right within a row. A cell the engine cannot finish (a match limit) stops the
    // search with a RegexException that names it: its result would be unknown, and a pattern that
    // costs that much on one cell would freeze the window over many.
    std::vector<Cell> findCells(const std::shared_ptr<const Pcre2Regex>& pattern) const;
    // The same search of the cells as they stand now, for any thread: it holds its own share of
    // them. A set cancel flag, asked between rows and inside the match of a long cell (a pattern
    // compiled with PCRE2_USE_OFFSET_LIMIT), ends it with CancelledException.
    using SearchTask = std::function<std::vector<Cell>(const std::atomic<bool>* cancel)>;
    SearchTask searchTask(const std::shared_ptr<const Pcre2Regex>& pattern) const;
    // Changes whenever the cells or their order do: a search's cells belong to the contents it read.
    quint64 generation() const { return mGeneration; }
    // The cells shown marked (kMarkedRole); none after a sort.
    void setMarkedCells(const std::vector<Cell>& cells);
    bool isMarked(int row, int column) const;
    qsizetype markedCount() const { return qsizetype(mMarked.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // Orders the rows by the texts of one column, stably; the marks go.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
    static quint64 keyOf(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }

    // The cell texts as shown; a copy is cheap and shares the rows.
    struct Contents
    {
        std::shared_ptr<const TableRows> rows = std::make_shared<const TableRows>();
        int columns = 0;
        // Shown row -> recorded row; empty while the rows stand as recorded.
        std::vector<int> order;
        // Edited cells by recorded row and column.
        QHash<quint64, QString> edits;

        int rowCount() const { return int(rows->rowCount()); }
        int sourceRow(int row) const { return order.empty() ? row : order[size_t(row)]; }
        QStringView sourceCellView(int source, int column) const;
        QStringView cellView(int row, int column) const;
    };
    static std::vector<Cell> find(const Contents& contents, const std::shared_ptr<const Pcre2Regex>& pattern,
                                  const std::atomic<bool>* cancel);

    QStringList mHeaders;
    Contents mContents;
    quint64 mGeneration = 0;
    // Marked cells by shown row and column, ascending.
    std::vector<quint64> mMarked;
};
