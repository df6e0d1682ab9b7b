#include "logfile/RipGrepEngine.h"
#include "PlainMatch.h"
#include "TestFiles.h"
#include "TestTargets.h"
#include "logfile/DynamicBuffer.h"
#include "platform/Exceptions.h"
#include "platform/FaultDeath.h"
#include "platform/MappedFile.h"
#include "platform/NativeFileName.h"
#include "platform/OneProcessor.h"

#include <QLibrary>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <unistd.h>

namespace {

// The fake library records its calls and replays a configured result set.
struct FakeLibrary
{
    using Configure = void (*)(qint64, int, int, const int*);
    using Log = const char* (*)();

    FakeLibrary() : library(QStringLiteral(SKELVANE_FAKE_FRAMEWORKS_DIR "/libskelvane_linesearch.so"))
    {
        EXPECT_TRUE(library.load()) << qPrintable(library.errorString());
        configure = reinterpret_cast<Configure>(library.resolve("fake_configure"));
        log = reinterpret_cast<Log>(library.resolve("fake_log"));
    }
    QString calls() const { return QString::fromLatin1(log()); }

    QLibrary library;
    Configure configure = nullptr;
    Log log = nullptr;
};

QList<qint64> lineNumbers(const QList<RipGrepSearchResult>& results)
{
    QList<qint64> numbers;
    for (const auto& result : results)
        numbers.append(result.lineNumber);
    return numbers;
}

} // namespace

TEST(RipGrepEngine, CallOrderAndCountsWithTheFakeLibrary)
{
    FakeLibrary fake;
    ASSERT_TRUE(fake.configure && fake.log);
    RipGrepEngine engine(QStringLiteral(SKELVANE_FAKE_FRAMEWORKS_DIR));
    struct Case
    {
        qint64 status;
        int announced;
        QList<int> lines;
        bool pcre2;
        QList<qint64> expected;
        const char* calls;
    };
    const Case cases[] = {
        {0, 0, {}, false, {}, "search(p,f.log,0);reset;count;free;"},
        {0, 3, {1, -1, 5}, true, {1}, "search(p,f.log,1);reset;count;next;next;free;"},
        {0, 3, {1, 2, 3, 4}, false, {1, 2, 3}, "search(p,f.log,0);reset;count;next;next;next;free;"},
        {0, -2, {1}, false, {}, "search(p,f.log,0);reset;count;free;"},
    };
    for (const Case& c : cases) {
        std::vector<int> lines(c.lines.begin(), c.lines.end());
        fake.configure(c.status, c.announced, int(lines.size()), lines.data());
        const auto results = engine.doSearch(QStringLiteral("p"), QStringLiteral("/x/f.log"), c.pcre2);
        EXPECT_EQ(lineNumbers(results), c.expected) << c.calls;
        EXPECT_EQ(fake.calls(), QString::fromLatin1(c.calls));
        if (!results.isEmpty()) {
            EXPECT_EQ(results[0].lineContent, QStringLiteral("hit 1"));
        }
    }
    // A rejected pattern is an error, and the results are still freed.
    fake.configure(1, 0, 0, nullptr);
    EXPECT_THROW(engine.doSearch(QStringLiteral("p"), QStringLiteral("f.log"), false), RegexException);
    EXPECT_EQ(fake.calls(), QStringLiteral("search(p,f.log,0);free;"));
}

TEST(RipGrepEngine, MissingLibraryOrEntryPointIsNamed)
{
    TestFiles files;
    RipGrepEngine nowhere(files.path("no-such-folder"));
    try {
        nowhere.doSearch(QStringLiteral("x"), QStringLiteral("f.log"), false);
        FAIL() << "a missing library searched";
    } catch (const FunctionNotFoundException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("libskelvane_linesearch.so")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"search\"")));
    }
    // A library that lacks the entry points: any shared object that is not ours.
    TestFiles other;
    const QString pcre = QStringLiteral("/usr/lib/x86_64-linux-gnu/libpcre2-8.so.0");
    if (QFile::exists(pcre)) {
        ASSERT_TRUE(QFile::copy(pcre, other.path("libskelvane_linesearch.so")));
        RipGrepEngine wrong(other.path(""));
        try {
            wrong.doSearch(QStringLiteral("x"), QStringLiteral("f.log"), false);
            FAIL() << "a library without entry points searched";
        } catch (const FunctionNotFoundException& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"search\"")));
            EXPECT_TRUE(e.message().contains(QStringLiteral("libskelvane_linesearch.so")));
        }
    }
}

TEST(RipGrepEngine, RealLibraryAgreesWithTheLineIndex)
{
    TestFiles files;
    static const char kText[] = "first ERROR\r\nok\nnul\0 ERROR x\n\xff ERROR\n\nlast ERROR";
    const QByteArray bytes(kText, sizeof kText - 1);
    const QString path = files.write("f.log", bytes);
    DynamicBuffer buffer{QFileInfo(path)};
    RipGrepEngine engine(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    for (bool pcre2 : {false, true}) {
        const auto results = engine.doSearch(QStringLiteral("ERROR"), path, pcre2);
        ASSERT_EQ(results.size(), 4) << pcre2;
        for (const auto& result : results) {
            const auto line = buffer.getLines(result.lineNumber - 1, result.lineNumber - 1);
            ASSERT_EQ(line.size(), 1);
            EXPECT_EQ(result.lineContent, line.front()->lineText) << result.lineNumber;
        }
        EXPECT_EQ(lineNumbers(results), (QList<qint64>{1, 3, 4, 6}));
    }
    EXPECT_THROW(engine.doSearch(QStringLiteral("(("), path, false), RegexException);
    EXPECT_THROW(engine.doSearch(QStringLiteral("(("), path, true), RegexException);
    EXPECT_TRUE(engine.doSearch(QStringLiteral("absent"), path, false).isEmpty());
    EXPECT_THROW(engine.doSearch(QStringLiteral("x"), files.path("missing.log"), false), RegexException);
}

// The library's PCRE2 mode reads a line that is not UTF-8 by the rule it reads every other line
// by, the in-process engine's: a byte that is not UTF-8 is matched by nothing. A pattern that needs
// UTF-8 compiles, ., \S and [^x] do not step over such a byte, and (?i)k takes the Kelvin sign.
TEST(RipGrepEngine, ThePcre2ModeMatchesLinesThatAreNotUtf8ByTheRuleOfEveryOther)
{
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i) {
        QByteArray line = "2024-01-01 id=" + QByteArray::number(i) + " ";
        if (i % 3 == 0)
            line += "\xff";
        if (i % 5 == 0)
            line += "\xe2\x82\xac 12 ";
        if (i % 7 == 0)
            line += "\xe2\x84\xaa";
        line += i % 2 ? "k ERROR here" : "x ERROR";
        bytes += line + (i % 4 ? "\n" : "\r\n");
    }
    TestFiles files;
    const QString path = files.write("mixed.log", bytes);
    RipGrepEngine engine(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    for (const char* text : {"\\x{20ac}", ".{20}ERROR", "(?i)k", "\\S+ ERROR", "[^x] ERROR", ".*ERROR",
                             "(?s).*ERROR", "^\\d+-\\d+-\\d+ id=\\d+ [^\\s]", "\\W\\d"}) {
        const QString pattern = QString::fromUtf8(text);
        PlainMatch plain(pattern);
        QList<qint64> expected;
        for (const PlainMatch::Line& line : plain.lines(bytes))
            expected.append(line.number + 1);
        ASSERT_FALSE(expected.isEmpty()) << text;
        QList<qint64> found;
        for (const auto& result : engine.doSearch(pattern, path, true))
            found.append(result.lineNumber);
        EXPECT_EQ(found, expected) << text;
    }
}

// \K in a group called from a look-ahead sets the start of the match past its end. The in-process
// engine takes such a line as a hit, as a plain match does; the library's PCRE2 mode did not get
// so far, a panic in the matcher's crate ending the whole process.
TEST(RipGrepEngine, APcre2MatchThatEndsBeforeItStartsIsAHitOnEveryPath)
{
    TestFiles files;
    const QByteArray bytes = "ab\nxab\nzz\nx0123456789\nabcde\n12\nb\n\xff x0123456789abc\r\n1234567 x\n";
    const QString path = files.write("k.log", bytes);
    DynamicBuffer buffer{QFileInfo(path)};
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    RipGrepEngine engine(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    for (const char* text :
         {"(?(DEFINE)(?<s>b\\K))a(?=(?&s))", "(?=.{10}(?1))x(\\K){0}", "(?=.{5}(?1))\\d*(\\K){0}"}) {
        SCOPED_TRACE(text);
        const QString pattern = QString::fromUtf8(text);
        PlainMatch plain(pattern);
        QList<qint64> expected;
        for (const PlainMatch::Line& line : plain.lines(bytes))
            expected.append(line.number);
        ASSERT_FALSE(expected.isEmpty());
        for (const qint64 type : {qint64(FileSearchTarget::RP_PCRE2), qint64(FileSearchTarget::PCRE2)}) {
            TestTarget target(type);
            buffer.doParallelSearch(0, buffer.getMaxFileLine(), {pattern}, {&target}, nullptr);
            EXPECT_TRUE(target.errors.isEmpty()) << qPrintable(target.errors.join(QLatin1Char('\n')));
            EXPECT_EQ(target.lineNumbers(), expected) << "type " << type;
        }
        QList<qint64> numbered;
        for (const qint64 line : expected)
            numbered.append(line + 1);
        EXPECT_EQ(lineNumbers(engine.doSearch(pattern, path, true)), numbered);
    }
}

// PCRE2's JIT and interpreter read a byte that is not UTF-8 at a line's end differently: the
// interpreter lets a\Z and \w$ match before it, the JIT does not. The library reads nothing of a
// pattern: this program's reading of it, as the in-process scan compiles it, goes with every search
// of the library's PCRE2 mode, so that both of its ways in find what the scan finds; its JIT stack
// too, which a repeated group over a long line outgrows at PCRE2's own size.
TEST(RipGrepEngine, BothWaysIntoTheLibrarysPcre2ModeCompileThePatternAsTheScanDoes)
{
    TestFiles files;
    const QByteArray bytes = "ba\na\xff\nx caf\xc3\xa9 y\nnai\xcc\x88ve\x0b\nplain\xff\r\n\xff ERROR\n" +
                             QByteArray(" ") + QByteArray("a-").repeated(3000) + "y.\n";
    const QString path = files.write("ends.log", bytes);
    DynamicBuffer buffer{QFileInfo(path)};
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    RipGrepEngine engine(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    struct Case
    {
        const char* pattern;
        QList<qint64> lines;
    };
    const Case cases[] = {{"a\\Z", {0}},  {"\\w$", {0, 2, 5}},       {"caf\\S+", {2}},
                          {".+\\R", {3}}, {"^\\S", {0, 1, 2, 3, 4}}, {"(a|-)*y", {2, 6}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        const QString pattern = QString::fromUtf8(c.pattern);
        TestTarget inProcess(FileSearchTarget::PCRE2);
        TestTarget library(FileSearchTarget::RP_PCRE2);
        buffer.doParallelSearch(0, buffer.getMaxFileLine(), {pattern, pattern}, {&inProcess, &library},
                                nullptr);
        EXPECT_EQ(inProcess.lineNumbers(), c.lines);
        EXPECT_EQ(library.lineNumbers(), c.lines);
        QList<qint64> numbered;
        for (const qint64 line : c.lines)
            numbered.append(line + 1);
        EXPECT_EQ(lineNumbers(engine.doSearch(pattern, path, true)), numbered);
    }
}

TEST(RipGrepEngine, ExternalSearchesThroughTheBuffer)
{
    TestFiles files;
    const QString path = files.write("f.log", "a id=1\r\nb\nc id=22\nBEGIN\nid=3\n");
    DynamicBuffer buffer{QFileInfo(path)};
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    TestTarget rust(FileSearchTarget::RP);
    rust.add(QStringLiteral("linew"), QStringLiteral("1"), QStringLiteral("1"));
    // Nor do anchor windows or extra lines, whose patterns are not even compiled.
    rust.add(QStringLiteral("anchw"), QStringLiteral("(("), QStringLiteral("END"));
    TestTarget pcre(FileSearchTarget::RP_PCRE2);
    pcre.add(QStringLiteral("anchw"), QStringLiteral("BEGIN"), QStringLiteral("("));
    pcre.add(QStringLiteral("linep"), QStringLiteral("3"));
    TestTarget typeFive(5);
    TestTarget rejected(FileSearchTarget::RP);
    TestTarget inProcess;
    searchStats stats;
    stats.enabled = true;
    buffer.doParallelSearch(0, buffer.getMaxFileLine(),
                            {QStringLiteral("id=(\\d+)"), QStringLiteral("id=(?<n>\\d+)"),
                             QStringLiteral("id(?==)"), QStringLiteral("id(?==)"), QStringLiteral("BEGIN")},
                            {&rust, &pcre, &typeFive, &rejected, &inProcess}, &stats);
    // Line windows do not limit the library's hits.
    EXPECT_EQ(rust.lineNumbers(), (QList<qint64>{0, 2, 4}));
    EXPECT_TRUE(rust.errors.isEmpty());
    EXPECT_TRUE(pcre.errors.isEmpty());
    EXPECT_EQ(rust.results[1]->lineDesc->filePosition, 10);
    EXPECT_EQ(rust.results[1]->rxMatch->subString(1), QStringLiteral("22"));
    EXPECT_EQ(rust.results[0]->lineDesc->lineText, QStringLiteral("a id=1"));
    EXPECT_EQ(pcre.lineNumbers(), (QList<qint64>{0, 2, 4}));
    // Lookahead is PCRE2 syntax: any type but 0 and 1 goes to the library's PCRE2 mode, while
    // "RP" uses the library's own syntax, which rejects it.
    EXPECT_EQ(typeFive.lineNumbers(), (QList<qint64>{0, 2, 4}));
    EXPECT_TRUE(typeFive.errors.isEmpty());
    EXPECT_EQ(rejected.errors.size(), 1);
    EXPECT_TRUE(rejected.results.isEmpty());
    EXPECT_EQ(inProcess.lineNumbers(), (QList<qint64>{3}));
    EXPECT_GE(stats.totalRegexOps, 6);
    for (const TestTarget* target : {&rust, &pcre, &typeFive, &rejected, &inProcess})
        EXPECT_EQ(target->finished, 1);

    // A cancel given before the call stops the library's searches too.
    buffer.setKillSearch(1);
    TestTarget cancelled(FileSearchTarget::RP);
    buffer.doParallelSearch(0, buffer.getMaxFileLine(), {QStringLiteral("id")}, {&cancelled}, nullptr);
    EXPECT_TRUE(cancelled.results.isEmpty());
    EXPECT_TRUE(cancelled.errors.isEmpty());
    EXPECT_EQ(cancelled.finished, 1);
    buffer.setKillSearch(0);
}

// A failure ends the whole call and reaches the caller: the searches done before it keep their
// hits, those not reached get none, and none is told the failure as its own.
TEST(RipGrepEngine, AFailureEndsTheBuffersSearchesWithTheHitsFoundBeforeIt)
{
    TestFiles files;
    DynamicBuffer buffer{QFileInfo(files.write("f.log", "a id=1\nb\nc id=22\n"))};
    enum Failure {
        NoLibrary,
        MissingSearch,
        NoPattern,
        BadInProcessPattern,
    };
    struct Case
    {
        const char* name;
        Failure failure;
        const char* message;     // a part of the failure's message
        bool externalBeforeDone; // whether the library search given first finished
    };
    const Case cases[] = {
        {"library missing", NoLibrary, "libskelvane_linesearch.so", false},
        {"a missing search", MissingSearch, "missing search", false},
        {"no pattern for a library search", NoPattern, "no pattern", false},
        {"an in-process pattern that does not compile", BadInProcessPattern, "missing closing parenthesis",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        buffer.setFrameworksDir(c.failure == NoLibrary ? files.path("nowhere")
                                                       : QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
        TestTarget before(FileSearchTarget::RP);
        TestTarget after(FileSearchTarget::RP_PCRE2);
        TestTarget inProcess;
        TestTarget broken(c.failure == NoPattern ? FileSearchTarget::RP : FileSearchTarget::PCRE2);
        QList<FileSearchTarget*> searches{&before, &inProcess, &after};
        QStringList patterns{QStringLiteral("id"), QStringLiteral("b"), QStringLiteral("id")};
        if (c.failure == MissingSearch)
            searches.insert(1, nullptr);
        if (c.failure == NoPattern)
            searches.append(&broken);
        if (c.failure == BadInProcessPattern) {
            searches.append(&broken);
            patterns.append(QStringLiteral("ab(c"));
        }
        if (c.failure == MissingSearch)
            patterns.insert(1, QStringLiteral("id"));
        try {
            buffer.doParallelSearch(0, buffer.getMaxFileLine(), patterns, searches, nullptr);
            ADD_FAILURE() << "no failure";
        } catch (const RuntimeException& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << qPrintable(e.message());
            EXPECT_EQ(e.className() == QLatin1String("FunctionNotFoundException"), c.failure == NoLibrary);
        }
        EXPECT_EQ(before.lineNumbers(), c.externalBeforeDone ? (QList<qint64>{0, 2}) : QList<qint64>{});
        EXPECT_EQ(after.lineNumbers(), c.externalBeforeDone ? (QList<qint64>{0, 2}) : QList<qint64>{});
        EXPECT_TRUE(inProcess.results.isEmpty());
        EXPECT_TRUE(broken.results.isEmpty());
        for (const TestTarget* target : {&before, &after, &inProcess, &broken})
            EXPECT_TRUE(target->errors.isEmpty()) << qPrintable(target->errors.join(QLatin1Char('\n')));
        for (const TestTarget* target : {&before, &after, &inProcess})
            EXPECT_EQ(target->finished, 1);
    }

    // An in-process search without a text has nothing to try: it finds nothing, and no failure.
    TestTarget found(FileSearchTarget::RP);
    TestTarget textless;
    buffer.doParallelSearch(0, buffer.getMaxFileLine(), {QStringLiteral("id")}, {&found, &textless}, nullptr);
    EXPECT_EQ(found.lineNumbers(), (QList<qint64>{0, 2}));
    EXPECT_TRUE(textless.results.isEmpty());
    EXPECT_TRUE(textless.errors.isEmpty());
}

TEST(RipGrepEngine, TheLibrarySearchesTheFileTheBufferShowsAfterAnotherTookItsName)
{
    // A rotated log: a new file is moved over the name while the old one is open. The lines shown
    // and the in-process search are the old file's; the library's hits must be too.
    TestFiles files;
    const QString path = files.write("f.log", "aaaa\nbbbb\ncccc\n");
    DynamicBuffer buffer{QFileInfo(path)};
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    const QString rotated = files.write("new.log", "xxxx\nERRO\ncccc\n");
    ASSERT_EQ(::rename(NativeFileName::encode(rotated).constData(), NativeFileName::encode(path).constData()),
              0);
    struct Case
    {
        const char* pattern;
        QList<qint64> lines;
    };
    const Case cases[] = {{"ERRO", {}}, {"bbbb", {1}}, {"^[a-c]+$", {0, 1, 2}}};
    for (const Case& c : cases) {
        for (const qint64 type : {qint64(FileSearchTarget::RP), qint64(FileSearchTarget::RP_PCRE2),
                                  qint64(FileSearchTarget::PCRE2)}) {
            SCOPED_TRACE(QStringLiteral("%1, type %2").arg(QLatin1String(c.pattern)).arg(type).toStdString());
            TestTarget target(type);
            buffer.doParallelSearch(0, buffer.getMaxFileLine(), {QString::fromLatin1(c.pattern)}, {&target},
                                    nullptr);
            EXPECT_TRUE(target.errors.isEmpty()) << qPrintable(target.errors.join(QLatin1Char('\n')));
            EXPECT_EQ(target.lineNumbers(), c.lines);
        }
    }
}

TEST(RipGrepEngine, EverySearchFailsOnAFileWrittenOverInPlaceSinceItWasIndexed)
{
    // A shell's ">" or a rotation's copy-and-truncate keeps the file and changes its text: the
    // library reads the new text, whose lines do not start where the index says, and the lines
    // the index names are not the ones it found.
    TestFiles files;
    const QString path = files.write("f.log", "aaaa\nbbbb\ncccc\n");
    DynamicBuffer buffer{QFileInfo(path)};
    buffer.setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    files.write("f.log", "ERROR x\nbb\nERROR y\n");
    for (const qint64 type : {qint64(FileSearchTarget::RP), qint64(FileSearchTarget::RP_PCRE2),
                              qint64(FileSearchTarget::PCRE2)}) {
        SCOPED_TRACE(QStringLiteral("type %1").arg(type).toStdString());
        TestTarget target(type);
        // Searched after every search of the other kind, or after this one of the same kind.
        TestTarget later(type == FileSearchTarget::PCRE2 ? FileSearchTarget::PCRE2 : FileSearchTarget::RP);
        try {
            buffer.doParallelSearch(0, buffer.getMaxFileLine(),
                                    {QStringLiteral("ERROR"), QStringLiteral("b")}, {&target, &later},
                                    nullptr);
            ADD_FAILURE() << "no failure";
        } catch (const IOException& e) {
            EXPECT_TRUE(e.message().contains(LineIndex::kWrittenOverMessage)) << qPrintable(e.message());
        }
        for (const TestTarget* search : {&target, &later}) {
            EXPECT_TRUE(search->errors.isEmpty()) << qPrintable(search->errors.join(QLatin1Char('\n')));
            EXPECT_TRUE(search->lineNumbers().isEmpty());
        }
    }
}

TEST(RipGrepEngine, LargeFilesSearchedInPartsKeepLineNumbers)
{
    // Past the size at which the library splits the file between threads.
    TestFiles files;
    QByteArray bytes;
    bytes.reserve(70 << 20);
    QList<qint64> expected;
    for (qint64 line = 0; bytes.size() < (70 << 20); ++line) {
        const bool hit = line % 9973 == 0;
        bytes += hit ? "hit ERROR " : "plain line with some text in it ";
        bytes += QByteArray::number(line);
        bytes += line % 3 ? "\n" : "\r\n";
        if (hit)
            expected.append(line + 1);
    }
    const QString path = files.write("large.log", bytes);
    LineIndex index;
    index.setupLineIndex(path);
    RipGrepEngine engine(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    for (bool pcre2 : {false, true}) {
        const auto found = engine.doSearch(QStringLiteral("ERROR \\d+"), path, pcre2);
        EXPECT_EQ(lineNumbers(found), expected);
        ASSERT_FALSE(found.isEmpty());
        EXPECT_EQ(found.back().lineContent, QStringLiteral("hit ERROR %1").arg(expected.back() - 1));
        // By offsets: the line index names the same lines, and each length is its text's.
        const auto lines = engine.findLines(QStringLiteral("ERROR \\d+"), path, pcre2, nullptr);
        QList<qint64> numbers;
        for (const RipGrepEngine::LineHit& hit : lines) {
            numbers.append(index.lineAtOffset(qint64(hit.offset)) + 1);
            const qint64 line = numbers.back() - 1;
            const QByteArray text = QStringLiteral("hit ERROR %1").arg(line).toUtf8();
            EXPECT_EQ(qint64(hit.length), text.size());
        }
        EXPECT_EQ(numbers, expected);
    }
}

TEST(RipGrepEngine, HitsHandedOverPartByPartAreTheLinesOfTheFile)
{
    // Over several parts of the library's split: CR LF and LF lines, hit lines that are not UTF-8,
    // a stretch of parts with no hit, and a last line without its LF.
    TestFiles files;
    QByteArray bytes;
    std::vector<RipGrepEngine::LineHit> expected;
    for (qint64 line = 0; bytes.size() < (9 << 20); ++line) {
        const bool quiet = bytes.size() > (3 << 20) && bytes.size() < (7 << 20);
        QByteArray text = line % 4 == 0 && !quiet ? "hit ERROR " : "plain line ";
        if (line % 1001 == 8)
            text.prepend("\xff\xfe ");
        text.prepend(QByteArray(int(line % 23), char('a' + line % 26)));
        text += QByteArray::number(line);
        if (line % 4 == 0 && !quiet)
            expected.push_back({quint64(bytes.size()), quint64(text.size())});
        bytes += text;
        bytes += line % 3 ? "\n" : "\r\n";
    }
    expected.push_back({quint64(bytes.size()), 12});
    bytes += "last ERROR 1";
    const QString path = files.write("parts.log", bytes);
    RipGrepEngine engine(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    for (bool pcre2 : {false, true}) {
        SCOPED_TRACE(pcre2 ? "PCRE2" : "own syntax");
        std::mutex mutex;
        std::map<size_t, std::vector<RipGrepEngine::LineHit>> parts;
        size_t partCount = 0;
        engine.findLinesEach(
            QStringLiteral("ERROR \\d+$"), path, pcre2, nullptr,
            [&](size_t part, size_t count, RipGrepEngine::HitSpan hits) {
                std::lock_guard lock(mutex);
                EXPECT_LT(part, count);
                EXPECT_TRUE(parts.emplace(part, std::vector(hits.hits, hits.hits + hits.count)).second)
                    << "part " << part << " twice";
                partCount = count;
            });
        std::vector<RipGrepEngine::LineHit> handed;
        for (const auto& [part, hits] : parts)
            handed.insert(handed.end(), hits.begin(), hits.end());
        ASSERT_EQ(handed.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            ASSERT_EQ(handed[i].offset, expected[i].offset) << i;
            ASSERT_EQ(handed[i].length, expected[i].length) << i;
        }
        // The parts without a hit hand nothing over.
        EXPECT_GE(partCount, 4u);
        EXPECT_LT(parts.size(), partCount);
        // What the receiver throws ends the search and comes out of it.
        EXPECT_THROW(engine.findLinesEach(QStringLiteral("ERROR"), path, pcre2, nullptr,
                                          [](size_t, size_t, RipGrepEngine::HitSpan) {
                                              throw IOException(QStringLiteral("no room"));
                                          }),
                     IOException);
    }
}

TEST(RipGrepEngine, AFileCutShortDuringTheSearchFailsItWithASayingMessage)
{
    // A rotation's truncate while the library searches: its parts past the new end are gone, and
    // the search fails with the library's message instead of giving the hits it had or a fault.
    TestFiles files;
    QByteArray bytes;
    while (bytes.size() < (24 << 20))
        bytes += "a line with ERROR in it\n";
    const QString path = files.write("cut.log", bytes);
    RipGrepEngine engine(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
    for (bool pcre2 : {false, true}) {
        SCOPED_TRACE(pcre2 ? "PCRE2" : "own syntax");
        files.write("cut.log", bytes);
        std::atomic<bool> cut{false};
        try {
            engine.findLinesEach(QStringLiteral("ERROR"), path, pcre2, nullptr,
                                 [&](size_t, size_t, RipGrepEngine::HitSpan) {
                                     if (!cut.exchange(true)) {
                                         EXPECT_TRUE(QFile::resize(path, 100));
                                     }
                                 });
            ADD_FAILURE() << "the search ends as if the file had not changed";
        } catch (const RegexException& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("the file changed while it was searched")))
                << qPrintable(e.message());
        }
        EXPECT_TRUE(cut.load());
    }
}

namespace {

// A search by the library of a file it maps: alone on one processor, it maps each part of the file
// it searches. With cut, the file is cut short as the first part's hits come, under the parts
// mapped after it. True when the search finds every line, or when the cut fails it with the
// library's message (in both of its syntaxes).
bool librarySearchOfAMappedFile(RipGrepEngine& engine, bool cut)
{
    TestFiles files;
    QByteArray bytes;
    while (bytes.size() < (8 << 20))
        bytes += "a line with ERROR in it\n";
    const qint64 lines = bytes.size() / 24;
    const QString path = files.path("mapped.log");
    const OneProcessor pinned(true);
    for (bool pcre2 : {false, true}) {
        files.write("mapped.log", bytes);
        std::atomic<bool> done{false};
        std::atomic<qint64> found{0};
        try {
            engine.findLinesEach(QStringLiteral("ERROR"), path, pcre2, nullptr,
                                 [&](size_t, size_t, RipGrepEngine::HitSpan hits) {
                                     found += qint64(hits.count);
                                     if (cut && !done.exchange(true))
                                         QFile::resize(path, 100);
                                 });
            if (cut || found != lines)
                return false;
        } catch (const RegexException& e) {
            if (!cut || !done ||
                !e.message().contains(QStringLiteral("the file changed while it was searched")))
                return false;
        }
    }
    return true;
}

// A read walk over a mapping such as the in-process search makes. With cut, the file is cut short
// under it first. True when the walk reads the file, or zeros past the cut with the change told.
bool mappedWalk(bool cut)
{
    TestFiles files;
    const QByteArray bytes(4 * 4096, 'x');
    const QString path = files.write("walked.log", bytes);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    bool read = false;
    {
        const MappedFile::Walk walk;
        const auto mapping = MappedFile::map(fd, bytes.size());
        if (mapping && cut && QFile::resize(path, 4096)) {
            const volatile char* past = mapping->data() + 2 * 4096;
            read = *past == 0 && mapping->changed() && mapping->data()[7] == 'x';
        } else if (mapping && !cut) {
            read = QByteArray(mapping->data(), bytes.size()) == bytes && !mapping->changed();
        }
    }
    ::close(fd);
    return read;
}

} // namespace

// One fault handler guards both the library's mapped parts and the in-process mappings, whichever
// maps first: a fault outside all of them ends the process as it would have without a guard, where
// two handlers that pass a fault they do not know to each other recurse until the stack runs out.
TEST(RipGrepEngineDeathTest, AFaultOutsideEveryGuardedMappingEndsTheProcessAfterLibraryAndMappedSearches)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RipGrepEngine engine(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
            if (!librarySearchOfAMappedFile(engine, false) || !mappedWalk(false) ||
                !librarySearchOfAMappedFile(engine, false))
                std::_Exit(7);
            faultOutsideEveryGuardedMapping();
        },
        kEndedByTheFault, kFaultReport);
}

// Each order from a process of its own, where no guard is in place yet.
TEST(RipGrepEngineDeathTest, AFileCutShortUnderALibrarySearchOrAMappedWalkIsCaughtInEitherOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool libraryFirst : {true, false}) {
        EXPECT_EXIT(
            {
                RipGrepEngine engine(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
                const bool caught = libraryFirst
                                        ? librarySearchOfAMappedFile(engine, true) && mappedWalk(true)
                                        : mappedWalk(true) && librarySearchOfAMappedFile(engine, true);
                std::_Exit(caught ? 0 : 7);
            },
            testing::ExitedWithCode(0), "")
            << (libraryFirst ? "the library first" : "the mapped walk first");
    }
}
