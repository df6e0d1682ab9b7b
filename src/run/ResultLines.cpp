#include "run/ResultLines.h"

#include <cmath>

ResultLines ResultLines::fromHits(const SearchResults& hits)
{
    ResultLines result;
    result.mHasList = true;
    result.mLines.reserve(hits.size());
    for (const auto& hit : hits) {
        std::shared_ptr<LineDescriptor> line = hit ? hit->lineDesc : nullptr;
        if (!line) {
            const QString message = hit && hit->rxMatch ? hit->rxMatch->subject() : QString();
            line = std::make_shared<LineDescriptor>(0, 0, message);
        }
        result.mLongest = std::max<qint64>(result.mLongest, line->lineText.size());
        result.mLines.append(std::move(line));
    }
    return result;
}

qint64 ResultLines::wrapWidth(double viewerWidth, double scrollBarWidth, double textWidth)
{
    if (!(textWidth > 0))
        return 1;
    const double characters = std::trunc((viewerWidth - 3 * scrollBarWidth) / textWidth);
    if (!(characters >= 1))
        return 1;
    return characters > 1e9 ? qint64(1e9) : qint64(characters);
}
