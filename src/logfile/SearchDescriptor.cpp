/*
 * Builds the records for search hits. Both overloads end in the second one, where a count of -1
 * means no groups and leaves rxMatch null, while a count of 0 still gets a match record.
 */
#include "logfile/SearchDescriptor.h"

namespace {

struct MatchedLine
{
    LineDescriptor line;
    SearchMatch match;
};

} // namespace

std::shared_ptr<SearchDescriptor> SearchDescriptor::makeHit(qint64 lineNumber, qint64 filePosition,
                                                            QString text, const MatchGroups* groups)
{
    if (groups)
        return makeHit(lineNumber, filePosition, std::move(text), groups->offsets.constData(),
                       groups->groupCount());
    return makeHit(lineNumber, filePosition, std::move(text), nullptr, -1);
}

std::shared_ptr<SearchDescriptor> SearchDescriptor::makeHit(qint64 lineNumber, qint64 filePosition,
                                                            QString text, const qsizetype* offsets, int count)
{
    const bool groups = count >= 0;
    auto hit = std::make_shared<SearchDescriptor>();
    if (groups) {
        auto storage = std::make_shared<MatchedLine>();
        storage->line.lineNumber = lineNumber;
        storage->line.filePosition = filePosition;
        // Takes its copy of the text before the next line moves the text away.
        storage->match = SearchMatch(text, offsets, count);
        storage->line.lineText = std::move(text);
        LineDescriptor* line = &storage->line;
        // Both pointers share the reference count of storage but point at its members, so either
        // one keeps line and match alive.
        hit->rxMatch = std::shared_ptr<const SearchMatch>(storage, &storage->match);
        hit->lineDesc = std::shared_ptr<LineDescriptor>(std::move(storage), line);
    } else {
        hit->lineDesc = std::make_shared<LineDescriptor>(lineNumber, filePosition, std::move(text));
    }
    return hit;
}
