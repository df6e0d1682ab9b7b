#pragma once

#include "platform/widgets/DeferredRelayout.h"

#include "logview/LogViewLayout.h"

#include <QWidget>

class mainWindow;

// A few lines of the file shown over the log view while the pointer moves over the summary
// overlay: the line under the pointer in red and the ten after it, in the default font. It
// reads its lines without moving the page the log view shows.
class ZoomCanvas : public QWidget
{
    Q_OBJECT

public:
    ZoomCanvas(mainWindow* owner, QWidget* parent);

    qint64 minZoomLine = 0;
    qint64 maxZoomLine = 0;

    void Refresh();
    void relayout();
    const LogViewFrame& frame() const { return mFrame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    mainWindow* mOwner;
    LogViewFrame mFrame;
    DeferredRelayout mRelayout;
};
