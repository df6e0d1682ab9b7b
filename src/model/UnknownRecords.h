#pragma once

#include <QString>
#include <QStringList>

// What a loaded analysis holds that this version does not know, each entry saying what it is and
// where it stands, in the order the records were read.
struct UnknownRecords
{
    // Every unknown action record and every element the reader passed over.
    QStringList found;
    // The elements among them: saving cannot write those back, so it asks before it drops them.
    QStringList unreadElements;

    bool isEmpty() const { return found.isEmpty(); }
    // A record's unread elements, as the reader names them ("colour", "subExpressions/Other"),
    // each said to stand in where (nothing is added for an empty where).
    void addElements(const QStringList& entries, const QString& where = {});
    // An unknown action record, described, standing at where.
    void addAction(const QString& description, const QString& where);
    // Another's entries, each after prefix.
    void append(const UnknownRecords& other, const QString& prefix);

    // The names of a path, " > " between them.
    static QString pathText(const QStringList& names);
};
