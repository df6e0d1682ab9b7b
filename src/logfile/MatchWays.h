#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <limits>

class PatternTokens;
struct PatternScan;

// What the choice of a chunk's way reads of one pattern, worked out once. The literal text every
// match holds lets a line without it be passed over and a line be cut after its last place; both
// keep PCRE2's reading only where PCRE2 cannot reach its match limit on the line, since it counts
// the steps of a start the cut or the pass never takes. So each way tells every line as its own
// match from its start tells it, whatever way, processor or clock there is.
struct MatchWays
{
    static constexpr qint64 kEveryLine = std::numeric_limits<qint64>::max();

    // Lines of up to this many bytes may be passed over or cut; longer ones are matched whole. -1:
    // none (a pattern whose steps no line length bounds), kEveryLine: every line.
    qint64 shortcutBytes = -1;
    // How many starts the chunk matcher tries per line of the file's first bytes: those of its first
    // code unit or start bitmap, or as many as the line has bytes where it has neither or a leading
    // .* ties it to the lines' starts (it reads each line from there); its work beside the needles'.
    double chunkStartsPerLine = 0;
    // Whether a start of the pattern reads a few bytes on before it fails or matches, as no repeat of
    // one character without a bound may give back (readsLittleAtEachStart).
    bool startsReadLittle = false;

    static MatchWays of(const PatternScan& scan, const QByteArray& sample);
    bool shortcutsKeep(qint64 lineBytes) const { return lineBytes <= shortcutBytes; }

    // The most bytes a line may have for the pattern to stay below limit steps at every start of it,
    // by a bound on its backtracking read from its tokens: the product of the choices of its
    // repeats and alternatives, a repeat with no bound taking as many choices as the line has
    // bytes. A repeat that cannot give back (possessive, last of the pattern or, where PCRE2 makes
    // such repeats possessive itself, autoPossess, one followed by a character it cannot match) has
    // one, and a repeated group with one way through it as many as its turns. -1 where nothing
    // bounds the steps (a repeated group of many ways through it with no small bound, a back
    // reference, a call, a condition, a verb), kEveryLine where no repeat is without a bound.
    static qint64 limitFreeBytes(const PatternTokens& tokens, bool autoPossess, uint32_t limit);
    // Whether no repeat of one character without a bound may give back, by the same reading: such a
    // repeat (.* before more) may read on to the line's end from every start it is reached at.
    static bool readsLittleAtEachStart(const PatternTokens& tokens, bool autoPossess);
};
