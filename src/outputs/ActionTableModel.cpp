/*
 * Shows a table through three layers: constant shared rows, a hash of edited texts over them, and
 * an order that maps shown rows to recorded ones. A read goes through the order, then the edits,
 * then the rows. Searches run on such contents, split over workers, and return shown positions
 * that setMarkedCells can take. Setting a table, editing and sorting raise the generation, which
 * tells a caller that earlier positions are out of date.
 */
#include "outputs/ActionTableModel.h"

#include "platform/ParallelFor.h"
#include "platform/Pcre2Regex.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <numeric>
#include <optional>

ActionTableModel::ActionTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ActionTableModel::setTable(const QStringList& headers, TableRows rows)
{
    beginResetModel();
    mHeaders = headers;
    // The rows move into a new shared block that is not changed in place, so a search still
    // holding the old block keeps reading valid texts.
    mContents = Contents{std::make_shared<const TableRows>(std::move(rows)), int(headers.size()), {}, {}};
    ++mGeneration;
    endResetModel();
}

QString ActionTableModel::HeaderAt(int column) const
{
    return column >= 0 && column < mHeaders.size() ? mHeaders[column] : QString();
}

QStringView ActionTableModel::Contents::sourceCellView(int source, int column) const
{
    // Edits are keyed by recorded row, so sorting leaves them on their row. The empty test spares
    // unedited tables a hash lookup for each cell.
    if (!edits.isEmpty()) {
        const auto edited = edits.constFind(keyOf(source, column));
        if (edited != edits.constEnd())
            return *edited;
    }
    // There may be more headers than recorded columns; the extra ones read as empty.
    if (column >= rows->columnCount())
        return {};
    return rows->cell(source, column);
}

QStringView ActionTableModel::Contents::cellView(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columns)
        return {};
    return sourceCellView(sourceRow(row), column);
}

QStringView ActionTableModel::cellView(int row, int column) const
{
    return mContents.cellView(row, column);
}

void ActionTableModel::setCellText(int row, int column, const QString& text)
{
    if (row < 0 || row >= RowCount() || column < 0 || column >= ColumnCount())
        return;
    // The shown row is turned into the recorded one: with order {2, 0, 1}, an edit in shown row 0
    // is stored for row 2.
    mContents.edits.insert(keyOf(mContents.sourceRow(row), column), text);
    ++mGeneration;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

std::vector<ActionTableModel::Cell>
ActionTableModel::findCells(const std::shared_ptr<const Pcre2Regex>& pattern) const
{
    return find(mContents, pattern, nullptr);
}

ActionTableModel::SearchTask
ActionTableModel::searchTask(const std::shared_ptr<const Pcre2Regex>& pattern) const
{
    // The capture has its own order and edits and shares the rows, so later edits or sorts of the
    // model do not reach a running search.
    return [contents = mContents, pattern](const std::atomic<bool>* cancel) {
        return find(contents, pattern, cancel);
    };
}

std::vector<ActionTableModel::Cell> ActionTableModel::find(const Contents& contents,
                                                           const std::shared_ptr<const Pcre2Regex>& pattern,
                                                           const std::atomic<bool>* cancel)
{
    const int rows = contents.rowCount();
    const int columns = contents.columns;
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    // Under 4096 rows the scan asks for one worker. Each worker has its own slot in parts, so hits
    // are appended without a lock.
    const int workers = rows >= 4096 ? scanWorkers() : 1;
    std::vector<std::vector<Cell>> parts(size_t(std::max(workers, 1)));
    std::atomic<bool> stopped{false};
    std::mutex failureLock;
    std::optional<Cell> failedAt;
    QString failure;
    parallelFor(rows, workers, [&](qint64 begin, qint64 end, int worker) {
        Pcre2Matcher matcher(pattern);
        matcher.setStop([&] { return cancelled() || stopped.load(std::memory_order_relaxed); });
        std::vector<Cell>& found = parts[size_t(worker)];
        for (qint64 row = begin; row < end && !stopped.load(std::memory_order_relaxed); ++row) {
            if (cancelled()) {
                stopped.store(true, std::memory_order_relaxed);
                break;
            }
            for (int column = 0; column < columns; ++column) {
                bool hit = false;
                try {
                    hit = matcher.match(contents.cellView(int(row), column));
                } catch (const CancelledException&) {
                    // A match given up because another worker failed can also land here, so this
                    // is not yet reported as a cancel; the caller's flag decides that below.
                    stopped.store(true, std::memory_order_relaxed);
                    break;
                } catch (const RegexException& e) {
                    const std::lock_guard<std::mutex> lock(failureLock);
                    // Several workers may fail; the lowest row among the failures raised is kept.
                    // With failures at row indexes 9000 and 120, the message names row 121.
                    if (!failedAt || row < failedAt->row) {
                        failedAt = Cell{int(row), column};
                        failure = e.message();
                    }
                    stopped.store(true, std::memory_order_relaxed);
                    break;
                }
                if (hit)
                    found.push_back({int(row), column});
            }
        }
    });
    // Tested first, so a cancelled search reports the cancel even when a cell failed as well.
    if (cancelled())
        throw CancelledException(QStringLiteral("The search was cancelled"));
    if (failedAt)
        throw RegexException(QStringLiteral("The search stopped at row %1, column %2: %3")
                                 .arg(failedAt->row + 1)
                                 .arg(failedAt->column + 1)
                                 .arg(failure));
    // The hits come out in row order only if parallelFor gives lower worker numbers the earlier
    // rows.
    std::vector<Cell> cells;
    size_t total = 0;
    for (const auto& part : parts)
        total += part.size();
    cells.reserve(total);
    for (const auto& part : parts)
        cells.insert(cells.end(), part.begin(), part.end());
    return cells;
}

void ActionTableModel::setMarkedCells(const std::vector<Cell>& cells)
{
    mMarked.clear();
    mMarked.reserve(cells.size());
    for (const Cell& cell : cells)
        mMarked.push_back(keyOf(cell.row, cell.column));
    // isMarked does a binary search, so the keys must be sorted. The row fills the upper 32 bits,
    // so row counts before column: cell (0, 5) has key 5 and cell (1, 0) has key 4294967296.
    std::sort(mMarked.begin(), mMarked.end());
    if (RowCount() > 0 && ColumnCount() > 0)
        emit dataChanged(index(0, 0), index(RowCount() - 1, ColumnCount() - 1), {kMarkedRole});
}

bool ActionTableModel::isMarked(int row, int column) const
{
    return std::binary_search(mMarked.begin(), mMarked.end(), keyOf(row, column));
}

int ActionTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : RowCount();
}

int ActionTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount();
}

QVariant ActionTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QStringView text = cellView(index.row(), index.column());
        if (text.size() <= kShownCharacters)
            return text.toString();
        // Cutting after a high surrogate would leave half a character, so the cut then moves one
        // unit back, to 8191 units and the ellipsis.
        const qsizetype kept =
            text.at(kShownCharacters - 1).isHighSurrogate() ? kShownCharacters - 1 : kShownCharacters;
        return text.left(kept).toString() + QChar(0x2026);
    }
    // An editor gets the whole text, because a shortened one would be written back over the cell.
    case Qt::EditRole:
        return cellView(index.row(), index.column()).toString();
    case kMarkedRole:
        return isMarked(index.row(), index.column());
    default:
        return {};
    }
}

QVariant ActionTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return HeaderAt(section);
}

Qt::ItemFlags ActionTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool ActionTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    setCellText(index.row(), index.column(), value.toString());
    return true;
}

void ActionTableModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= ColumnCount())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // The recorded row behind each persistent index is noted before the order changes; afterwards
    // the old shown row no longer leads to it.
    std::vector<int> shownAt;
    if (!before.isEmpty()) {
        shownAt.reserve(size_t(before.size()));
        for (const QModelIndex& index : before)
            shownAt.push_back(mContents.sourceRow(index.row()));
    }
    // An empty order stands for the recorded order and has to be written out before it can be
    // permuted.
    if (mContents.order.empty()) {
        mContents.order.resize(size_t(RowCount()));
        std::iota(mContents.order.begin(), mContents.order.end(), 0);
    }
    // Rows sort by their first eight characters, held in place, and only rows that share them
    // compare their whole texts; equal texts keep the order they are shown in.
    struct Key
    {
        quint64 high;
        quint64 low;
        int shown;
        int row;
        qsizetype length;
    };
    constexpr qsizetype kKeyChars = 8;
    std::vector<Key> keys(mContents.order.size());
    for (size_t shown = 0; shown < mContents.order.size(); ++shown) {
        const int row = mContents.order[shown];
        const QStringView text = mContents.sourceCellView(row, column);
        // Four UTF-16 units go into each word, the first in the top 16 bits, so comparing the
        // numbers compares the units in turn. For "ab", high is 0x0061006200000000 and low is 0;
        // missing units count as 0.
        quint64 words[2] = {0, 0};
        for (qsizetype i = 0; i < std::min(text.size(), kKeyChars); ++i)
            words[i / 4] |= quint64(text[i].unicode()) << (48 - 16 * (i % 4));
        keys[shown] = {words[0], words[1], int(shown), row, text.size()};
    }
    const bool ascending = order == Qt::AscendingOrder;
    std::sort(keys.begin(), keys.end(), [this, column, ascending](const Key& a, const Key& b) {
        int c = a.high != b.high ? (a.high < b.high ? -1 : 1) : a.low != b.low ? (a.low < b.low ? -1 : 1) : 0;
        // Texts the key holds whole differ at most in length (the shorter one is a prefix).
        if (c == 0 && a.length <= kKeyChars && b.length <= kKeyChars)
            c = a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
        else if (c == 0)
            c = mContents.sourceCellView(a.row, column).compare(mContents.sourceCellView(b.row, column));
        // Equal texts fall back to their former shown place in both directions, which makes the
        // result stable although std::sort is not.
        if (c == 0)
            return a.shown < b.shown;
        return ascending ? c < 0 : c > 0;
    });
    for (size_t shown = 0; shown < keys.size(); ++shown)
        mContents.order[shown] = keys[shown].row;
    // Marks are keyed by shown row, and a shown row may now hold another recorded row.
    mMarked.clear();
    ++mGeneration;
    if (!before.isEmpty()) {
        // Keep the current cell and any open editor on the rows they were on.
        std::vector<int> rowOf(static_cast<size_t>(RowCount()));
        // Inverts the order: {2, 0, 1} gives rowOf {1, 2, 0}, so an index on recorded row 2 moves
        // to shown row 0.
        for (size_t shown = 0; shown < mContents.order.size(); ++shown)
            rowOf[size_t(mContents.order[shown])] = int(shown);
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype i = 0; i < before.size(); ++i)
            after.append(index(rowOf[size_t(shownAt[size_t(i)])], before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
