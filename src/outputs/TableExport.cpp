#include "outputs/TableExport.h"

#include "outputs/ActionTableModel.h"
#include "platform/Exceptions.h"

#include <QBuffer>
#include <QSaveFile>
#include <cmath>

namespace {

// Text is turned into UTF-8 a block at a time, not a cell at a time.
constexpr qsizetype kChunkChars = qsizetype(1) << 20;

bool needsQuotes(QStringView field)
{
    for (QChar c : field)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\n') ||
            c == QLatin1Char('\r'))
            return true;
    return false;
}

void appendField(QString& chunk, QStringView field)
{
    chunk += QLatin1Char(',');
    if (!needsQuotes(field)) {
        chunk += field;
        return;
    }
    chunk += QLatin1Char('"');
    qsizetype from = 0;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == QLatin1Char('"')) {
            chunk += field.mid(from, i + 1 - from);
            chunk += QLatin1Char('"');
            from = i + 1;
        }
    }
    chunk += field.mid(from);
    chunk += QLatin1Char('"');
}

void writeOut(QIODevice& device, QString& chunk)
{
    const QByteArray bytes = chunk.toUtf8();
    if (device.write(bytes) != bytes.size())
        throw IOException(device.errorString());
    chunk.resize(0);
}

void appendEscaped(QString& page, QStringView text)
{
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

void writeCsv(const ActionTableModel& model, QIODevice& device)
{
    QString chunk;
    chunk.reserve(kChunkChars + 4096);
    const int columns = model.ColumnCount();
    for (int column = 0; column < columns; ++column)
        appendField(chunk, model.HeaderAt(column));
    chunk += QLatin1Char('\n');
    const int rows = model.RowCount();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column)
            appendField(chunk, model.cellView(row, column));
        chunk += QLatin1Char('\n');
        if (chunk.size() >= kChunkChars)
            writeOut(device, chunk);
    }
    writeOut(device, chunk);
}

void commitFile(QSaveFile& file)
{
    if (!file.commit())
        throw IOException(file.errorString());
}

QString percentText(double share)
{
    if (std::isnan(share))
        return QStringLiteral("NaN");
    return QString::number(share);
}

} // namespace

QByteArray TableExport::csvText(const ActionTableModel& model)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writeCsv(model, buffer);
    return bytes;
}

void TableExport::saveCsv(const ActionTableModel& model, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw IOException(file.errorString());
    writeCsv(model, file);
    commitFile(file);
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
    for (int column = 0; column < columnCount; ++column)
        texts.append(percentText(weights[column] / sum * 100.0) + QLatin1Char('%'));
    return texts;
}

void TableExport::writeHtml(const ActionTableModel& model, const QString& title, const QString& widthsText,
                            qsizetype rowLimit, const std::function<void(QString&)>& flush)
{
    const int columns = model.ColumnCount();
    const int rows = model.RowCount();
    const int shownRows = rowLimit >= 0 && rowLimit < rows ? int(rowLimit) : rows;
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
    for (int row = 0; row < shownRows; ++row) {
        page += QStringLiteral("<tr>");
        for (int column = 0; column < columns; ++column) {
            page += QStringLiteral("<td>");
            appendEscaped(page, model.cellView(row, column));
            page += QStringLiteral("</td>");
        }
        page += QStringLiteral("</tr>");
        if (page.size() >= kChunkChars)
            flush(page);
    }
    page += QStringLiteral("</table>");
    if (shownRows < rows)
        page += QStringLiteral("<p>Showing the first %1 of %2 rows; Save HTML writes them all.</p>")
                    .arg(shownRows)
                    .arg(rows);
    page += QStringLiteral("</body></html>");
    flush(page);
}

QString TableExport::generateHtmlString(const ActionTableModel& model, const QString& title,
                                        const QString& widthsText, qsizetype rowLimit)
{
    QString whole;
    writeHtml(model, title, widthsText, rowLimit, [&whole](QString& part) {
        whole += part;
        part.resize(0);
    });
    return whole;
}

void TableExport::saveHtml(const ActionTableModel& model, const QString& title, const QString& widthsText,
                           const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw IOException(file.errorString());
    writeHtml(model, title, widthsText, -1, [&file](QString& part) { writeOut(file, part); });
    QString end(QLatin1Char('\n'));
    writeOut(file, end);
    commitFile(file);
}
