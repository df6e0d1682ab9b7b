#pragma once

#include <QString>
#include <functional>

class ActionTableModel;

// A table as the files and pages it is handed on in: comma-separated text and an HTML page, both
// of the rows in the order shown.
class TableExport
{
public:
    static inline const QString kSaveErrorPrefix =
        QStringLiteral("Error while trying to save results to file:  ");

    // The header line, then one line per row; every line begins with "," (an empty first field)
    // and ends with a line feed. A field that holds a comma, a double quote or a line break is
    // written in double quotes with each double quote doubled (RFC 4180), so every field reads back
    // whole.
    static QByteArray csvText(const ActionTableModel& model);
    // Writes csvText into the file through QSaveFile, so the file is whole or left as it was.
    // Throws IOException with the reason.
    static void saveCsv(const ActionTableModel& model, const QString& path);

    // The table as one HTML page with no line breaks: a style block, the title as a heading and a
    // table whose columns take the shares of widthsText ("," separated; a lone "*" or an empty
    // entry weighs 1, "n*" and "n" weigh n; a column without an entry weighs 1). Texts are escaped.
    // textLimit >= 0 stops the rows once those written hold that many characters of cell text, with
    // a note of how many rows there are. cellLimit > 0 writes a longer cell's first cellLimit
    // characters and a note of how many were left out.
    static QString generateHtmlString(const ActionTableModel& model, const QString& title,
                                      const QString& widthsText, qsizetype cellLimit = -1,
                                      qsizetype textLimit = -1);
    // Writes the same page into the file through QSaveFile, followed by a line feed, a block at a
    // time. Throws IOException with the reason.
    static void saveHtml(const ActionTableModel& model, const QString& title, const QString& widthsText,
                         const QString& path);
    // The page in blocks: flush is given the text so far whenever it has grown large, and at the
    // end, and empties it.
    static void writeHtml(const ActionTableModel& model, const QString& title, const QString& widthsText,
                          const std::function<void(QString&)>& flush, qsizetype cellLimit = -1,
                          qsizetype textLimit = -1);
    // The width text of each of columnCount columns ("50%").
    static QStringList widthTexts(const QString& widthsText, int columnCount);
};
