#include "logfile/HitBlock.h"
#include "TestFiles.h"
#include "TestTargets.h"
#include "logfile/DynamicBuffer.h"
#include "logfile/LineIndex.h"

#include <QFile>
#include <future>
#include <gtest/gtest.h>
#include <vector>

namespace {

const QString kShorter = QStringLiteral("the file is shorter than when it was indexed");

// The results of pattern over the whole file, in process or through the line-search library.
SearchResults searchOf(DynamicBuffer& buffer, const QString& pattern, qint64 engine)
{
    TestTarget target(engine);
    buffer.doParallelSearch(buffer.getMinFileLine(), buffer.getMaxFileLine(), {pattern}, {&target}, nullptr);
    EXPECT_TRUE(target.errors.isEmpty()) << target.errors.join(" | ").toStdString();
    return target.results;
}

const char* engineName(qint64 engine)
{
    return engine == FileSearchTarget::PCRE2 ? "in process" : "library";
}

// Writes the file anew in place, as a shell's ">" does: the index keeps reading the same file.
void rewrite(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

enum class State { Same, Changed, Shorter };

// How the line at [position, end) of original reads back once the file holds written: bytes are
// checked a whole block of the index's at a time, so a line reads as the message when any byte of
// its blocks changed, or when the file now ends inside them.
State readBackState(const QByteArray& original, const QByteArray& written, qint64 position, qint64 end)
{
    constexpr qint64 kBlock = LineIndex::kCheckBlock;
    const qint64 from = position / kBlock * kBlock;
    const qint64 to =
        std::min<qint64>(original.size(), (std::max(end, position + 1) + kBlock - 1) / kBlock * kBlock);
    if (written.size() < to)
        return State::Shorter;
    return original.mid(from, to - from) == written.mid(from, to - from) ? State::Same : State::Changed;
}

} // namespace

// A hit's groups are those of the match the scan found, on a line with bytes that are not UTF-8 of
// every kind and on one that begins with a byte order mark (which its text drops): never those of
// a match of the decoded text, where U+FFFD is a character \S takes. On both engines: the scan's
// own offsets in process, the library's hits matched again on their bytes.
TEST(HitBlockGroups, TheGroupsOfAHitOnALineThatIsNotUtf8AreThoseOfTheScansMatch)
{
    struct Case
    {
        QByteArray line;
        QByteArray first;
        QString second;
    };
    const Case cases[] = {
        {"x user=al\xffice ip=1 bytes=5 user=bob ip=2 bytes=777", "bob", "777"},
        {"\x80\xbf user=a\xc3 ip=1 bytes=5 \xe2\x82\xac user=\xf0\x9f\x98\x80z ip=2 bytes=88",
         "\xf0\x9f\x98\x80z", "88"},
        {"\xe2\x82 user=\xc0\x80 ip=1 bytes=1 user=\xc3\xa9t\xc3\xa9 ip=\xed\x9f\xbf bytes=9",
         "\xc3\xa9t\xc3\xa9", "9"},
        {"\xed\xa0\x80\xf4\x90\x80\x80 user=q\xe0\x80\x80 ip=3 bytes=4 \xf5\xfe user=r ip=4 bytes=4444", "r",
         "4444"},
        {"\xef\xbb\xbfuser=bom ip=5 bytes=12", "bom", "12"},
        {"\xef\xbb\xbf\xf0\x9f\x98\x80 user=both ip=\xff bytes=1 user=\xe2\x82\xac ip=6 bytes=66",
         "\xe2\x82\xac", "66"},
    };
    QByteArray bytes;
    for (const Case& c : cases)
        bytes += c.line + "\nplain line\n";
    TestFiles files;
    DynamicBuffer buffer(QFileInfo(files.write("groups.log", bytes)));
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    for (const qint64 engine : {qint64(FileSearchTarget::PCRE2), qint64(FileSearchTarget::RP_PCRE2)}) {
        const SearchResults hits =
            searchOf(buffer, QStringLiteral("user=(\\S+) ip=\\S+ bytes=(\\d+)"), engine);
        ASSERT_EQ(hits.size(), qsizetype(std::size(cases))) << engineName(engine);
        for (qsizetype k = 0; k < hits.size(); ++k) {
            const Case& c = cases[k];
            // A record made alone and one made with its run.
            for (const auto& hit : {hits.look(k), hits.at(k)}) {
                ASSERT_TRUE(hit->rxMatch) << engineName(engine) << " line " << k;
                const SearchMatch& match = *hit->rxMatch;
                EXPECT_EQ(match.subString(1), QString::fromUtf8(c.first))
                    << engineName(engine) << " line " << k;
                EXPECT_EQ(match.subString(2), c.second) << engineName(engine) << " line " << k;
                EXPECT_EQ(hit->lineDesc->lineText.mid(match.start(1), match.end(1) - match.start(1)),
                          QString::fromUtf8(c.first))
                    << engineName(engine) << " line " << k;
            }
        }
    }
}

// A line read back from the file after the search checks that it is still the line it was, by its
// bytes: written over with the same size (pieces of other lines at the old bounds), edited in place
// with every bound kept, or cut short, it reads as what happened to it, with no groups and not as
// the file's bytes; lines far from the change read as they were, and appending changes no line. So for the
// in-process engine's hits and the library's, through every way a hit's text is read: the text alone, its
// bytes, a record made alone and the records of its run.
TEST(HitBlockChangedFile, ALineReadBackFromAChangedFileSaysWhatHappenedToIt)
{
    QByteArray original;
    std::vector<QByteArray> lines;
    for (int i = 0; i < 2000; ++i) {
        lines.push_back("2026-01-01 INFO n=" + QByteArray::number(i) + (i % 2 ? " user=alice" : " user=bob") +
                        " ip=10.0." + QByteArray::number(i % 256) +
                        " took=" + QByteArray::number(i * 37 % 1000));
        original += lines.back() + (i % 3 ? "\n" : "\r\n");
    }
    struct Case
    {
        const char* how;
        QByteArray written;
    };
    // Two lines edited, each keeping its length.
    QByteArray edited = original;
    for (const int i : {701, 1503}) {
        const qsizetype at = edited.indexOf(lines[size_t(i)]);
        edited.replace(at, lines[size_t(i)].size(), QByteArray(lines[size_t(i)]).replace("alice", "ALICE"));
    }
    const qint64 cut = original.size() / 2;
    const Case cases[] = {
        {"written over with the same size", original.mid(7) + original.left(7)},
        {"edited in place", edited},
        {"cut short", original.left(cut)},
        {"appended to", original + "2026-01-02 INFO n=1 user=alice ip=1 took=1\n"},
    };
    const QString pattern = QStringLiteral("user=(\\w+) ip=(\\S+)");
    for (const qint64 engine : {qint64(FileSearchTarget::PCRE2), qint64(FileSearchTarget::RP_PCRE2)}) {
        for (const Case& c : cases) {
            const std::string name = std::string(c.how) + ", " + engineName(engine);
            TestFiles files;
            const QString path = files.write("changing.log", original);
            DynamicBuffer buffer{QFileInfo(path)};
            buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
            const SearchResults hits = searchOf(buffer, pattern, engine);
            ASSERT_EQ(hits.size(), qsizetype(lines.size())) << name;
            rewrite(path, c.written);
            // Read on a thread that has read nothing of the file before the change.
            const auto stateOf = [&](qsizetype k) {
                const qint64 position = hits.filePosition(k);
                return readBackState(original, c.written, position, position + lines[size_t(k)].size());
            };
            // The check tells the lines near the change from the rest.
            qsizetype unchanged = 0;
            for (qsizetype k = 0; k < hits.size(); ++k)
                unchanged += stateOf(k) == State::Same;
            const std::string how = c.how;
            if (how == "appended to")
                EXPECT_EQ(unchanged, hits.size());
            else if (how == "written over with the same size")
                EXPECT_EQ(unchanged, 0);
            else
                EXPECT_TRUE(unchanged > 0 && unchanged < hits.size()) << name;
            const auto expectedOf = [&](qsizetype k) {
                const State state = stateOf(k);
                return state == State::Same      ? QString::fromLatin1(lines[size_t(k)])
                       : state == State::Shorter ? kShorter
                                                 : LineIndex::kWrittenOverReadMessage;
            };
            // Read on a thread that has read nothing of the file before the change: first without
            // records, then through the records of each run.
            std::async(std::launch::async, [&] {
                for (qsizetype k = 0; k < hits.size(); ++k) {
                    const bool same = stateOf(k) == State::Same;
                    QString text;
                    ASSERT_EQ(hits.text(k, text), expectedOf(k)) << name << " hit " << k;
                    SourceBytes bytes;
                    ASSERT_EQ(hits.sourceBytes(k, bytes), same) << name << " hit " << k;
                    if (same) {
                        ASSERT_EQ(QByteArray(bytes.data, bytes.length), lines[size_t(k)])
                            << name << " hit " << k;
                    }
                    ASSERT_EQ(hits.look(k)->lineDesc->lineText, expectedOf(k)) << name << " hit " << k;
                }
                for (qsizetype k = 0; k < hits.size(); ++k) {
                    for (const auto& hit : {hits.at(k), hits.look(k)}) {
                        ASSERT_EQ(hit->lineDesc->lineText, expectedOf(k)) << name << " hit " << k;
                        ASSERT_EQ(bool(hit->rxMatch), stateOf(k) == State::Same) << name << " hit " << k;
                        if (hit->rxMatch) {
                            ASSERT_EQ(hit->rxMatch->subString(1), k % 2 ? "alice" : "bob")
                                << name << " hit " << k;
                        }
                    }
                }
            }).get();
        }
    }
}

// A settled run's mapped lines read their texts from the file when shown again: a line a mapping
// left as it was, or one whose change is kept as the part between a start and an end it shares
// with the file's line, reads as the message once that line changed, without the spans kept for
// it; a line whose whole text the mapping wrote is the mapping's and stays, with its spans.
TEST(HitBlockChangedFile, ASettledRunsLinesMadeOfAChangedLineSayWhatHappenedToIt)
{
    QByteArray original;
    std::vector<QString> lines;
    for (int i = 0; i < 600; ++i) {
        lines.push_back(QStringLiteral("2026-01-01 INFO request number %1 user=%2 done")
                            .arg(i)
                            .arg(i % 2 ? "alice" : "bob"));
        original += lines.back().toLatin1() + '\n';
    }
    // Per line by its number modulo three: left as it was, with a colour; a part changed, the rest
    // shared with the line; the whole text written, with a colour.
    const auto mappedText = [&](qsizetype k) {
        switch (k % 3) {
        case 0:
            return lines[size_t(k)];
        case 1:
            return QString(lines[size_t(k)]).replace(QStringLiteral("INFO"), QStringLiteral("NOTE"));
        default:
            return QStringLiteral("mapped %1").arg(k);
        }
    };
    const auto keepAll = [](const LineMetaData&) { return true; };
    // One line edited, keeping its length.
    QByteArray edited = original;
    const QByteArray one = lines[301].toLatin1();
    edited.replace(edited.indexOf(one), one.size(), QByteArray(one).replace("alice", "ALICE"));
    struct Case
    {
        const char* how;
        QByteArray written;
    };
    const Case cases[] = {
        {"edited in place", edited},
        {"written over with the same size", original.mid(5) + original.left(5)},
        {"appended to", original + "more\n"},
    };
    for (const Case& c : cases) {
        TestFiles files;
        const QString path = files.write("settled.log", original);
        DynamicBuffer buffer{QFileInfo(path)};
        const SearchResults hits =
            buffer.doSearch(0, buffer.getMaxFileLine(), QStringLiteral("user=(\\w+)"), {});
        ASSERT_EQ(hits.size(), qsizetype(lines.size()));
        for (qsizetype k = 0; k < hits.size(); ++k) {
            LineDescriptor& line = *hits.record(k)->lineDesc;
            if (k % 3 != 0)
                line.lineText = mappedText(k);
            if (k % 3 != 1)
                line.metaData.append(LineMetaData(0, 4, "red", QVariant()));
        }
        hits.settle(0, hits.size(), keepAll);
        ASSERT_EQ(hits.runsWithRecords(), 0);
        rewrite(path, c.written);
        const auto changedAt = [&](qsizetype k) {
            const qint64 position = hits.filePosition(k);
            return readBackState(original, c.written, position, position + lines[size_t(k)].size()) !=
                   State::Same;
        };
        const auto expectedOf = [&](qsizetype k) {
            return changedAt(k) && k % 3 != 2 ? LineIndex::kWrittenOverReadMessage : mappedText(k);
        };
        std::async(std::launch::async, [&] {
            for (qsizetype k = 0; k < hits.size(); ++k) {
                QString text;
                ASSERT_EQ(hits.text(k, text), expectedOf(k)) << c.how << " hit " << k;
                SourceBytes bytes;
                ASSERT_EQ(hits.sourceBytes(k, bytes), k % 3 == 0 && !changedAt(k)) << c.how << " hit " << k;
            }
            for (qsizetype k = 0; k < hits.size(); ++k) {
                for (const auto& hit : {hits.look(k), hits.at(k)}) {
                    ASSERT_EQ(hit->lineDesc->lineText, expectedOf(k)) << c.how << " hit " << k;
                    const bool spans = k % 3 != 1 && (!changedAt(k) || k % 3 == 2);
                    ASSERT_EQ(hit->lineDesc->metaData.size(), spans ? 1 : 0) << c.how << " hit " << k;
                    ASSERT_EQ(bool(hit->rxMatch), !changedAt(k)) << c.how << " hit " << k;
                }
            }
        }).get();
    }
}

// A child search's hit on a parent's hit whose line the file no longer holds reads as the parent's
// message, whole and without the groups found on the old text; on a line the file still holds it
// keeps its text and groups. Through a record made alone and the records of its run.
TEST(HitBlockChangedFile, AChildHitOnALineTheFileNoLongerHoldsReadsAsItsParentsMessage)
{
    QByteArray original;
    std::vector<QString> lines;
    for (int i = 0; i < 300; ++i) {
        lines.push_back(QStringLiteral("2026-01-01 INFO n=%1 user=%2").arg(i).arg(i % 2 ? "alice" : "bob"));
        original += lines.back().toLatin1() + '\n';
    }
    TestFiles files;
    const QString path = files.write("parent.log", original);
    DynamicBuffer buffer{QFileInfo(path)};
    const auto parent = std::make_shared<const SearchResults>(
        buffer.doSearch(0, buffer.getMaxFileLine(), QStringLiteral("user=(\\w+)"), {}));
    ASSERT_EQ(parent->size(), qsizetype(lines.size()));
    HitBlock child(parent, 0, 2);
    for (qsizetype k = 0; k < parent->size(); ++k) {
        const qsizetype length = lines[size_t(k)].size();
        const qsizetype offsets[] = {0, length, 5, 10};
        child.addDerived(k, k, length, offsets);
    }
    // One line edited, keeping its length: the lines of its block no longer read as they were.
    QByteArray edited = original;
    const QByteArray one = lines[151].toLatin1();
    edited.replace(edited.indexOf(one), one.size(), QByteArray(one).replace("alice", "ALICE"));
    rewrite(path, edited);
    const auto changedAt = [&](qsizetype k) {
        const qint64 position = parent->filePosition(k);
        return readBackState(original, edited, position, position + lines[size_t(k)].size()) != State::Same;
    };
    ASSERT_TRUE(changedAt(151));
    ASSERT_FALSE(changedAt(0));
    std::async(std::launch::async, [&] {
        for (qsizetype k = 0; k < child.size(); ++k) {
            for (const auto& hit : {child.look(k), child.hit(k)}) {
                if (changedAt(k)) {
                    ASSERT_EQ(hit->lineDesc->lineText, LineIndex::kWrittenOverReadMessage) << k;
                    ASSERT_FALSE(hit->rxMatch) << k;
                } else {
                    ASSERT_EQ(hit->lineDesc->lineText, lines[size_t(k)]) << k;
                    ASSERT_TRUE(hit->rxMatch) << k;
                    ASSERT_EQ(hit->rxMatch->subString(1), lines[size_t(k)].mid(5, 5)) << k;
                }
            }
        }
    }).get();
}
