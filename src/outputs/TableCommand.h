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
    static inline const QString kBadArgumentSuffix = QStringLiteral("\" is not a group number such as $1");

    // The name is taken whole, commas included. A column argument that is no number once its
    // leading "$" characters are gone is kept in badArgument: it fails the rows, not the command.
    static TableCommand fromArguments(const OperationDescriptor& arguments);

    // "Table: " and the name: the window's title and the key it is registered under.
    QString title() const { return kTitlePrefix + name; }

    QString name;
    // One column per header; empty entries count.
    QStringList headers;
    // The group each column shows; an argument list shorter than the headers leaves the last
    // columns without one (-1), a longer one has its extra entries dropped. A negative number
    // names no group.
    QList<int> columnGroups;
    // Why the first argument that is no number cannot be read; empty when every one can.
    QString badArgument;
    // The arguments as written, one per entry of the list.
    QStringList arguments;
};
