#pragma once

#include "model/OperationDescriptor.h"

#include <QString>

// A post-run action as the mapping tree shows it: its keyword, "(", the text form of its argument
// record and ")". The post-run passes read only this text, never the record behind the item.
class PostRunCommand
{
public:
    // What marks each kind: the start of the item text, letter case ignored.
    static inline const QString kSystemCallPrefix = QStringLiteral("sysc");
    static inline const QString kTablePrefix = QStringLiteral("table");
    static inline const QString kReportPrefix = QStringLiteral("report(");

    // Whether text begins with prefix, letter case ignored.
    static bool isCommand(const QString& text, const QString& prefix);
    // The argument record of an item text whose keyword and "(" take the first skip characters:
    // the rest, without every ")" at its end, read by OperationDescriptor::setFromString. Throws
    // what setFromString throws for a text it cannot read.
    static OperationDescriptor readArguments(const QString& text, qsizetype skip);
    // The same for the three kinds.
    static OperationDescriptor readSystemCall(const QString& text) { return readArguments(text, 5); }
    static OperationDescriptor readTable(const QString& text) { return readArguments(text, 6); }
    static OperationDescriptor readReport(const QString& text) { return readArguments(text, 7); }
};
