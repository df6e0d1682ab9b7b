#pragma once

#include <QString>

class OperationDescriptor;

// What a report action asks for, read from its argument record: amount is the report's name,
// optionally "::" and a heading; inputBase the mode, optionally "::" and the auto flag; outputBase
// "yes" to empty the report first.
class ReportCommand
{
public:
    enum class Mode { ByCmdsAppend, ByCmdsPrepend, ByLines, None };

    static inline const QString kByCmdsAppend = QStringLiteral("byCmdsAppend");
    static inline const QString kByCmdsPrepend = QStringLiteral("byCmdsPrepend");
    static inline const QString kByLines = QStringLiteral("byLines");
    static inline const QString kAuto = QStringLiteral("auto");
    static inline const QString kNoAuto = QStringLiteral("no_auto");
    static inline const QString kClear = QStringLiteral("yes");

    // An empty amount has no name; an empty inputBase is "byLines" with "no_auto". Pieces after
    // the second of either field are ignored; an empty piece is still a piece ("::auto" names no
    // mode).
    static ReportCommand fromArguments(const OperationDescriptor& arguments);

    // The mode the text names, letter case ignored; None for any other text.
    Mode modeKind() const;
    bool clearsFirst() const;
    bool isAuto() const;

    QString name;
    QString heading;
    QString mode = kByLines;
    QString autoFlag = kNoAuto;
    QString clearFlag;
};
