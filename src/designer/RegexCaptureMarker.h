#pragma once

#include "platform/Color.h"

#include <QList>
#include <QString>
#include <memory>

// Where one capture group lies in the pattern text (start included, end excluded, QString
// positions), so the pattern area can show the group in the colour of its drawn segment.
struct RegexCaptureMarker
{
    Color matchGroupColor;
    qint64 matchGroupNum = 0;
    QString matchPattern;
    qint64 matchPatternEndPos = 0;
    qint64 matchPatternStartPos = 0;
};

// The capture-group spans of the pattern, in the order added.
class ListOfCaptureMarkers
{
public:
    virtual ~ListOfCaptureMarkers() = default;
    virtual void addMarker(std::shared_ptr<RegexCaptureMarker> marker) { markers.append(std::move(marker)); }

    QList<std::shared_ptr<RegexCaptureMarker>> markers;
};
