/*
 * Writes a table model as CSV or as an HTML page, either into a string or into a file. Both
 * formats have one producer that knows nothing of its destination: writeCsv hands byte blocks to a
 * sink and writeHtml hands its text buffer to a flush function. The save functions open the file,
 * let the producer write into it and commit last, so an exception on the way skips the commit.
 * Large tables are encoded to CSV on several threads, whereas HTML is built on the calling thread.
 */
#include "outputs/TableExport.h"

#include "outputs/ActionTableModel.h"
#include "platform/ParallelFor.h"
#include "platform/WholeFile.h"
#include "platform/widgets/LongTextCut.h"

#include <cmath>

namespace {

// Text is turned into UTF-8 a block at a time, not a cell at a time.
constexpr qsizetype kChunkChars = qsizetype(1) << 20;
constexpr int kRowsPerPart = 1 << 15;

bool needsQuotes(QStringView field)
{
    for (QChar c : field)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return true;
    return false;
}

// Encodes fields straight into UTF-8, into a buffer of its own.
class CsvWriter
{
public:
    // The separator goes before the field, not after it, so the fields a and b give ",a,b" and no
    // caller has to treat the first or last column apart.
    void field(QStringView text)
    {
        // A UTF-16 unit takes at most three bytes, a doubled quote two; the separator and quotes three.
        reserve(text.size() * 3 + 3);
        // Taken only after reserve, which may move the buffer. From here on bytes are stored
        // without bounds checks, so the reserved worst case must cover everything written below.
        char* at = mBuffer.data() + mSize;
        *at++ = ',';
        const bool quoted = needsQuotes(text);
        if (quoted)
            *at++ = '"';
        const qsizetype n = text.size();
        const char16_t* units = text.utf16();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = units[i];
            if (c < 0x80) {
                if (c == u'"')
                    *at++ = '"';
                *at++ = char(c);
            } else if (c < 0x800) {
                *at++ = char(0xC0 | (c >> 6));
                *at++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
                // The increment consumes the low half as well. The units D83D DE00 become the code
                // 1F600 and the bytes F0 9F 98 80: four bytes, within the six reserved for two
                // units.
                const char32_t code = QChar::surrogateToUcs4(c, units[++i]);
                *at++ = char(0xF0 | (code >> 18));
                *at++ = char(0x80 | ((code >> 12) & 0x3F));
                *at++ = char(0x80 | ((code >> 6) & 0x3F));
                *at++ = char(0x80 | (code & 0x3F));
            } else {
                // A lone surrogate cannot be written in UTF-8: the replacement character stands for it.
                const char16_t unit = QChar::isSurrogate(c) ? char16_t(0xFFFD) : c;
                *at++ = char(0xE0 | (unit >> 12));
                *at++ = char(0x80 | ((unit >> 6) & 0x3F));
                *at++ = char(0x80 | (unit & 0x3F));
            }
        }
        if (quoted)
            *at++ = '"';
        mSize = at - mBuffer.constData();
    }

    void endLine()
    {
        reserve(1);
        mBuffer.data()[mSize++] = '\n';
    }

    QByteArray take()
    {
        // Cuts off the unused room, which would otherwise go out as stray bytes after the text.
        mBuffer.resize(mSize);
        mSize = 0;
        return std::move(mBuffer);
    }

private:
    void reserve(qsizetype bytes)
    {
        // Growing to at least double keeps the number of reallocations low over many fields. A
        // first field of 10 characters asks for 33 bytes and gets 4129.
        if (mBuffer.size() - mSize < bytes)
            mBuffer.resize(std::max(mBuffer.size() * 2, mSize + bytes + 4096));
    }

    // Its size is the room available; mSize says how many of those bytes are written.
    QByteArray mBuffer;
    qsizetype mSize = 0;
};

void writeOut(WholeFile& file, QString& chunk)
{
    file.write(chunk.toUtf8());
    // Unlike clear(), this keeps the allocated memory for the next block.
    chunk.resize(0);
}

void appendEscaped(QString& page, QStringView text)
{
    // Start of the text not yet copied. Plain runs are appended whole: "a<b" adds "a", then
    // "&lt;", then "b" after the loop.
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        const char* entity = c == u'&'   ? "&amp;"
                             : c == u'<' ? "&lt;"
                             : c == u'>' ? "&gt;"
                             : c == u'"' ? "&quot;"
                                         : nullptr;
        if (!entity)
            continue;
        page += text.mid(from, i - from);
        page += QLatin1String(entity);
        from = i + 1;
    }
    page += text.mid(from);
}

// Hands the text on in blocks; a file's writes say why one fails, where a device's short count
// says nothing.
using ByteSink = std::function<void(const QByteArray&)>;

void writeCsv(const ActionTableModel& model, const ByteSink& writeBytes)
{
    const int columns = model.ColumnCount();
    CsvWriter header;
    for (int column = 0; column < columns; ++column)
        header.field(model.HeaderAt(column));
    header.endLine();
    writeBytes(header.take());

    // Rows in the order shown lie anywhere in memory once sorted, so batches of rows are encoded
    // on several threads at once, each part of a batch into its own buffer, and written in order.
    const int rows = model.RowCount();
    // Up to 65535 rows are encoded by one worker; from 65536 on there are at least two parts'
    // worth of rows to share out.
    const int workers = rows >= 2 * kRowsPerPart ? scanWorkers() : 1;
    // Only one batch is held encoded at a time, so memory doesn't grow with the whole table. Four
    // workers make batches of 131072 rows.
    const qint64 batch = qint64(kRowsPerPart) * workers;
    std::vector<QByteArray> parts(static_cast<size_t>(workers));
    for (qint64 first = 0; first < rows; first += batch) {
        const qint64 count = std::min<qint64>(batch, rows - first);
        parallelFor(count, workers, [&](qint64 begin, qint64 end, int worker) {
            CsvWriter out;
            // begin and end count from the start of the batch, so first is added to get the
            // model's row.
            for (qint64 row = first + begin; row < first + end; ++row) {
                model.prefetchAhead(int(row));
                for (int column = 0; column < columns; ++column)
                    out.field(model.cellView(int(row), column));
                out.endLine();
            }
            // Each worker stores into its own slot, so no lock is needed. The slot is overwritten,
            // not appended to, and the slots are written by index, so each worker must get one
            // range and the ranges must rise with the worker number.
            parts[size_t(worker)] = out.take();
        });
        for (QByteArray& part : parts) {
            writeBytes(part);
            // A worker that gets no rows in a later, shorter batch would otherwise leave its old
            // bytes here to be written a second time.
            part.clear();
        }
    }
}

QString percentText(double share)
{
    if (std::isnan(share))
        return QStringLiteral("NaN");
    // Six significant digits by default, so a third of the width comes out as 33.3333.
    return QString::number(share);
}

} // namespace

QByteArray TableExport::csvText(const ActionTableModel& model)
{
    QByteArray bytes;
    writeCsv(model, [&bytes](const QByteArray& part) { bytes += part; });
    return bytes;
}

void TableExport::saveCsv(const ActionTableModel& model, const QString& path)
{
    WholeFile file(path);
    file.open();
    writeCsv(model, [&file](const QByteArray& part) { file.write(part); });
    file.commit();
}

QStringList TableExport::widthTexts(const QString& widthsText, int columnCount)
{
    QStringList entries = widthsText.split(QLatin1Char(','));
    // A column the widths text does not reach weighs like an entry that says nothing.
    while (entries.size() < columnCount)
        entries.append(QString());
    QList<double> weights;
    double sum = 0;
    for (QString entry : entries) {
        // Only the first star is removed: "2*" becomes "2", and a lone "*" becomes empty and so
        // weighs 1. What still isn't a number, such as "abc", weighs 1 too.
        const qsizetype star = entry.indexOf(QLatin1Char('*'));
        if (star >= 0)
            entry.remove(star, 1);
        bool ok = false;
        double weight = entry.isEmpty() ? 1.0 : entry.toDouble(&ok);
        if (!entry.isEmpty() && !ok)
            weight = 1.0;
        weights.append(weight);
        sum += weight;
    }
    QStringList texts;
    // The padding above ensures a weight for each column. "*,2*" has the weights 1 and 2 and the
    // sum 3, giving "33.3333%" and "66.6667%".
    for (int column = 0; column < columnCount; ++column)
        texts.append(percentText(weights[column] / sum * 100.0) + QLatin1Char('%'));
    return texts;
}

void TableExport::writeHtml(const ActionTableModel& model, const QString& title, const QString& widthsText,
                            const std::function<void(QString&)>& flush, qsizetype cellLimit,
                            qsizetype textLimit)
{
    const int columns = model.ColumnCount();
    const int rows = model.RowCount();
    // Lowered inside the row loop to end it once the text limit is reached; afterwards it tells
    // how many rows were written.
    int shownRows = rows;
    // The page gets only the percentages computed here, not widthsText itself, so they go in
    // unescaped, unlike the title, headers and cells.
    const QStringList widths = widthTexts(widthsText, columns);

    QString page;
    page.reserve(kChunkChars + 4096);
    page += QStringLiteral("<head><style>table, th, td {border: 1px solid black;border-collapse: collapse;}"
                           "</style></head><html><body><h2>");
    page += title.toHtmlEscaped();
    page += QStringLiteral("</h2><table style=\"width:100%\"><colgroup>");
    for (int column = 0; column < columns; ++column)
        page += QStringLiteral("<col span=\"1\" style=\"width: ") + widths[column] + QStringLiteral(";\">");
    page += QStringLiteral("</colgroup><tr>");
    for (int column = 0; column < columns; ++column)
        page += QStringLiteral("<th style=\"width:") + widths[column] + QStringLiteral("\">") +
                model.HeaderAt(column).toHtmlEscaped() + QStringLiteral("</th>");
    page += QStringLiteral("</tr>");
    qsizetype text = 0;
    for (int row = 0; row < shownRows; ++row) {
        model.prefetchAhead(row);
        page += QStringLiteral("<tr>");
        for (int column = 0; column < columns; ++column) {
            page += QStringLiteral("<td>");
            const QStringView cell = model.cellView(row, column);
            if (cellLimit > 0 && cell.size() > cellLimit) {
                // Never half a surrogate pair.
                const qsizetype kept = cell.at(cellLimit - 1).isHighSurrogate() ? cellLimit - 1 : cellLimit;
                appendEscaped(page, cell.left(kept));
                appendEscaped(page, LongTextCut::kNote.arg(cell.size() - kept));
                // A cut cell counts with the limit, not its full length, so one huge cell doesn't
                // use up textLimit alone unless cellLimit is that large.
                text += cellLimit;
            } else {
                appendEscaped(page, cell);
                text += cell.size();
            }
            page += QStringLiteral("</td>");
        }
        page += QStringLiteral("</tr>");
        // Checked between rows, so a block can exceed the threshold by up to one row. flush has to
        // empty the page, or the same text would be handed on again with the next block.
        if (page.size() >= kChunkChars)
            flush(page);
        // Tested after the row is complete, so no row is broken off and a table with rows shows at
        // least one. With a limit of 100 and 40 characters per row the count goes 40, 80, 120, and
        // three rows are written.
        if (textLimit >= 0 && text >= textLimit)
            shownRows = row + 1;
    }
    page += QStringLiteral("</table>");
    // When the limit is reached on the very last row, both counts are equal and no note appears.
    if (shownRows < rows)
        page += QStringLiteral("<p>Showing the first %1 of %2 rows; Save HTML writes them all.</p>")
                    .arg(shownRows)
                    .arg(rows);
    page += QStringLiteral("</body></html>");
    flush(page);
}

QString TableExport::generateHtmlString(const ActionTableModel& model, const QString& title,
                                        const QString& widthsText, qsizetype cellLimit, qsizetype textLimit)
{
    QString whole;
    writeHtml(
        model, title, widthsText,
        [&whole](QString& part) {
            whole += part;
            part.resize(0);
        },
        cellLimit, textLimit);
    return whole;
}

void TableExport::saveHtml(const ActionTableModel& model, const QString& title, const QString& widthsText,
                           const QString& path)
{
    WholeFile file(path);
    file.open();
    // No limits are passed, so the defaults of -1 apply and the file gets all rows with their
    // cells uncut.
    writeHtml(model, title, widthsText, [&file](QString& part) { writeOut(file, part); });
    // A named string, because writeOut takes a reference it can empty.
    QString end(QLatin1Char('\n'));
    writeOut(file, end);
    file.commit();
}
