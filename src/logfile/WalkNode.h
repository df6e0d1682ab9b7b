#pragma once

#include "logfile/FileSearchTarget.h"
#include "logfile/MatchWays.h"
#include "logfile/PatternScan.h"
#include "platform/Pcre2Bytes.h"

#include <QString>
#include <memory>

enum class NodeKind {
    Other,
    LineWindow,
    ExtraLines,
    AnchorWindow,
};

// One top-level node of a search's mapping tree as the window walks (WindowWalk) read it: a line
// window, extra lines, an anchor window with its patterns compiled, or any other node.
struct WalkNode
{
    NodeKind kind = NodeKind::Other;
    FileSearchNode* node = nullptr;
    qint64 first = 0;
    qint64 last = 0;
    qint64 amount = -1;
    // How often an anchor node is evaluated on each line, one evaluation after the other: at its own
    // child of the mapping root and again at every child after it, up to the next anchor node or the
    // first line window. An anchor node after a line window is never evaluated and counts as a plain
    // node.
    qint64 evaluations = 0;
    // Null where the pattern did not compile; the end's also where there is no end pattern.
    std::unique_ptr<Pcre2BytesMatcher> startAnchor;
    std::unique_ptr<Pcre2BytesMatcher> endAnchor;
    // The anchor patterns, for the workers' own matchers (no end pattern: no end.line).
    PatternScan start;
    PatternScan end;
    MatchWays startWays;
    MatchWays endWays;
    QString startText;
    QString endText;
    // Why a pattern did not compile: nothing is told then, but the first evaluation that needs the
    // pattern ends the file search with this (the start's at the first evaluation of all, the end's
    // at the one after the window opened).
    QString startFailure;
    QString endFailure;

    bool broken() const { return !startFailure.isEmpty() || !endFailure.isEmpty(); }

    // The anchor window's step at a line, the one rule of every walk: each evaluation closes an open
    // window at a line its end pattern matches (never, without one) and opens a closed one at a line
    // its start pattern matches; the line lies in the window when it is open after the last. So a
    // line that matches both toggles the window once per evaluation, and any other line changes it
    // at most once: each pattern is asked at most once per line, and only where an evaluation reads
    // it (the end pattern of an open window, the start pattern of a closed one). A pattern that did
    // not compile never matches here; the file search ends before such an evaluation.
    template <typename StartMatches, typename EndMatches>
    bool anchorStep(bool open, StartMatches&& startMatches, EndMatches&& endMatches) const
    {
        const auto evaluate = [&](bool isOpen) {
            return isOpen ? !(endAnchor && endMatches()) : startAnchor && startMatches();
        };
        const bool once = evaluate(open);
        if (once == open || evaluations < 2)
            return once;
        const bool twice = evaluate(once);
        if (twice == once)
            return twice;
        // Both patterns match the line: the evaluations after these two toggle it in turn.
        return evaluations % 2 == 0 ? twice : once;
    }
    // The step of the window the node keeps (FileSearchNode::fileSearchInAnchorWindow): whether the
    // line lies in it.
    template <typename StartMatches, typename EndMatches>
    bool stepWindow(StartMatches&& startMatches, EndMatches&& endMatches) const
    {
        const bool was = node->fileSearchInAnchorWindow();
        const bool open = anchorStep(was, startMatches, endMatches);
        if (open != was)
            node->setFileSearchInAnchorWindow(open);
        return open;
    }
};
