#pragma once

#include "platform/BackgroundJob.h"

#include <QImage>
#include <QWidget>
#include <memory>
#include <vector>

class mainWindow;

// The transparent strip over the right edge of the summary: the search hits per pixel row, the
// page of lines held in memory and the scroll position. A click scrolls the log view to the line
// under the pointer; moving over it aims the zoom view, which shows while the pointer is here.
class LogSummaryCanvasOverlay : public QWidget
{
    Q_OBJECT

public:
    LogSummaryCanvasOverlay(mainWindow* owner, QWidget* parent);
    ~LogSummaryCanvasOverlay() override;

    // The cached hit marks; null: draw them again.
    QImage summaryOverlayPicture;

    void Refresh();
    void waitForPicture();
    // Drops the picture and any build of it under way.
    void cancelBuild()
    {
        mJob.reset();
        mResult.reset();
    }

    bool Event_MouseDown(qint64 x, qint64 y);
    void Event_MouseEnter();
    void Event_MouseExit();
    void Event_MouseMove(qint64 x, qint64 y);

    static QImage buildPicture(const QList<int>& rowHits, int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void startBuild();

    mainWindow* mOwner;
    std::unique_ptr<BackgroundJob> mJob;
    void applyResult();
    struct Result
    {
        bool ready = false;
        QImage picture;
    };
    // The build under way, or none.
    std::shared_ptr<Result> mResult;
};
