#pragma once

#include "logview/LogLineSource.h"
#include "platform/BackgroundJob.h"

#include <QImage>
#include <QWidget>
#include <memory>

class mainWindow;

// The strip beside the log view that shows the whole file at once: one green bar per pixel row,
// as long as the longest line that falls on that row. The rows are computed on a worker from the
// line index and kept as a picture; a paint only copies the picture.
class LogSummaryCanvas : public QWidget
{
    Q_OBJECT

public:
    LogSummaryCanvas(mainWindow* owner, QWidget* parent);
    ~LogSummaryCanvas() override;

    std::shared_ptr<LogLineSource> dynamicBuffer;
    // The cached bars, exactly the strip's size when built; null: build at the next chance.
    QImage summaryPicture;
    bool logSummaryRedrawNeeded = true;

    void setDynamicBuffer(std::shared_ptr<LogLineSource> buffer);
    // Starts building the picture when it is missing or flagged, then repaints.
    void Refresh();
    // Waits for a running build and applies it (tests and the benchmark).
    void waitForPicture();
    bool isBuilding() const { return mJob && mJob->isRunning(); }
    // Stops a running build and waits for its thread.
    void cancelBuild()
    {
        mJob.reset();
        mResult.reset();
    }

    static QImage buildPicture(const QList<qint64>& rowMax, int width, int height, qint64 maxLineLength);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startBuild();
    void applyResult();

    mainWindow* mOwner;
    std::unique_ptr<BackgroundJob> mJob;
    struct Result
    {
        bool ready = false;
        QList<qint64> rows;
        int width = 0;
        int height = 0;
        qint64 maxLineLength = 0;
    };
    std::shared_ptr<Result> mResult;
};
