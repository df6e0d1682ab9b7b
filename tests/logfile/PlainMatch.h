#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <algorithm>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

// The reference of the file search, made apart from the scan's own wrapper and its plan: a plain
// match of each line alone with PCRE2's 8-bit interpreter (or its JIT, where asked), UTF with
// invalid UTF allowed, a leading .* tying the pattern to no start and no repeat made possessive
// (a shortcut of PCRE2's own that it takes wrongly now and then), from the line's first byte. A
// line is its bytes up to a LF, less a CR right before it (or ending the file).
class PlainMatch
{
public:
    struct Line
    {
        qint64 number;
        QByteArray bytes;
        // Start and end of each group in bytes of the line, -1 for an unset group.
        std::vector<qint64> groups;

        bool isUtf8() const { return QString::fromUtf8(bytes).toUtf8() == bytes; }
        // The groups as positions in the line's decoded text, each byte that is not UTF-8 one
        // replacement character; an offset inside a character (where \C took part of it) stands
        // after the character.
        QList<qsizetype> positions() const
        {
            QList<qsizetype> list;
            for (qint64 at : groups) {
                if (at < 0) {
                    list.append(-1);
                    continue;
                }
                while (at < bytes.size() && insideCharacter(at))
                    ++at;
                list.append(QString::fromUtf8(bytes.constData(), qsizetype(at)).size());
            }
            return list;
        }
        // Whether a character's bytes stand on both sides of the offset: a sequence of 2 to 4 bytes
        // around it decodes alone to one character that encodes back to it.
        bool insideCharacter(qint64 at) const
        {
            for (qint64 from = std::max<qint64>(0, at - 3); from < at; ++from)
                for (qint64 to = at + 1; to <= std::min<qint64>(bytes.size(), from + 4); ++to) {
                    const QByteArray piece = bytes.mid(from, to - from);
                    const QString decoded = QString::fromUtf8(piece);
                    if (decoded.toUcs4().size() == 1 && !decoded.contains(QChar::ReplacementCharacter) &&
                        decoded.toUtf8() == piece)
                        return true;
                }
            return false;
        }
    };

    // jit: the JIT's reading of a byte that is not UTF-8, never a line's start or end, where the
    // interpreter's differs.
    explicit PlainMatch(const QString& pattern, bool jit = false)
    {
        const QByteArray bytes = pattern.toUtf8();
        int error = 0;
        PCRE2_SIZE offset = 0;
        mCode = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(bytes.constData()), PCRE2_SIZE(bytes.size()),
                                PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_NO_DOTSTAR_ANCHOR |
                                    PCRE2_NO_AUTO_POSSESS,
                                &error, &offset, nullptr);
        if (mCode && jit)
            pcre2_jit_compile_8(mCode, PCRE2_JIT_COMPLETE);
        if (mCode)
            mData = pcre2_match_data_create_from_pattern_8(mCode, nullptr);
    }
    ~PlainMatch()
    {
        pcre2_match_data_free_8(mData);
        pcre2_code_free_8(mCode);
    }
    PlainMatch(const PlainMatch&) = delete;
    PlainMatch& operator=(const PlainMatch&) = delete;

    bool compiled() const { return mCode != nullptr; }
    int groupCount() const
    {
        uint32_t count = 0;
        pcre2_pattern_info_8(mCode, PCRE2_INFO_CAPTURECOUNT, &count);
        return int(count) + 1;
    }

    // Whether the line's text matches; its groups go to groups. A match error counts as no match.
    bool match(const char* text, qsizetype length, std::vector<qint64>* groups = nullptr)
    {
        const int rc = pcre2_match_8(mCode, reinterpret_cast<PCRE2_SPTR8>(text), PCRE2_SIZE(length), 0, 0,
                                     mData, nullptr);
        if (rc < 0)
            return false;
        if (groups) {
            const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_8(mData);
            groups->clear();
            for (int g = 0; g < 2 * groupCount(); ++g)
                groups->push_back(ovector[g] == PCRE2_UNSET ? -1 : qint64(ovector[g]));
        }
        return true;
    }

    // The matching lines of a file's bytes, numbered from 0.
    std::vector<Line> lines(const QByteArray& file)
    {
        std::vector<Line> found;
        qint64 number = 0;
        for (qsizetype start = 0; start < file.size(); ++number) {
            qsizetype end = file.indexOf('\n', start);
            const qsizetype next = end < 0 ? file.size() : end + 1;
            end = end < 0 ? file.size() : end;
            if (end > start && file[end - 1] == '\r')
                --end;
            Line line{number, {}, {}};
            if (match(file.constData() + start, end - start, &line.groups)) {
                line.bytes = file.mid(start, end - start);
                found.push_back(std::move(line));
            }
            start = next;
        }
        return found;
    }

private:
    pcre2_code_8* mCode = nullptr;
    pcre2_match_data_8* mData = nullptr;
};

// A hit as compared with a plain match: its line, whether its bytes are UTF-8, and its groups as
// positions in its text.
struct HitLine
{
    qint64 number;
    bool valid;
    QList<qsizetype> groups;
};

// The hit lines of a plain match of each line of the file's bytes.
inline std::vector<HitLine> plainMatchLines(const QByteArray& bytes, const QString& pattern, bool jit = false)
{
    PlainMatch plain(pattern, jit);
    std::vector<HitLine> lines;
    for (const PlainMatch::Line& line : plain.lines(bytes))
        lines.push_back({line.number, line.isUtf8(), line.positions()});
    return lines;
}

// The hit lines of a search's results.
template <typename Results> std::vector<HitLine> hitLines(const Results& results)
{
    std::vector<HitLine> lines;
    for (const auto& hit : results) {
        HitLine line{
            hit->lineDesc->lineNumber, !hit->lineDesc->lineText.contains(QChar::ReplacementCharacter), {}};
        for (int g = 0; hit->rxMatch && g < hit->rxMatch->groupCount(); ++g)
            line.groups << hit->rxMatch->start(g) << hit->rxMatch->end(g);
        lines.push_back(std::move(line));
    }
    return lines;
}
