/*
 * Runs the main window on real files in a temporary folder, through the opener, the paged buffer
 * and the search, and compares titles, hits, scroll ranges and messages. A test writes bytes,
 * starts an open, search or reload, and waits for the background work; where messages are counted,
 * queued events are often processed first. Line numbers in hit lists and scroll bars count from
 * zero, those in messages and frames from one. The message double collects across a whole test, so
 * tests that count the messages of a single step clear it first.
 */
#include "app/MainWindowPreferencesState.h"
#include "logfile/DynamicBuffer.h"
#include "logview/LogFileOpener.h"
#include "logview/LogSummaryCanvas.h"
#include "logview/LogViewCanvas.h"
#include "logview/ZoomCanvas.h"
#include "logview/mainWindow.h"
#include "platform/NativeFileName.h"
#include "platform/widgets/TestModalService.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The main window on files written to a temporary folder, read through the real buffer.
class RealFileTest : public ::testing::Test
{
protected:
    // The bytes are on disk when the path comes back, because the file is closed as it goes out of
    // scope. Writing to a name used before replaces its contents in place, which one of the reload
    // tests relies on.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    void open(const QString& path)
    {
        window.openFile(path);
        window.waitForBackgroundWork();
        window.LogViewCanvas1()->relayout();
    }

    void search(const QString& pattern)
    {
        window.logSearchField()->setText(pattern);
        window.searchApplyButton_Pressed();
        window.waitForBackgroundWork();
    }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // window, which may still have jobs running, goes before the message double and the folder it
    // reads from.
    QTemporaryDir folder;
    ScopedModalService modal;
    mainWindow window;
};

} // namespace

TEST_F(RealFileTest, SmallAndDegenerateFilesOpenAndDraw)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        qint64 lines;
        const char* message; // the one message the open shows, if any
    };
    const Case cases[] = {
        {"empty.log", QByteArray(), 0, "Issuing with scanning the file [0:0]the file is empty"},
        {"blank.log", QByteArray("\n\n\n"), 3, nullptr},
        {"one.log", QByteArray("only line"), 1, nullptr},
        {"tabs.log", QByteArray("a\tb\r\nc\n"), 2, nullptr},
    };
    // Overview and wrap are on from the start, so that each small file also passes through the
    // strip and the wrapping.
    window.lineOverviewCheckBox()->setChecked(true);
    window.wrapCheckBox()->setChecked(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modal->messages.clear();
        open(write(QString::fromLatin1(c.name), c.bytes));
        QCoreApplication::processEvents();
        if (c.message) {
            ASSERT_EQ(modal->messages.size(), 1);
            EXPECT_EQ(modal->messages.first().message, QString::fromLatin1(c.message));
        } else {
            EXPECT_TRUE(modal->messages.isEmpty());
        }
        EXPECT_EQ(window.windowTitle(),
                  QStringLiteral("Skelvane : %1 [Lines: %2]").arg(QString::fromLatin1(c.name)).arg(c.lines));
        EXPECT_EQ(window.fileSource->lineCount(), c.lines);
        window.LogSummaryCanvas1()->Refresh();
        window.LogSummaryCanvas1()->waitForPicture();
        // A range of ten lines is more than any of these files has; the zoom view must lay out
        // what there is, even nothing.
        window.zoomCanvas()->minZoomLine = 0;
        window.zoomCanvas()->maxZoomLine = 10;
        window.zoomCanvas()->relayout();
        EXPECT_EQ(window.LogViewCanvas1()->frame().bounds.size(), c.lines);
        window.LogViewCanvas1()->grab();
        window.LogSummaryCanvas1()->grab();
    }
    // The frame of the last case. The tab is drawn as four blanks, and the carriage return before
    // the line feed does not show.
    const LogViewFrame& tabs = window.LogViewCanvas1()->frame();
    ASSERT_FALSE(tabs.rows.isEmpty());
    EXPECT_EQ(tabs.rows.first().text, QStringLiteral("a    b"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(modal->messages.isEmpty());
}

TEST_F(RealFileTest, SearchAndReloadOfAGrownFile)
{
    const QString path = write(QStringLiteral("grow.log"), QByteArray("one\nERROR two\nthree\n"));
    open(path);
    search(QStringLiteral("ERROR"));
    EXPECT_EQ(window.searchResultList, std::vector<qint64>{1});

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QByteArray("a much longer fourth line than any before it\n"));
    file.close();
    window.reloadFile();
    window.waitForBackgroundWork();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Skelvane : grow.log [Lines: 4]"));
    // The hits stay until the next search.
    EXPECT_EQ(window.searchResultList, std::vector<qint64>{1});
    EXPECT_EQ(window.currentSearchIdx, 0);
    // 44 is the length in characters of the appended line, now the longest one.
    EXPECT_EQ(window.HScrollBar()->maximum(), 44);
    EXPECT_EQ(window.VScrollBar()->value(), 0);

    // Emptied: the reload says so once, as opening an empty file does.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.close();
    QCoreApplication::processEvents();
    modal->messages.clear();
    window.reloadFile();
    window.waitForBackgroundWork();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Skelvane : grow.log [Lines: 0]"));
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_EQ(modal->messages.first().message,
              QStringLiteral("Issuing with scanning the file [0:0]the file is empty"));
}

TEST_F(RealFileTest, AMissingFileIsReportedOnceAndChangesNothing)
{
    open(folder.filePath(QStringLiteral("nothing-here.log")));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Skelvane"));
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_FALSE(window.fileSource);
}

TEST_F(RealFileTest, BinaryTextAHugeLineAndAVanishedFileNeverBreakTheView)
{
    QByteArray binary;
    // 37 shares no factor with 256, so 256 steps go through all byte values, line feeds and zero
    // bytes included; 5000 bytes repeat that more than 19 times.
    for (int i = 0; i < 5000; ++i)
        binary.append(char((i * 37) % 256));
    open(write(QStringLiteral("binary.bin"), binary));
    EXPECT_GT(window.fileSource->lineCount(), 0);
    window.LogViewCanvas1()->grab();

    const QString huge = write(QStringLiteral("huge.log"), QByteArray(20 * 1024 * 1024, 'x') + "\nshort\n");
    open(huge);
    window.wrapCheckBox()->setChecked(true);
    window.LogViewCanvas1()->relayout();
    LogViewCanvas* view = window.LogViewCanvas1();
    // The count of rows the 20 MiB top line is known to have so far. One layout does not complete
    // it, as that would mean wrapping the whole line, and it grows as the steps go deeper; the
    // frame holds no more rows than a view needs.
    const qint64 counted = view->currentMidStep;
    EXPECT_GE(counted, 2);
    EXPECT_LE(view->frame().rows.size(), 100);
    // Each step moves one row within the top line, so 50 of them give an offset of 50 while the
    // scroll bar, which counts lines, stays at 0.
    for (int step = 0; step < 50; ++step) {
        window.stepDownButton_Pressed();
        view->relayout();
    }
    EXPECT_EQ(view->getMicroStart(), 50);
    EXPECT_EQ(window.VScrollBar()->value(), 0);
    EXPECT_GT(view->currentMidStep, counted);
    window.wrapCheckBox()->setChecked(false);
    window.LogViewCanvas1()->relayout();
    EXPECT_EQ(window.LogViewCanvas1()->frame().rows.size(), 2);

    const int before = int(modal->messages.size());
    QFile::remove(huge);
    window.reloadFile();
    window.waitForBackgroundWork();
    window.LogViewCanvas1()->relayout();
    EXPECT_EQ(modal->messages.size(), before + 1);
}

TEST_F(RealFileTest, OverlappingJobsAndAWindowClosedMidWork)
{
    // Searches, strip builds and reloads started over each other while the view keeps reading,
    // then the window is destroyed with work still running.
    QByteArray bytes;
    for (int i = 0; i < 300000; ++i)
        bytes.append(QByteArray::number(i) + (i % 7 == 0 ? " ERROR x\n" : " fine line\n"));
    open(write(QStringLiteral("jobs.log"), bytes));
    window.resize(900, 600);
    window.show();
    window.lineOverviewCheckBox()->setChecked(true);
    window.logSearchField()->setText(QStringLiteral("ERROR"));
    for (int round = 0; round < 3; ++round) {
        window.searchApplyButton_Pressed();
        window.LogSummaryCanvas1()->Refresh();
        window.VScrollBar()->setValue(100000 * round);
        window.LogViewCanvas1()->relayout();
        window.reloadFile();
        window.searchApplyButton_Pressed();
        window.LogViewCanvas1()->grab();
    }
    window.waitForBackgroundWork();
    // Searches in the rounds may have been overtaken by a reload, so the hits are checked on a
    // last search started when the window is idle.
    window.searchApplyButton_Pressed();
    window.waitForBackgroundWork();
    EXPECT_EQ(window.fileSource->lineCount(), 300000);
    EXPECT_EQ(window.searchResultList.size(), size_t(300000 / 7 + 1));
    window.reloadFile();
    window.searchApplyButton_Pressed();
    EXPECT_TRUE(modal->messages.isEmpty());
}

TEST_F(RealFileTest, PagesHoldThePreferredNumberOfLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f.log"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int line = 0; line < 12000; ++line)
        file.write(QByteArray::number(line) + '\n');
    file.close();
    auto* preferences = MainWindowPreferencesState::getInstance();
    preferences->setBufferSize(4000);
    {
        BackgroundJob::State state;
        const OpenedLogFile opened = LogFileOpener::open(path, state);
        ASSERT_TRUE(opened.buffer);
        EXPECT_EQ(opened.buffer->currentPage()->getEndLine(), 4000);
        preferences->setBufferSize(6000);
        EXPECT_EQ(opened.buffer->bufferSizeInLines(), 6000);
        EXPECT_EQ(opened.buffer->getLines(7000, 7000).size(), 1);
        EXPECT_EQ(opened.buffer->currentPage()->getEndLine(), 13000);
    }
    // The preferences are one object for the whole process, so the default goes back for the tests
    // that follow.
    preferences->setBufferSize(MainWindowPreferencesState::kDefaultBufferSize);
}

TEST_F(RealFileTest, ALineAMatchFailsOnIsToldAndTheOtherLinesAreSearched)
{
    const QByteArray runaway = QByteArray(40, 'a') + "b\n";
    open(write(QStringLiteral("limit.log"), "ERROR one\n" + runaway + "ERROR three\n" + runaway + "aaa\n"));
    search(QStringLiteral("ERROR"));
    ASSERT_EQ(window.searchResultList, (std::vector<qint64>{0, 2}));
    // PCRE2 gives up on (a+)+$ over lines 2 and 4 at its match limit; line 5 matches at once.
    search(QStringLiteral("(a+)+$|ERROR"));
    EXPECT_EQ(window.searchResultList, (std::vector<qint64>{0, 2, 4}));
    EXPECT_EQ(window.currentSearchIdx, 0);
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_EQ(modal->messages.first().message,
              QStringLiteral("2 lines could not be searched: match limit exceeded (first at line 2)"));
    // Told again for the next search that meets such lines.
    search(QStringLiteral("(a+)+$"));
    EXPECT_EQ(window.searchResultList, (std::vector<qint64>{4}));
    ASSERT_EQ(modal->messages.size(), 2);
    EXPECT_EQ(modal->messages.last().message, modal->messages.first().message);
}

TEST_F(RealFileTest, ANamedPipeIsRefusedWithAClearMessage)
{
    const QString path = folder.filePath(QStringLiteral("pipe.log"));
    // An ordinary open of a pipe for reading waits for a writer, and none comes here, so the
    // refusal has to precede it or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    open(path);
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_TRUE(modal->messages.first().message.contains(QStringLiteral("is not a regular file")))
        << qPrintable(modal->messages.first().message);
    EXPECT_FALSE(window.fileSource);
}

// The message names the system's own reason: a loop of links or a file used as a folder is no
// missing file.
TEST_F(RealFileTest, APathThatCannotBeOpenedSaysWhy)
{
    const QString loop = folder.filePath(QStringLiteral("loop.log"));
    // A link that points to itself, which the system gives up on with its error for too many
    // links.
    ASSERT_EQ(::symlink(QFile::encodeName(loop).constData(), QFile::encodeName(loop).constData()), 0);
    const QString plain = write(QStringLiteral("plain.log"), "one\n");
    struct Case
    {
        QString path;
        const char* says;
    } cases[] = {
        {folder.filePath(QStringLiteral("missing.log")), "does not exist"},
        {loop, "Too many levels of symbolic links"},
        {plain + QStringLiteral("/inner.log"), "Not a directory"},
        {folder.path(), "is a folder"},
    };
    for (const Case& c : cases) {
        modal->messages.clear();
        open(c.path);
        ASSERT_EQ(modal->messages.size(), 1) << qPrintable(c.path);
        EXPECT_TRUE(modal->messages.first().message.contains(QLatin1String(c.says)))
            << qPrintable(modal->messages.first().message);
        EXPECT_FALSE(window.fileSource);
    }
}

TEST_F(RealFileTest, AFileWhoseNameIsNotUtf8OpensByItsOwnBytes)
{
    // The bytes ff and fe occur in no UTF-8 text, so the name is no valid text to decode. It is
    // created with system calls, and the window gets it in the form NativeFileName makes, from
    // which the same bytes must come back.
    const QByteArray name = QFile::encodeName(folder.path()) + "/bad-\xff\xfe-name.log";
    {
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "first\nsecond\n", 13), 13);
        ::close(fd);
    }
    open(NativeFileName::decode(name));
    EXPECT_TRUE(modal->messages.isEmpty()) << qPrintable(modal->messages.value(0).message);
    ASSERT_TRUE(window.fileSource);
    EXPECT_EQ(window.fileSource->lineCount(), 2);
}

TEST_F(RealFileTest, ARelativeNameThatIsNotUtf8OpensByItsOwnBytes)
{
    // The command line names files relative to the folder the program starts in; a name that is
    // not clean must keep its bytes as it is made absolute too.
    const QByteArray folderBytes = QFile::encodeName(folder.path());
    // The folder has to exist for the spellings with sub/.. to lead anywhere by the system's own
    // rules.
    ASSERT_EQ(::mkdir((folderBytes + "/sub").constData(), 0700), 0);
    const QByteArray fileName = "caf\xe9 log-\xff.txt";
    {
        const int fd = ::open((folderBytes + "/" + fileName).constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "first\nsecond\n", 13), 13);
        ::close(fd);
    }
    // getcwd() allocates the buffer when given null, hence the free at the end. The working folder
    // belongs to the process and is set back for later tests.
    char* previous = ::getcwd(nullptr, 0);
    ASSERT_TRUE(previous);
    ASSERT_EQ(::chdir(folderBytes.constData()), 0);
    // Four spellings of one file: bare, with a dot, through a subfolder and back, and absolute.
    // filePath has to hold the same absolute name for each, with the dot parts resolved and the
    // odd bytes kept.
    for (const QByteArray& relative :
         {fileName, "./" + fileName, "sub/../" + fileName, folderBytes + "/sub/../" + fileName}) {
        SCOPED_TRACE(relative.toHex().toStdString());
        modal->messages.clear();
        window.cleanUp();
        open(NativeFileName::decode(relative));
        QCoreApplication::processEvents();
        EXPECT_TRUE(modal->messages.isEmpty()) << qPrintable(modal->messages.value(0).message);
        ASSERT_TRUE(window.fileSource);
        EXPECT_EQ(window.fileSource->lineCount(), 2);
        EXPECT_EQ(NativeFileName::encode(window.filePath), folderBytes + "/" + fileName);
    }
    ASSERT_EQ(::chdir(previous), 0);
    std::free(previous);
}

TEST_F(RealFileTest, ACancelledReloadLeavesTheHitsOnLinesThatMatch)
{
    // The lines shown, the title and the hit marks must come from one text, whatever a cancel meets.
    const QString path = write(QStringLiteral("rewritten.log"), QByteArray("one\nERROR two\nthree\n"));
    open(path);
    search(QStringLiteral("ERROR"));
    ASSERT_EQ(window.searchResultList, std::vector<qint64>{1});

    write(QStringLiteral("rewritten.log"), QByteArray("ERROR first\nsecond\nthird\nfourth\n"));
    window.reloadFile();
    window.cancelBackgroundWork();
    window.waitForBackgroundWork();
    QCoreApplication::processEvents();
    const qint64 lines = window.fileSource->lineCount();
    EXPECT_EQ(window.windowTitle().toStdString(),
              QStringLiteral("Skelvane : rewritten.log [Lines: %1]").arg(lines).toStdString());
    for (const qint64 hit : window.searchResultList) {
        const QList<LogLine> shown = window.fileSource->lines(hit, hit);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().lineText.contains(QStringLiteral("ERROR")))
            << qPrintable(shown.first().lineText);
    }
}

TEST_F(RealFileTest, ASearchStartedDuringAReloadMarksOnlyLinesThatMatch)
{
    const QString path = write(QStringLiteral("rewritten.log"), QByteArray("one\nERROR two\nthree\n"));
    open(path);
    // Rotated: the open file keeps its old text, the name now holds the new one.
    const QString rotated =
        write(QStringLiteral("new.log"), QByteArray("ERROR first\nsecond\nthird\nfourth\n"));
    ASSERT_EQ(::rename(QFile::encodeName(rotated).constData(), QFile::encodeName(path).constData()), 0);
    window.reloadFile();
    search(QStringLiteral("ERROR"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window.windowTitle().toStdString(), "Skelvane : rewritten.log [Lines: 4]");
    for (const qint64 hit : window.searchResultList) {
        const QList<LogLine> shown = window.fileSource->lines(hit, hit);
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().lineText.contains(QStringLiteral("ERROR")))
            << qPrintable(shown.first().lineText);
    }
}

TEST_F(RealFileTest, WithWrapAReloadedFileOfTheSameLineCountScrollsToItsNewLastLines)
{
    // Rewritten in place with as many lines, a long one now near the end: the lines after it must
    // still come within reach once the file is reloaded.
    const QString path = write(QStringLiteral("rewritten.log"), QByteArray("one\ntwo\nthree\nfour\nfive\n"));
    open(path);
    window.wrapCheckBox()->setChecked(true);
    LogViewCanvas* view = window.LogViewCanvas1();
    view->relayout();
    // Five short lines fit the view, so there is nothing to scroll and the range is 0.
    ASSERT_EQ(window.VScrollBar()->maximum(), 0);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("one\n" + QByteArray(20000, 'y') + "\nthree\nfour\nfive\n");
    file.close();
    window.reloadFile();
    window.waitForBackgroundWork();
    view->relayout();
    ASSERT_EQ(window.fileSource->lineCount(), 5);
    EXPECT_EQ(window.VScrollBar()->maximum(), 2);
    window.gotoLine(2);
    view->relayout();
    ASSERT_FALSE(view->frame().rows.isEmpty());
    EXPECT_EQ(view->frame().rows.first().text, QStringLiteral("three"));

    // And back: the long line gone, the whole file fits again and the view may not run past it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("one\ntwo\nthree\nfour\nfive\n");
    file.close();
    window.reloadFile();
    window.waitForBackgroundWork();
    view->relayout();
    EXPECT_EQ(window.VScrollBar()->maximum(), 0);
}
