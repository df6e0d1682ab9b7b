#pragma once

#include <QString>

// One line found by the external line-search library: its 1-based line number and its text.
class RipGrepSearchResult
{
public:
    qint64 lineNumber = 0;
    QString lineContent;
};
