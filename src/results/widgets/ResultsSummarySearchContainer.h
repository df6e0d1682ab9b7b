#pragma once

#include "platform/UnsearchedLines.h"
#include "platform/widgets/LongTextCut.h"
#include "platform/widgets/SearchProgress.h"

#include <QList>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <utility>

class DynamicResultsViewer;
class QLineEdit;
class QPushButton;

class QTextEdit;

// The find bar above the results viewer: a search field and a "Next" button over a summary area
// that shows the whole text of one result line (the one clicked, the current hit, or the one the
// arrow keys reached). Return in the search field searches the viewer's lines for the pattern (once
// per search text) and steps to the next hit, from the last to the first. Hits are line positions
// in the viewer's list, never sub-line indexes: the viewer converts.
class ResultsSummarySearchContainer : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 540;
    static constexpr int kDesignHeight = 40;
    static inline const QString kNextCaption = QStringLiteral("Next");
    // Only the start of a longer line is shown, followed by kCutNote with the characters left out.
    static constexpr qsizetype kSummaryMaxChars = LongTextCut::kMaxChars;
    static inline const QString kCutNote = LongTextCut::kNote;
    // A search still going after kProgressAfterMs shows a modal progress window whose Cancel ends it.
    static constexpr int kProgressAfterMs = SearchProgress::kShowAfterMs;
    static inline const QString kProgressObjectName = QStringLiteral("resultsSearchProgress");
    static inline const QString kProgressText = SearchProgress::kText;
    static inline const QString kCancelCaption = SearchProgress::kCancelCaption;

    explicit ResultsSummarySearchContainer(QWidget* parent = nullptr);

    void setResultsViewer(DynamicResultsViewer* viewer) { resultsViewer = viewer; }
    void setViewerVScrollBar(QScrollBar* bar) { resultsViewerVertScroll = bar; }

    QTextEdit* resultsSummaryTextArea() const { return mSummary; }
    QLineEdit* resultsSearchField() const { return mSearchField; }
    QPushButton* nextButton() const { return mNextButton; }

    // Return (key "\r") steps to the next hit, searching first when no hits are held; true when
    // the key was handled.
    bool resultsSearchField_KeyDown(const QString& key);
    void resultsSearchField_TextChanged();
    void nextButton_Pressed();
    void nextSearch();
    // Shows a line's text in the summary area, a long one cut after kSummaryMaxChars with a note.
    void showText(const QString& text);
    // Shows the text of the managed line at position n (clamped) in the summary area.
    void showLine(qint64 n);
    void addShowLine() { showLine(currentShowLine + 1); }
    void subShowLine() { showLine(currentShowLine - 1); }
    // The viewer's lines were replaced: the hits belong to the old ones. The summary keeps its text
    // and currentShowLine its position until a line is shown again.
    void resultsChanged();

    qint64 currentSearchIdx = -1;
    qint64 currentShowLine = 0;
    QPointer<DynamicResultsViewer> resultsViewer;
    QPointer<QScrollBar> resultsViewerVertScroll;
    QList<std::pair<qint64, qint64>> searchResults;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Searches the viewer's lines on other threads; the window stays live, and a search that takes
    // long can be cancelled. False when it was cancelled or the lines or the text changed meanwhile.
    // The lines the engine could not finish go to unsearched.
    bool search(const QString& pattern, QList<std::pair<qint64, qint64>>& hits, UnsearchedLines& unsearched);

    QTextEdit* mSummary;
    QLineEdit* mSearchField;
    QPushButton* mNextButton;
    bool mSearching = false;
};
