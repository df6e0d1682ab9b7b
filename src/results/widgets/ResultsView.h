#pragma once

// The results viewer of an analysis window, as one control: the find bar on top, a splitter, the
// results canvas and the canvas's two scroll bars. Place it in the results pane at (0, 40) with the
// design size 560 x 500, locked to all four edges; the pane keeps its statistics labels, its
// "Results: N" label and its "Wrap" check box above it.
//
// Public API (all on the UI thread):
//   setResultLines(hits)     show a run's hits: the list is shared, not copied, and laid out lazily,
//                            so millions of lines arrive at once; the find bar's hits of the old
//                            lines are dropped
//   setResultLines(lines)    the same for a list of lines; clearResultLines() shows none
//   setResultLines(handOver) the run's hand-over (run/ResultLines.h) as populateResultsListBox gets
//                            it: its lines, or none when it holds no list
//   resultCount()            how many result lines are shown
//   setWrap(on), wrap()      the pane's "Wrap" check box: the lines are laid out again at the wrap
//                            width they have and shown from the top
//   setFont(name, size)      a font for the lines (the window's opening, the preferences)
//   applyFormat(name, size, fore, back)
//                            what the font dialog chose: font, size, text and background colour
//   setFileViewLink(link)    how "Goto line in file view" reaches the main window, and whether a
//                            log file is open (without one the contextual menu is not shown)
//   findBar(), viewer()      the find bar and the canvas, for the rest of their own API
//
// Positions: the vertical scroll bar counts display rows (sub-lines); the find bar and the
// contextual menu count result lines. ResultsView converts between the two through the viewer's
// line manager, so a wrapped line never shifts a hit or an arrow step onto another line.

#include "logfile/LineDescriptor.h"
#include "logfile/SearchDescriptor.h"
#include "platform/Color.h"
#include "results/widgets/DynamicResultsViewer.h"
#include "run/ResultLines.h"

#include <QWidget>

class QScrollBar;
class ResultsSummarySearchContainer;
class Xojo_Splitter;

class ResultsView : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kDesignWidth = 560;
    static constexpr int kDesignHeight = 508;
    // The vertical bar starts this far above the find bar, beside the pane's label row.
    static constexpr int kBarAboveFindBar = 8;

    explicit ResultsView(QWidget* parent = nullptr);

    void setResultLines(const SearchResults& hits);
    void setResultLines(const LineList& lines);
    void setResultLines(const ResultLines& handOver);
    void clearResultLines();
    qint64 resultCount() const;
    // The length of the longest result line, the horizontal scroll range.
    qint64 longestLine() const { return mLongestLine; }

    void setWrap(bool on);
    bool wrap() const { return mWrap; }
    void setFont(const QString& name, qint64 size);
    void applyFormat(const QString& fontName, qint64 fontSize, Color fore, Color back);
    void setFileViewLink(FileViewLink link);

    DynamicResultsViewer* viewer() const { return mViewer; }
    ResultsSummarySearchContainer* findBar() const { return mFindBar; }
    QScrollBar* vertScrollBar() const { return mVertScrollBar; }
    QScrollBar* horzScrollBar() const { return mHorzScrollBar; }
    Xojo_Splitter* splitter() const { return mSplitter; }

    // Lays the lines out again for the viewer's size and font and sets the vertical scroll range.
    void doResize();
    // The arrow keys over the viewer: scroll by one and show the line reached in the find bar.
    bool viewerKeyDown(int key);
    // A click on the viewer shows the clicked line's text in the find bar.
    void viewerMouseDown(qint64 x, qint64 y);

private:
    // The hits shown; longest is their longest line's length when known, else -1.
    void showHits(const SearchResults& hits, qint64 longest);
    void handOver();
    // Lays the lines out for the viewer's width and font and sets the vertical scroll range.
    void relayoutLines();
    void updateVerticalRange();

    DynamicResultsViewer* mViewer;
    ResultsSummarySearchContainer* mFindBar;
    Xojo_Splitter* mSplitter;
    QScrollBar* mVertScrollBar;
    QScrollBar* mHorzScrollBar;
    bool mWrap = false;
    qint64 mLongestLine = 0;
};
