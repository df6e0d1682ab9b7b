/*
 * Turns a hit list into what the viewer shows, sharing the list when every record has a line and
 * rebuilding it otherwise, and computes the wrap width in characters.
 */
#include "run/ResultLines.h"

#include "logfile/HitBlock.h"

#include <cmath>

ResultLines ResultLines::fromHits(const SearchResults& hits)
{
    ResultLines result;
    result.mHasList = true;
    // Only records made elsewhere can lack a line; a list that holds one is copied with a line made
    // of its message in its place.
    bool lineless = false;
    for (qsizetype b = 0; b < hits.blockCount() && !lineless; ++b) {
        const HitBlock& block = hits.block(b);
        if (!block.holdsRecords())
            continue;
        for (qsizetype k = 0; k < block.size() && !lineless; ++k) {
            const SearchDescriptor* hit = block.record(k);
            lineless = !hit || !hit->lineDesc;
        }
    }
    if (!lineless) {
        result.mHits = hits;
    } else {
        for (qsizetype i = 0; i < hits.size(); ++i) {
            std::shared_ptr<SearchDescriptor> hit = hits.look(i);
            if (!hit || !hit->lineDesc) {
                // A null hit, or one without a match, becomes an empty line, so later hits keep
                // their positions.
                const QString message = hit && hit->rxMatch ? hit->rxMatch->subject() : QString();
                auto fixed = std::make_shared<SearchDescriptor>();
                fixed->lineDesc = std::make_shared<LineDescriptor>(0, 0, message);
                hit = std::move(fixed);
            }
            result.mHits.append(std::move(hit));
        }
    }
    // Measured after the replacement, so messages shown as lines count too.
    result.mLongest = result.mHits.longestText();
    return result;
}

qint64 ResultLines::wrapWidth(double viewerWidth, double scrollBarWidth, double textWidth)
{
    // The negated test also catches NaN, which a plain "<= 0" would let through.
    if (!(textWidth > 0))
        return 1;
    // For example, (800 - 3 * 16) / 7.5 is 100.27, giving 100.
    const double characters = std::trunc((viewerWidth - 3 * scrollBarWidth) / textWidth);
    if (!(characters >= 1))
        return 1;
    // Capped before the cast, since converting a double beyond qint64's range is undefined.
    return characters > 1e9 ? qint64(1e9) : qint64(characters);
}
