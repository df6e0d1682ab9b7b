#pragma once

#include "platform/BackgroundJob.h"
#include "platform/UnsearchedLines.h"
#include "results/LineManager.h"
#include "results/ResultsFrameLayout.h"
#include "results/ResultsSearchIndex.h"
#include "results/widgets/DynamicDataViewer.h"

#include <QList>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QMenu;
#include <QScrollBar>

// What the results viewer needs of the main window: whether a log file is open, and moving its
// log view to a 0-based file line (false when the line lies outside the file).
struct FileViewLink
{
    std::function<bool()> fileOpen;
    std::function<bool(qint64)> gotoLine;
};

// The results canvas: the result lines of a run with their line numbers, wrapped or not, in the
// colours the run recorded, with a contextual menu (go to the file line, HTML view, copy, save)
// and the search behind the find bar. It has no scroll bars of its own: ResultsView gives it the
// two beside it, copies their values into currentVScrollValue (a sub-line index) and
// currentHScrollValue (a character offset), and lays the lines out through lineMngr.
class DynamicResultsViewer : public DynamicDataViewer
{
    Q_OBJECT

public:
    using SearchHits = QList<std::pair<qint64, qint64>>;

    static inline const QString kGotoLine = QStringLiteral("Goto line in file view");
    static inline const QString kShowLineHtml = QStringLiteral("Show line in html view");
    static inline const QString kCopyLine = QStringLiteral("Copy line to clipboard");
    static inline const QString kShowAllHtml = QStringLiteral("Show all lines in html view");
    static inline const QString kCopyAll = QStringLiteral("Copy all lines to clipboard");
    static inline const QString kSaveAll = QStringLiteral("Save all lines to file");
    static inline const QString kSaveFileName = QStringLiteral("searchResults.txt");
    static inline const QString kSaveErrorPrefix =
        QStringLiteral("Error while trying to save results to file:  ");
    // Copy all lines when their text would not fit the memory free: the lines and the text's megabytes.
    static inline const QString kCopyAllTooLarge =
        QStringLiteral("There is not enough memory to copy the %1 lines (%2 MB of text) to the clipboard. "
                       "Save them to a file instead.");
    // The eight items of the contextual menu, "-" for a separator.
    static const QStringList& contextualMenuCaptions();

    explicit DynamicResultsViewer(QWidget* parent = nullptr);
    ~DynamicResultsViewer() override;

    // The shown result lines and their layout; present for the viewer's whole life.
    std::unique_ptr<LineManager> lineMngr;
    // The viewer's own list of lines given to addLineDesc, and the longest of them.
    LineList lines;
    qint64 maxLineLen = 0;

    void doOpening() override;
    void doPaint(QPainter& painter) override;
    HtmlExperiment* generateAndDisplayHtml(const ManagedLines& shown) override;
    // The line manager's lines (shared, not copied).
    ManagedLines getLineList() const override;
    // Measures the font: row pitch, mean character width over a 94-character sample, rows that fit.
    void recalculatePaintProperties() override;

    bool Event_ConstructContextualMenu(QMenu* base, qint64 x, qint64 y);
    bool Event_ContextualMenuItemSelected(QAction* item);
    // Moves the vertical scroll bar one step by the sign of deltaY (positive: down); always false.
    bool Event_MouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY);

    void addLineDesc(std::shared_ptr<LineDescriptor> line);
    void clearLineDesc() { lines.clear(); }
    // Mean-width characters that fit the viewer's width less n three times; 0 before the font is measured.
    double getPossibleDisplayWidth(qint64 n) const;
    std::pair<qint64, qint64> getRangeOverlap(qint64 a, qint64 b, qint64 c, qint64 d) const
    {
        return ResultsFrameLayout::rangeOverlap(a, b, c, d);
    }
    // Fills hits, emptied first, with (position, 0) of every managed line the pattern matches, in
    // order. Throws RegexException when the pattern does not compile. A line the engine cannot
    // finish (a match limit) counts as not matched.
    void populateSearchResults(const QString& pattern, SearchHits& hits) const;
    // The same search of the lines shown now, for any thread: it holds its own share of the lines
    // and of their index. It throws what populateSearchResults throws, and CancelledException once
    // cancel is set; the lines the engine could not finish go to unsearched when given.
    using SearchTask =
        std::function<std::vector<qint64>(const std::atomic<bool>* cancel, UnsearchedLines* unsearched)>;
    SearchTask searchTask(const QString& pattern) const;

    // The scroll bars beside the viewer: the wheel moves the vertical one, and their sizes take part
    // in the rows and characters that fit.
    void setScrollBars(QScrollBar* vertical, QScrollBar* horizontal);
    QScrollBar* vertScrollBar() const { return mVertScrollBar; }
    QScrollBar* horzScrollBar() const { return mHorzScrollBar; }
    void setFileViewLink(FileViewLink link) { mFileView = std::move(link); }
    // Starts making the search index of the lines now shown, in the background; a search meanwhile
    // uses the parts made so far and reads every line of the others.
    void startSearchIndex();
    // Whether the signatures of all shown lines are made.
    bool hasSearchIndex() const
    {
        return mSearchIndex && mSearchIndex->isFor(lineMngr->managedLines) && mSearchIndex->isComplete();
    }
    // Waits until the index job has made every signature (or was cancelled).
    void waitForSearchIndex();
    // Drops the hit boxes of the last frame (the results were emptied).
    void dropHitBoxes() { displayedLineBounds.clear(); }

    const ResultsFrame& frame() const { return mFrame; }
    // Writes all lines to a file as the save command does; returns the error text, empty on success.
    static QString saveLines(const ManagedLines& shown, const QString& path);
    // All lines as the copy command puts them on the clipboard: each followed by a line feed.
    static QString allLinesText(const ManagedLines& shown);
    // Where the copy of all lines and the HTML view read the bytes still free
    // (MemoryLimit::availableBytes unless a test sets it): a text that would leave less than a run
    // leaves is not built, and a page is cut short before it would.
    void setMemorySource(std::function<qint64()> freeMemory) { mFreeMemory = std::move(freeMemory); }

signals:
    void mouseDown(qint64 x, qint64 y);
    void keyDown(int key, bool& handled);
    void resized();

protected:
    void layoutFrame() override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    qint64 hScrollBarHeight() const;
    qint64 vScrollBarWidth() const;
    // Puts all lines on the clipboard, or says why it cannot.
    void copyAllLines(const ManagedLines& shown);

    std::function<qint64()> mFreeMemory;

    QPointer<QScrollBar> mVertScrollBar;
    QPointer<QScrollBar> mHorzScrollBar;
    FileViewLink mFileView;
    ResultsFrame mFrame;
    // The font last measured with, and the advance every printable ASCII character has in it, 0
    // when they differ (uniformAdvance).
    QFont mMeasuredFont;
    double mUniformAdvance = -1;
    std::shared_ptr<const ResultsSearchIndex> mSearchIndex;
    // Declared last: destroyed first, so its finish never reaches a half-destroyed viewer.
    std::unique_ptr<BackgroundJob> mIndexJob;
};
