#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class OperationDescriptor;

// What a table action asks for, read from its argument record: the table's name (amount), the
// column headers (inputBase) and the group of each column (outputBase), the lists ";"-separated.
class TableCommand
{
public:
    static inline const QString kTitlePrefix = QStringLiteral("Table: ");
    static inline const QString kBadArgumentPrefix = QStringLiteral("The column argument \"");
    static inline const QString kBadArgumentSuffix =
        QStringLiteral("\" is not a group number such as $1; the table was not made: ");

    // The name is taken whole, commas included. Throws InvalidArgumentException for a column
    // argument that is not a group number once its leading "$" characters are gone.
    static TableCommand fromArguments(const OperationDescriptor& arguments);

    // "Table: " and the name: the window's title and the key it is registered under.
    QString title() const { return kTitlePrefix + name; }

    QString name;
    // One column per header; empty entries count.
    QStringList headers;
    // The group each column shows; an argument list shorter than the headers leaves the last
    // columns without one (-1), a longer one has its extra entries dropped.
    QList<int> columnGroups;
    // The arguments as written, one per entry of the list.
    QStringList arguments;
};
