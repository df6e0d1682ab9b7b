#pragma once

#include "logfile/HitBlock.h"

#include <QList>
#include <QString>
#include <memory>

// One top-level node of a search's mapping tree, as the file search sees it: its keyword and its
// two argument texts. Line windows are "linew" (first and last line, 1-based, last -1 = to the
// end), extra lines "linep" (lines taken after each hit), anchor windows "anchw" (start and end
// pattern; an empty end pattern never closes). Any other keyword is a plain node.
class FileSearchNode
{
public:
    virtual ~FileSearchNode() = default;
    virtual QString fileSearchNodeType() const = 0;
    virtual QString fileSearchAmount() const = 0;
    virtual QString fileSearchInputBase() const = 0;
    // The two texts of an anchor window.
    QString anchorStartPattern() const { return fileSearchAmount(); }
    QString anchorEndPattern() const { return fileSearchInputBase(); }
    // The open state of an anchor window, kept on the node from line to line.
    virtual bool fileSearchInAnchorWindow() const { return false; }
    virtual void setFileSearchInAnchorWindow(bool open) { Q_UNUSED(open); }
};

// One search of a multi-pattern file search: the search node implements this so the file search
// needs nothing of the analysis model. Hits and errors go back through the two sinks, in order;
// the hits come a block at a time, each block the hits of one chunk of lines.
class FileSearchTarget
{
public:
    enum SearchTypeE : qint64 {
        PCRE2 = 0,
        RP = 1,
        RP_PCRE2 = 2,
    };

    virtual ~FileSearchTarget() = default;
    // 0 "PCRE2" runs in process; 1 "RP" and every other code go to the line-search library, 1 in
    // its own syntax, anything else in its PCRE2 mode.
    virtual qint64 fileSearchType() const = 0;
    // The replacement text; empty means none.
    virtual QString fileSearchReplacement() const = 0;
    // The top-level nodes of the mapping tree in tree order; valid for the whole search.
    virtual QList<FileSearchNode*> fileSearchNodes() const = 0;
    virtual void appendFileSearchHits(std::shared_ptr<const HitBlock> hits) = 0;
    virtual void addFileSearchError(const QString& message) = 0;
    // Whether every hit's record will be read soon (a mapping, a search over the hits follows):
    // the in-process scan then makes the records while a chunk's bytes are at hand, instead of
    // reading the lines from the file again later. Such blocks are handed over one per chunk.
    virtual bool fileSearchRecordsHits() const { return false; }
    // Called once per search run after its last hit was handed over, also when the run stopped or
    // failed part way. A target that keeps its hits in a growing list drops the list's growth
    // reserve here.
    virtual void fileSearchFinished() {}
};
