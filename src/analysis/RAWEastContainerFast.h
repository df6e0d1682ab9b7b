#pragma once

#include "app/preferenceChangeListener.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QScrollBar;
class Xojo_Splitter;

// The results side of an analysis window: the run statistics and the Wrap switch, the results
// caption, the find bar above a splitter, the results viewer with its two scroll bars. The scroll
// bars hold the viewer's position: everything that scrolls the results sets their values.
class RAWEastContainerFast : public QWidget, public preferenceChangeListener
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{560, 540};
    static inline const QString kResultsCaption = QStringLiteral("Results");
    static inline const QString kResultsPrefix = QStringLiteral("Results: ");
    static inline const QString kRegexOpsCaption = QStringLiteral("Total Rgx Ops: ");
    static inline const QString kActionOpsCaption = QStringLiteral("Total Actions: ");
    static inline const QString kTimeCaption = QStringLiteral("Time:");

    explicit RAWEastContainerFast(QWidget* parent = nullptr);
    ~RAWEastContainerFast() override;

    QCheckBox* wrapCheckBox() const { return mWrap; }
    QScrollBar* vertScrollBar() const { return mVertical; }
    QScrollBar* horzScrollBar() const { return mHorizontal; }
    QLabel* ResultsLabel() const { return mResults; }
    QLabel* totalRegexOpsLabel() const { return mRegexOps; }
    QLabel* totalActionsOpsLabel() const { return mActionOps; }
    QLabel* deltaTimeLabel() const { return mTime; }
    Xojo_Splitter* searchResultsSplitter() const { return mSplitter; }

    // Shows the three statistics labels when the preferences ask for the run statistics.
    void processChange() override;
    // The arrow keys step the scroll bars by one within their ranges; true for the four arrows.
    bool Event_KeyDown(int key);
    void doResize();
    void recalcScrollBars();
    void Refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QCheckBox* mWrap;
    QScrollBar* mVertical;
    QScrollBar* mHorizontal;
    QLabel* mResults;
    QLabel* mRegexOps;
    QLabel* mActionOps;
    QLabel* mTime;
    Xojo_Splitter* mSplitter;
};
