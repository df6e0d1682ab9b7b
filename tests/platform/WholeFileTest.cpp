#include "platform/WholeFile.h"

#include "platform/Exceptions.h"
#include "platform/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST(WholeFile, ReplacesTheFileWithEverythingWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.xml");
    writeFile(path, "a longer old text that the new one must not keep a tail of");

    WholeFile file(path);
    file.open();
    file.write("new ");
    file.device().write("text");
    file.commit();
    EXPECT_EQ(contentOf(path), QByteArray("new text"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.xml"});
}

// A write that meets a full disk (here a size limit) must fail, and the saved file stay as it was.
// Text smaller than Qt's write buffer failed only at the commit, which reported success and left
// the file empty.
TEST(WholeFile, AFullDiskFailsTheSaveAndKeepsTheOldFile)
{
    struct Case
    {
        const char* name;
        int writes;
        int bytesEach;
        bool throughDevice;
    };
    // A write the limit cuts short is written on, so the reason is the system's, not "Unknown error".
    const Case cases[] = {
        {"one write past the limit", 1, 4096, false},
        {"small writes that reach it", 20, 200, false},
        {"small writes that cross it", 20, 300, false},
        {"a writer on the device", 1, 4096, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath("a.xml");
        writeFile(path, "<saved/>");

        bool failed = false;
        QString reason;
        {
            const FileSizeLimit limit(1024);
            WholeFile file(path);
            try {
                file.open();
                const QByteArray chunk(c.bytesEach, 'x');
                for (int i = 0; i < c.writes; ++i) {
                    if (!c.throughDevice)
                        file.write(chunk);
                    else if (file.device().write(chunk) != chunk.size())
                        throw IOException(file.device().errorString());
                }
                file.commit();
            } catch (const IOException& e) {
                failed = true;
                reason = e.message();
            }
        }
        EXPECT_TRUE(failed);
        EXPECT_FALSE(reason.isEmpty());
        if (!c.throughDevice) {
            EXPECT_EQ(reason.toStdString(), std::strerror(EFBIG));
        }
        EXPECT_EQ(contentOf(path), QByteArray("<saved/>"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"a.xml"});
    }
}

TEST(WholeFile, AFolderThatDoesNotExistIsAFailureWithItsReason)
{
    QTemporaryDir dir;
    WholeFile file(dir.filePath("no/such/folder/a.xml"));
    try {
        file.open();
        FAIL() << "opened";
    } catch (const IOException& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
}

// Renaming the written file into place would put a plain file where a pipe or device was.
TEST(WholeFile, ASpecialFileIsRefusedAndStaysWhatItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("pipe.xml");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    WholeFile file(path);
    try {
        file.open();
        file.write("<saved/>");
        file.commit();
        FAIL() << "saved over a pipe";
    } catch (const IOException& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("not a regular file"))) << e.message().toStdString();
    }
    struct stat status
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System), QStringList{"pipe.xml"});
}
