#pragma once

#include <QPoint>
#include <QString>

class QMimeData;

// What a drag carries: for a drag coming in, the data as it arrived and where it is; for a drag a
// tree starts, the text the begin-drag handler puts in and whether it asked for the drag to start.
struct DragItem
{
    DragItem() = default;
    DragItem(const QMimeData* data, QPoint at) : mimeData(data), position(at) {}

    const QMimeData* mimeData = nullptr;
    QPoint position;
    QString Text;
    bool dragRequested = false;

    // Starts the drag once the begin-drag handler has returned.
    void Drag() { dragRequested = true; }
};
