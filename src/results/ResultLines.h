#pragma once

#include "logfile/LineDescriptor.h"
#include "logfile/SearchDescriptor.h"

#include <memory>

// The result lines one viewer shows, in display order: the run's hit list itself or lines added one
// by one. Handing over a hit list shares it (Qt's implicit sharing), so millions of results arrive
// without a copy and cost the viewer no memory per line.
class ResultLines
{
public:
    ResultLines() = default;
    explicit ResultLines(SearchResults hits) : mHits(std::move(hits)), mFromHits(true) {}
    explicit ResultLines(LineList lines) : mLines(std::move(lines)) {}

    qsizetype size() const { return mFromHits ? mHits.size() : mLines.size(); }
    bool isEmpty() const { return size() == 0; }

    // The line at position i; a hit without a line reads as an empty line. Throws
    // OutOfBoundsException outside 0..size() - 1.
    const LineDescriptor& at(qsizetype i) const;
    // The same line as a shared record (a hit without a line gives a shared empty one).
    std::shared_ptr<LineDescriptor> lineAt(qsizetype i) const;

    // Appends the line object itself; a shared hit list becomes a list of its lines first.
    void append(std::shared_ptr<LineDescriptor> line);
    void clear();

    // The greatest length of a line text in characters, counted on several threads.
    qint64 maxLineLength() const;

    // The same lines in the same list object (a second ResultLines over one hit list).
    bool sharesWith(const ResultLines& other) const;

private:
    const std::shared_ptr<LineDescriptor>& slot(qsizetype i) const;

    SearchResults mHits;
    bool mFromHits = false;
    LineList mLines;
};
