/*
 * Checks the line index end to end: each test writes a small or deliberately extreme file, has the
 * index built over it, and compares positions, lengths and texts with values worked out by hand or
 * by a plain list kept beside the bytes. An index has to be set up from a path before it can be
 * queried, rebuilt or cleaned up. Reads go back to the file at the stored offsets, so several
 * tests change the file between indexing and reading. Range reads take their bounds by reference
 * and write the clamped values back, which is why the bounds are named variables here.
 */
#include "logfile/LineIndex.h"
#include "TestFiles.h"
#include "logfile/PageBuffer.h"
#include "platform/Exceptions.h"

#include <QFile>
#include <QThread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps the order of the lines but drops their numbers and file positions, so one list comparison
// checks both the count and the contents.
QStringList texts(const LineList& lines)
{
    QStringList result;
    for (const auto& line : lines)
        result.append(line->lineText);
    return result;
}

// A sparse file: head, then a hole of zeros, then tail written at tailAt - 1 (its first byte ends
// the hole's line).
QString sparseFile(TestFiles& files, const char* name, const QByteArray& head, qint64 tailAt,
                   const QByteArray& tail)
{
    // The head is written first and the file then reopened without O_TRUNC, so the head survives.
    // Writing beyond its end leaves a gap that reads as zeros, which lets a test have a file of
    // several gigabytes without writing them.
    const QString path = files.write(name, head);
    const int fd = ::open(path.toLocal8Bit().constData(), O_WRONLY);
    EXPECT_GE(fd, 0);
    // With tailAt at 1000 the tail's leading LF lands on byte 999, so the line after the hole
    // starts at exactly 1000.
    EXPECT_EQ(::pwrite(fd, tail.constData(), size_t(tail.size()), off_t(tailAt - 1)), tail.size());
    ::close(fd);
    return path;
}

} // namespace

TEST(LineIndex, LineRulesAndOffsets)
{
    struct Case
    {
        QByteArray bytes;
        // Start byte of each line; the size of this list is also the expected number of lines.
        QList<qint64> offsets;
        QStringList texts;
        // Longest text in characters, without its line end, so it can be smaller than the number
        // of bytes.
        qint64 maxLength;
    };
    // In the CR LF case "one\r\n" takes 5 bytes, so the second line starts at 5 while the longest
    // text is 3. A CR inside a line stays and counts, giving 9. The NUL case passes its size of
    // 10, since a byte array made from a bare literal would end at the NUL. Four "é" take 8 bytes
    // and the LF one more, so "z" starts at 9 although the longest length is 4.
    const Case cases[] = {
        {"a\n\nbcd", {0, 2, 3}, {"a", "", "bcd"}, 3},
        {"", {}, {}, 0},
        {"\n", {0}, {""}, 0},
        {"one\r\ntwo\r\n", {0, 5}, {"one", "two"}, 3},
        {"cr\rinside\n", {0}, {"cr\rinside"}, 9},
        {QByteArray("nul\0byte\nx", 10), {0, 9}, {QString::fromUtf8("nul\0byte", 8), "x"}, 8},
        {"bad\xff\xfe\n", {0}, {QString::fromUtf8("bad\xff\xfe")}, 5},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\nz", {0, 9}, {QString::fromUtf8("éééé"), "z"}, 4},
    };
    for (const Case& c : cases) {
        TestFiles files;
        const QString path = files.write("f.log", c.bytes);
        // The expectations are the same for one thread and three, even for files with fewer bytes
        // than threads: how the work is split must not show in the result.
        for (int threads : {1, 3}) {
            LineIndex index;
            LineIndex::BuildControl control;
            control.threads = threads;
            index.setupLineIndex(path, control);
            // Stops the test on a wrong count, because the loop below uses the expected count to
            // query the index.
            ASSERT_EQ(index.getMaxFileLine(), c.offsets.size()) << c.bytes.toHex().constData();
            for (qsizetype i = 0; i < c.offsets.size(); ++i) {
                EXPECT_EQ(index.getIndex(i).bytePosition, c.offsets[i]);
                // Lines are asked for from 0 but carry an ordinal from 1.
                EXPECT_EQ(index.getIndex(i).lineOrdinal, i + 1);
                EXPECT_EQ(index.getIndex(i).present, 1);
            }
            EXPECT_EQ(index.getMaxLineLength(), c.maxLength) << c.bytes.toHex().constData();
            qint64 first = 0;
            qint64 end = index.getMaxFileLine();
            EXPECT_EQ(texts(index.readLines(first, end).lines), c.texts) << c.bytes.toHex().constData();
        }
    }
}

TEST(LineIndex, EntriesOutsideTheIndexAreEmptyAndLengthsAreCharacters)
{
    TestFiles files;
    LineIndex index;
    index.setupLineIndex(files.write("f.log", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\nnext\n"));
    EXPECT_EQ(index.getIndex(0).charLength, 4);
    EXPECT_EQ(index.getIndex(1).bytePosition, 9);
    // One before the first line, one just past the last of the two, and one far away. The zeroed
    // entry has the same bytePosition as a real first line, so present is what tells them apart.
    for (qint64 outside : {qint64(-1), qint64(2), qint64(1000)}) {
        const auto entry = index.getIndex(outside);
        EXPECT_EQ(entry.present, 0);
        EXPECT_EQ(entry.bytePosition, 0);
        EXPECT_EQ(entry.lineOrdinal, 0);
    }
    // The longest length can't be lowered from outside: 1 is less than the 4 already known, so 4
    // stays.
    index.setMaxLineLength(1);
    EXPECT_EQ(index.getMaxLineLength(), 4);
}

TEST(LineIndex, RangeReadsClampToTheFile)
{
    struct Case
    {
        qint64 first;
        qint64 end;
        qint64 clampedFirst;
        qint64 clampedEnd;
        qint64 lines;
    };
    const Case cases[] = {
        {150, 200, 99, 100, 1}, {-5, 10, 0, 10, 10},   {50, 10, 9, 10, 1},
        {5, 5, 5, 5, 0},        {0, 100, 0, 100, 100},
    };
    TestFiles files;
    LineIndex index;
    index.setupLineIndex(files.numbered("f.log", 100));
    for (const Case& c : cases) {
        qint64 first = c.first;
        qint64 end = c.end;
        const auto read = index.readLines(first, end);
        EXPECT_TRUE(read.error.isEmpty());
        EXPECT_EQ(first, c.clampedFirst);
        EXPECT_EQ(end, c.clampedEnd);
        ASSERT_EQ(read.lines.size(), c.lines);
        // front() on an empty list is undefined, and the 5 to 5 case reads no lines.
        if (c.lines) {
            // lineNumber counts from 0, unlike the lineOrdinal of an index entry.
            EXPECT_EQ(read.lines.front()->lineNumber, c.clampedFirst);
        }
    }
}

TEST(LineIndex, EmptyFileReadFailsAndLeavesThePage)
{
    TestFiles files;
    LineIndex index;
    index.setupLineIndex(files.write("empty.log", ""));
    EXPECT_EQ(index.getMaxFileLine(), 0);
    PageBuffer page;
    // A line already in the page shows whether the failed read cleared or added to it.
    page.appendLine(std::make_shared<LineDescriptor>(3, 0, QStringLiteral("kept")));
    qint64 first = 0;
    qint64 end = 20000;
    // The returned string is the error, and an empty one means success. Even on failure the bounds
    // are clamped, so end goes from 20000 to 0.
    EXPECT_FALSE(index.populateBufferForLines(first, end, page).isEmpty());
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 0);
    EXPECT_EQ(page.lineCount(), 1);
}

TEST(LineIndex, OpenFailuresAreExceptionsWithThePath)
{
    TestFiles files;
    LineIndex index;
    try {
        index.setupLineIndex(files.path("missing.log"));
        FAIL() << "a missing file was indexed";
    } catch (const IOException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("missing.log")));
    }
    EXPECT_THROW(index.setupLineIndex(files.path("")), IOException);
    const QString unreadable = files.write("locked.log", "x\n");
    QFile::setPermissions(unreadable, QFileDevice::WriteOwner);
    // A privileged user can read the file whatever its mode, so the exception is expected only
    // where the permission really denies reading.
    if (::access(unreadable.toLocal8Bit().constData(), R_OK) != 0) {
        EXPECT_THROW(index.setupLineIndex(unreadable), IOException);
    }
    // The failed attempts above must leave the index as if it had never been set up. The missing
    // set-up is therefore reported ahead of the missing file: NilObjectException, not IOException.
    EXPECT_THROW(index.recalcLineIndex(files.path("missing.log")), NilObjectException);
    EXPECT_THROW(index.cleanUp(), NilObjectException);
}

TEST(LineIndex, RebuildKeepsTheLongestLengthAndCancelStops)
{
    TestFiles files;
    const QString path = files.write("f.log", "longest line\nb\n");
    LineIndex index;
    index.setupLineIndex(path);
    EXPECT_EQ(index.getMaxLineLength(), 12);
    files.write("f.log", "a\nb\nc\n");
    // The new file's longest line has 1 character, yet the length stays at 12: a rebuild replaces
    // the lines but never lowers the longest length seen by this index.
    index.recalcLineIndex(path);
    EXPECT_EQ(index.getMaxFileLine(), 3);
    EXPECT_EQ(index.getMaxLineLength(), 12);

    // The flag is set before the build begins, so the outcome doesn't depend on timing.
    std::atomic<bool> cancel{true};
    LineIndex::BuildControl control;
    control.cancel = &cancel;
    LineIndex other;
    EXPECT_THROW(other.setupLineIndex(path, control), CancelledException);

    qint64 lastDone = -1;
    qint64 lastTotal = -1;
    // The same control is used again, and its flag is still true; left in place it would cancel
    // this build too. The build also shows that an index whose set-up was cancelled can be set up
    // again.
    control.cancel = nullptr;
    control.progress = [&](qint64 done, qint64 total) {
        lastDone = done;
        lastTotal = total;
    };
    other.setupLineIndex(path, control);
    // Progress is counted in bytes, not lines: "a\nb\nc\n" has 6, and the last call must report
    // all of them done.
    EXPECT_EQ(lastDone, 6);
    EXPECT_EQ(lastTotal, 6);
}

TEST(LineIndex, HundredMegabyteLine)
{
    TestFiles files;
    QByteArray bytes(100 << 20, 'x');
    bytes += "\nafter\n";
    LineIndex index;
    index.setupLineIndex(files.write("long.log", bytes));
    ASSERT_EQ(index.getMaxFileLine(), 2);
    EXPECT_EQ(index.getMaxLineLength(), 100 << 20);
    // The long line takes bytes 0 to (100 << 20) - 1 and its LF the next one, so "after" starts
    // one byte further on.
    EXPECT_EQ(index.getIndex(1).bytePosition, (100 << 20) + 1);
    qint64 first = 0;
    qint64 end = 2;
    const auto read = index.readLines(first, end);
    ASSERT_EQ(read.lines.size(), 2);
    EXPECT_EQ(read.lines[0]->lineText.size(), 100 << 20);
    EXPECT_EQ(read.lines[1]->lineText, QStringLiteral("after"));
}

TEST(LineIndex, OffsetsPastFourGigabytes)
{
    // A sparse file: a few lines at the start, a hole, and lines past 4 GiB.
    TestFiles files;
    // The offset doesn't fit in 32 bits: cut to that width it would come out as 1000, inside the
    // hole, and the text read there would be wrong.
    const qint64 tailAt = (qint64(4) << 30) + 1000;
    const QString path = sparseFile(files, "big.log", "first\n", tailAt, "\ntail one\ntail two\n");
    LineIndex index;
    index.setupLineIndex(path);
    ASSERT_EQ(index.getMaxFileLine(), 4);
    EXPECT_EQ(index.getIndex(2).bytePosition, tailAt);
    qint64 first = 2;
    qint64 end = 4;
    const auto read = index.readLines(first, end);
    EXPECT_EQ(texts(read.lines), (QStringList{"tail one", "tail two"}));
    // "tail one" and its LF take 9 bytes.
    EXPECT_EQ(read.lines[1]->filePosition, tailAt + 9);
}

TEST(LineIndex, CompressedOffsetsAgreeWithAPlainListWhateverTheLineLengths)
{
    // Runs of short, medium (over 255 bytes) and long (over 65535 bytes) lines, so blocks of every
    // width and block edges in the middle of each run are crossed.
    QByteArray bytes;
    QList<qint64> starts;
    // A fixed seed gives the same file on every run, so a failing line number can be found again.
    // The low bits of such a generator repeat quickly, which is why the lambda drops eight of
    // them.
    quint32 seed = 7;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    // Each width is an exclusive limit: 40 gives lines of 0 to 39 characters, and both 0 and 1
    // give empty lines.
    const int widths[] = {0, 40, 300, 70000, 1, 200};
    for (int run = 0; run < 40; ++run) {
        const int width = widths[run % 6];
        const int count = int(next() % 150) + 1;
        for (int i = 0; i < count; ++i) {
            starts.append(bytes.size());
            // A width of 0 is handled apart, since a remainder by zero is undefined.
            bytes += QByteArray(width ? int(next() % width) : 0, 'a') + '\n';
        }
    }
    TestFiles files;
    const QString path = files.write("mixed.log", bytes);
    for (int threads : {1, 4}) {
        LineIndex index;
        LineIndex::BuildControl control;
        control.threads = threads;
        index.setupLineIndex(path, control);
        ASSERT_EQ(index.getMaxFileLine(), starts.size());
        for (qsizetype i = 0; i < starts.size(); ++i) {
            ASSERT_EQ(index.lineStart(i), starts[i]) << i;
            // A line stops where the next one starts, so its line end belongs to it; the last line
            // stops at the end of the file.
            ASSERT_EQ(index.lineStop(i), i + 1 < starts.size() ? starts[i + 1] : bytes.size()) << i;
            ASSERT_EQ(index.lineAtOffset(starts[i]), i);
            // This byte is the line's LF. Together with the first byte it tests both edges of the
            // line, where a search that is off by one would give a neighbour.
            const qint64 lastByte = (i + 1 < starts.size() ? starts[i + 1] : bytes.size()) - 1;
            ASSERT_EQ(index.lineAtOffset(lastByte), i);
        }
        qint64 visited = 0;
        index.forEachLine(0, index.getMaxFileLine(), [&](qint64 line, qint64 start, qint64) {
            EXPECT_EQ(start, starts[line]);
            ++visited;
        });
        EXPECT_EQ(visited, starts.size());
        // The file's size is already outside: valid offsets run from 0 to size - 1.
        EXPECT_EQ(index.lineAtOffset(bytes.size()), -1);
        EXPECT_EQ(index.lineAtOffset(-1), -1);
        // A cursor over ascending offsets, across the threads' parts of the index, finds the same
        // lines, and starts again for an offset before the last.
        LineIndex::Cursor cursor(index);
        const auto check = [&](qint64 offset) {
            // No line starts at -7, so a cursor that finds a line but doesn't set its start is
            // caught.
            qint64 start = -7;
            const qint64 line = cursor.lineAtOffset(offset, start);
            ASSERT_EQ(line, index.lineAtOffset(offset)) << offset;
            if (line >= 0) {
                ASSERT_EQ(start, starts[line]) << offset;
            }
        };
        // The steps repeat as 1, 2, 4, giving -1, 0, 2, 6, 7, 9, 13, 14 and so on. Starting at -1
        // also puts an offset before the file to the cursor.
        for (qint64 offset = -1; offset <= bytes.size(); offset += 1 + (offset + 1) % 7)
            check(offset);
        // After the whole file has been passed these go back to the middle, back again to the
        // second line, and then forward in one leap to the last byte.
        check(starts[starts.size() / 2]);
        check(starts[1]);
        check(bytes.size() - 1);
    }
}

TEST(LineIndex, ShortLinesCostLittleMoreThanAByteEach)
{
    TestFiles files;
    QByteArray bytes;
    for (int i = 0; i < 200000; ++i)
        bytes += "x\n";
    LineIndex index;
    index.setupLineIndex(files.write("short.log", bytes));
    ASSERT_EQ(index.getMaxFileLine(), 200000);
    // The limit allows 500000 bytes for the 200000 lines, where a plain 64-bit offset for each
    // would take 1600000.
    EXPECT_LE(double(index.indexBytes()) / 200000.0, 2.5);
}

TEST(LineIndex, OneLineEndRuleForTextsAndLengths)
{
    // A CR before the LF, or one that ends the file, is not part of the text; invalid bytes become
    // one replacement character each as the text shows them, and the length counts what the text holds.
    struct Case
    {
        QByteArray bytes;
        QStringList texts;
    };
    // Just one CR is taken off, so "x\r\r\n" keeps the other, and a file holding a single CR is
    // one line with an empty text. The last case has a character outside the basic plane, which
    // QString holds as two UTF-16 units, so it adds 2 to the length.
    const Case cases[] = {
        {"ERROR\r", {"ERROR"}},
        {"a\r\nERROR\r", {"a", "ERROR"}},
        {"x\r\r\n", {"x\r"}},
        {"\r", {""}},
        {"bad\xff\xfe\xc3\n\xe2\x82", {QString::fromUtf8("bad\xff\xfe\xc3"), QString::fromUtf8("\xe2\x82")}},
        {"\xf0\x9f\x98\x80\xf0\x9f\n", {QString::fromUtf8("\xf0\x9f\x98\x80\xf0\x9f")}},
    };
    for (const Case& c : cases) {
        TestFiles files;
        LineIndex index;
        index.setupLineIndex(files.write("f.log", c.bytes));
        qint64 first = 0;
        qint64 end = index.getMaxFileLine();
        const auto read = index.readLines(first, end);
        EXPECT_EQ(texts(read.lines), c.texts) << c.bytes.toHex().constData();
        qint64 longest = 0;
        for (qint64 i = 0; i < index.getMaxFileLine(); ++i) {
            EXPECT_EQ(index.getIndex(i).charLength, read.lines[i]->lineText.size())
                << c.bytes.toHex().constData();
            longest = std::max<qint64>(longest, read.lines[i]->lineText.size());
        }
        EXPECT_EQ(index.getMaxLineLength(), longest) << c.bytes.toHex().constData();
    }
}

TEST(LineIndex, AHugeLineOfManyByteCharactersIsCountedLikeItsText)
{
    // Pieces of the count are cut after ASCII bytes; invalid bytes near the cuts count as the text does.
    QByteArray bytes;
    // Every seventh piece is a three-byte character without its last byte, and among the rest
    // every fifth index gives an ASCII "a". With so few ASCII bytes, broken and whole characters
    // lie close to any place where the count can be cut.
    for (int i = 0; i < 1500000; ++i)
        bytes += i % 7 == 0 ? QByteArray("\xe2\x82") : i % 5 == 0 ? QByteArray("a") : QByteArray("\xc3\xa9");
    bytes += '\n';
    TestFiles files;
    LineIndex index;
    index.setupLineIndex(files.write("wide.log", bytes));
    const QString text = QString::fromUtf8(bytes.left(bytes.size() - 1));
    EXPECT_EQ(index.getIndex(0).charLength, text.size());
    EXPECT_EQ(index.getMaxLineLength(), text.size());
    // The LF is left out by hand, because the text it is compared with was decoded without it.
    EXPECT_EQ(LineIndex::decodedLength(bytes.constData(), bytes.size() - 1), text.size());
}

TEST(LineIndex, ALineLongerThanAReadBlockIsCountedLikeItsTextWhereverTheBlocksEnd)
{
    // A line is counted in blocks of a megabyte: a CR at a block's end still goes with the LF
    // after it, and a character cut by a block's end still counts once.
    constexpr qsizetype kBlock = 1 << 20;
    // A block of 1048576 bytes is one more than a multiple of three, so the first block ends after
    // one byte of a character and the second after two bytes of another.
    QByteArray wide;
    while (wide.size() < 3 * kBlock)
        wide += "\xe4\xb8\xad";
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    // In the first case the CR is the last byte of a block and the LF the first byte of the next.
    // In the second both CRs end the block, and the first of them must stay in the text, giving a
    // length of kBlock - 1.
    const Case cases[] = {
        {"CR LF across a block end", QByteArray(kBlock - 1, 'a') + "\r\n" + "next\n"},
        {"a CR of the text, then CR LF, across a block end", QByteArray(kBlock - 2, 'a') + "\r\r\n"},
        {"three-byte characters only", wide + '\n'},
        {"after a line longer than a scan block", QByteArray(5 * kBlock - 7, 'x') + '\n' + wide + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFiles files;
        LineIndex index;
        LineIndex::BuildControl control;
        control.threads = 1;
        index.setupLineIndex(files.write("long.log", c.bytes), control);
        qint64 first = 0;
        qint64 end = index.getMaxFileLine();
        const auto read = index.readLines(first, end);
        ASSERT_EQ(read.lines.size(), index.getMaxFileLine());
        qint64 longest = 0;
        for (qint64 i = 0; i < index.getMaxFileLine(); ++i) {
            EXPECT_EQ(index.getIndex(i).charLength, read.lines[i]->lineText.size()) << "line " << i;
            longest = std::max<qint64>(longest, read.lines[i]->lineText.size());
        }
        EXPECT_EQ(index.getMaxLineLength(), longest);
    }
}

TEST(LineIndex, ANamedPipeIsRefusedAtOnce)
{
    TestFiles files;
    const QString path = files.path("pipe.log");
    // Opening a pipe for reading normally waits for a writer, and none comes here, so an index
    // that merely opened the path would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    LineIndex index;
    try {
        index.setupLineIndex(path);
        FAIL() << "a named pipe was indexed";
    } catch (const IOException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("not a regular file"))) << qPrintable(e.message());
    }
}

// A part of 64·k + 1 lines fills its last block to the brim before the file's end is added; a log
// of 65 lines then overran the index's room as it opened.
TEST(LineIndex, LogsOfEveryLineCountAroundABlockOpenWhole)
{
    TestFiles files;
    for (const int count : {63, 64, 65, 66, 128, 129, 193}) {
        // Without a final LF the last line ends with the file, and it must still be counted and
        // read whole.
        for (const bool lastLineEnds : {true, false}) {
            SCOPED_TRACE(
                QStringLiteral("%1 lines, last line ends: %2").arg(count).arg(lastLineEnds).toStdString());
            QByteArray bytes;
            QStringList expected;
            for (int i = 0; i < count; ++i) {
                expected.append(QStringLiteral("line %1").arg(i));
                bytes += expected.last().toUtf8();
                if (i + 1 < count || lastLineEnds)
                    bytes += '\n';
            }
            LineIndex index;
            index.setupLineIndex(files.write("count.log", bytes));
            ASSERT_EQ(index.getMaxFileLine(), count);
            qint64 first = 0;
            qint64 end = count;
            EXPECT_EQ(texts(index.readLines(first, end).lines), expected);
        }
    }
}

// A line of hundreds of megabytes (here a hole of zeros) is read as its head only, so showing it
// costs a bounded amount of memory; the lines around it keep their texts and file positions.
TEST(LineIndex, AnOverlongLineIsReadAsItsHeadAndTheOthersWhole)
{
    TestFiles files;
    // The hole's line runs from byte 6 to the LF at lastAt - 1, which makes it 40 MiB less 7 bytes
    // longer than the limit.
    const qint64 lastAt = LineIndex::kMaxLineBytes + (qint64(40) << 20);
    const QString path = sparseFile(files, "hole.log", "first\n", lastAt, "\nlast\nend\n");
    LineIndex index;
    index.setupLineIndex(path);
    ASSERT_EQ(index.getMaxFileLine(), 4);

    const auto check = [lastAt](const LineList& lines) {
        ASSERT_EQ(lines.size(), 4);
        EXPECT_EQ(lines[0]->lineText, QStringLiteral("first"));
        // Each zero byte decodes to one character, so the size of the text equals the limit in
        // bytes.
        EXPECT_EQ(lines[1]->lineText.size(), LineIndex::kMaxLineBytes);
        EXPECT_EQ(lines[1]->filePosition, 6);
        EXPECT_EQ(lines[2]->lineText, QStringLiteral("last"));
        EXPECT_EQ(lines[2]->filePosition, lastAt);
        EXPECT_EQ(lines[3]->lineText, QStringLiteral("end"));
        EXPECT_EQ(lines[3]->filePosition, lastAt + 5);
    };
    {
        qint64 first = 0;
        qint64 end = 4;
        const auto read = index.readLines(first, end);
        EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
        check(read.lines);
    }
    PageBuffer page;
    qint64 first = 0;
    qint64 end = 4;
    EXPECT_TRUE(index.populateBufferForLines(first, end, page).isEmpty());
    // getLines includes its last line, so 0 to 3 gives the same four lines as the range 0 to 4
    // above, whose end is exclusive.
    check(page.getLines(0, 3));
}

// A log written over in place since it was indexed (a shell's ">", a rotation's copy-and-truncate)
// holds other lines at the old offsets: a read gives none of the pieces, and says why.
TEST(LineIndex, AFileWrittenOverSinceItWasIndexedGivesNoPiecesOfItsNewLines)
{
    // The index holds starts 0, 6, 11 and 17. In the first case byte 5, where "alpha" had its LF,
    // is now the "E" of "ERROR", so the old bounds no longer fit. In the last case each LF is
    // where it was: a read checks the bounds, not the letters, and returns the new text without an
    // error.
    struct Case
    {
        const char* what;
        QByteArray now;
        bool readable;
    } cases[] = {
        {"written over with other lines", "2026 ERROR a\nb\n2026 ERROR cc\ndd\n", false},
        {"grown at its end", "alpha\nbeta\ngamma\ndelta\nmore\n", true},
        {"written over with lines of the same lengths", "ALPHA\nBETA\nGAMMA\nDELTA\n", true},
    };
    for (const Case& c : cases) {
        TestFiles files;
        const QString path = files.write("rotated.log", "alpha\nbeta\ngamma\ndelta\n");
        LineIndex index;
        index.setupLineIndex(path);
        ASSERT_EQ(index.getMaxFileLine(), 4);
        files.write("rotated.log", c.now);

        qint64 first = 0;
        qint64 end = 4;
        const auto read = index.readLines(first, end);
        PageBuffer page;
        // The bounds are set again because the read before may have changed them.
        first = 0;
        end = 4;
        const QString pageError = index.populateBufferForLines(first, end, page);
        if (c.readable) {
            EXPECT_TRUE(read.error.isEmpty()) << c.what;
            EXPECT_EQ(read.lines.size(), 4) << c.what;
            EXPECT_TRUE(pageError.isEmpty()) << c.what;
            EXPECT_EQ(page.lineCount(), 4) << c.what;
        } else {
            EXPECT_EQ(read.error, LineIndex::kWrittenOverReadMessage) << c.what;
            EXPECT_TRUE(read.lines.isEmpty()) << c.what;
            EXPECT_EQ(pageError, LineIndex::kWrittenOverReadMessage) << c.what;
            EXPECT_EQ(page.lineCount(), 0) << c.what;
        }
    }
}

// The index knows the file's bytes as it read them a block at a time, whichever of its threads read
// a block: a stretch of whole blocks read back holds them, and a byte changed in a block, a stretch
// that does not start a block or reaches past the file, does not; the last block ends with the file.
TEST(LineIndex, BytesReadBackAreKnownAsTheBytesIndexedABlockAtATime)
{
    constexpr qint64 kBlock = LineIndex::kCheckBlock;
    TestFiles files;
    QByteArray bytes;
    for (int i = 0; bytes.size() < 11 * kBlock + 123; ++i)
        bytes += "2026-01-01 INFO n=" + QByteArray::number(i) + (i % 3 ? "\n" : "\r\n");
    const QString path = files.write("blocks.log", bytes);
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        LineIndex index;
        LineIndex::BuildControl control;
        control.threads = threads;
        index.setupLineIndex(path, control);
        const qint64 size = bytes.size();
        qint64 from = 0;
        qint64 to = 0;
        ASSERT_TRUE(index.checkedStretch(size - 1, size, from, to));
        EXPECT_EQ(from, size / kBlock * kBlock);
        EXPECT_EQ(to, size);
        // The stretch asked for is widened to whole blocks: it starts inside block 1, and its last
        // byte, 3 * kBlock, is the first of block 3, so the result ends at 4 * kBlock.
        ASSERT_TRUE(index.checkedStretch(kBlock + 5, 3 * kBlock + 1, from, to));
        EXPECT_EQ(from, kBlock);
        EXPECT_EQ(to, 4 * kBlock);
        EXPECT_FALSE(index.checkedStretch(size, size + 1, from, to));
        EXPECT_TRUE(index.holdsIndexedBytes(0, size, bytes.constData()));
        for (qint64 k = 0; k * kBlock < size; ++k) {
            // The changed byte moves to another place from block to block, and the remainder by
            // the block's real length keeps it inside the short last one.
            const qint64 at = k * kBlock + (k * 977) % std::min(kBlock, size - k * kBlock);
            QByteArray changed = bytes;
            // Flipping one bit always gives a different byte, whatever was there.
            changed[at] = char(changed[at] ^ 0x20);
            ASSERT_TRUE(index.checkedStretch(at, at + 1, from, to));
            EXPECT_TRUE(index.holdsIndexedBytes(from, to, bytes.constData() + from)) << k;
            EXPECT_FALSE(index.holdsIndexedBytes(from, to, changed.constData() + from)) << k;
            EXPECT_FALSE(index.holdsIndexedBytes(0, size, changed.constData())) << k;
        }
        EXPECT_FALSE(index.holdsIndexedBytes(1, kBlock, bytes.constData() + 1));
        EXPECT_FALSE(index.holdsIndexedBytes(0, size + 1, bytes.constData()));
        // Appended bytes change none of the blocks indexed.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("2026-01-02 INFO more\n");
        file.close();
        QByteArray now;
        ASSERT_TRUE(index.readBytes(0, size, now));
        EXPECT_TRUE(index.holdsIndexedBytes(0, size, now.constData()));
        // The file is cut back to its indexed size because the next thread count indexes the same
        // path and compares it with the same bytes.
        ASSERT_TRUE(QFile::resize(path, size));
    }
}

// A file written over in place with lines of the same lengths keeps every bound the index knows,
// which is all a search checks: the index tells it from one left as it was or appended to by the
// checksums of its blocks, over pieces of the file, and says what it found until it indexes anew.
// Each index that finds its file changed counts once.
TEST(LineIndex, TellsAFileWrittenOverWithLinesOfTheSameLengthsFromOneAppendedTo)
{
    QByteArray original;
    for (int i = 0; original.size() < (5 << 20) + 777; ++i)
        original +=
            "2026-01-01 INFO n=" + QByteArray::number(i) + (i % 2 ? " user=alice\n" : " user=bobby\n");
    QByteArray swapped = original;
    // The order matters: the old "alice" is moved out of the way before "bobby" becomes "alice".
    // All three words have five letters, so no line start moves.
    swapped.replace("alice", "xxxxx").replace("bobby", "alice");
    QByteArray lastByte = original;
    // The last byte is the final LF; the one before it is text, so changing it leaves the line
    // bounds alone.
    lastByte[lastByte.size() - 2] = 'X';
    // The cut falls inside a block, so the block that is now incomplete must not be taken for one
    // written over.
    const qint64 cut = original.size() - 3 * LineIndex::kCheckBlock - 100;
    QByteArray cutAndWritten = original.left(cut);
    // This turns "2026" into "2126" in the first block. The file is both shorter and changed, and
    // the change in the bytes that remain is what must be reported.
    cutAndWritten[1] = '1';
    using Change = LineIndex::Change;
    struct Case
    {
        const char* how;
        // A null array means the file isn't touched at all, which differs from writing the same
        // bytes again.
        QByteArray now;
        Change change;
    };
    const Case cases[] = {
        {"left as it was", {}, Change::None},
        {"written anew with the same bytes", original, Change::None},
        {"appended to", original + "2026-01-02 INFO n=0 user=alice\n", Change::None},
        {"written over with lines of the same lengths", swapped, Change::WrittenOver},
        {"edited in its last byte but one", lastByte, Change::WrittenOver},
        {"cut short, the rest as it was", original.left(cut), Change::Shorter},
        {"cut short and written over", cutAndWritten, Change::WrittenOver},
    };
    for (const Case& c : cases) {
        TestFiles files;
        const QString path = files.write("log.txt", original);
        LineIndex index;
        index.setupLineIndex(path);
        // The counter is shared by all indexes in the process, so only the difference from here on
        // says anything about this one.
        const quint64 before = LineIndex::changesFound();
        ASSERT_EQ(index.changeSinceIndexed(), Change::None) << c.how;
        if (!c.now.isNull())
            files.write("log.txt", c.now);
        EXPECT_EQ(index.changeSinceIndexed(), c.change) << c.how;
        EXPECT_EQ(index.foundChange(), c.change) << c.how;
        EXPECT_EQ(LineIndex::changesFound() - before, c.change == Change::None ? 0u : 1u) << c.how;
        // What was found holds; nothing was found twice.
        files.write("log.txt", original);
        // The first bytes are back in the file, yet the answer stays: lines may have been read
        // while it was different. Asking again must not raise the counter a second time either.
        EXPECT_EQ(index.changeSinceIndexed(), c.change) << c.how;
        EXPECT_EQ(LineIndex::changesFound() - before, c.change == Change::None ? 0u : 1u) << c.how;
        index.setupLineIndex(path);
        EXPECT_EQ(index.foundChange(), Change::None) << c.how;
    }
}
