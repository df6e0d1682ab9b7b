#include "platform/WholeFile.h"

#include "platform/Exceptions.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <unistd.h>

WholeFile::WholeFile(const QString& path) : mPath(path), mFile(path) {}

WholeFile::~WholeFile()
{
    if (mFile.isOpen())
        mFile.cancelWriting();
}

void WholeFile::open()
{
    // Moving the written file into place would put a plain file where a pipe or a device was.
    const QFileInfo target(mPath);
    if (target.exists() && !target.isFile() && !target.isDir())
        fail(QStringLiteral("not a regular file"));
    if (!mFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(mFile.errorString());
}

void WholeFile::write(const QByteArray& bytes)
{
    // Qt returns a write the disk cut short as a short count with no error set; writing on makes
    // the system say why.
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 count = mFile.write(bytes.constData() + written, bytes.size() - written);
        if (count <= 0)
            fail(mFile.errorString());
        written += count;
    }
}

void WholeFile::commit()
{
    // Qt syncs too but ignores a failure; a file system that reports a full disk only here would
    // otherwise lose the old file to a short one.
    const int descriptor = mFile.handle();
    if (descriptor >= 0 && ::fsync(descriptor) != 0 && errno != EINVAL)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!mFile.commit())
        fail(mFile.errorString());
}

void WholeFile::fail(const QString& reason)
{
    if (mFile.isOpen())
        mFile.cancelWriting();
    throw IOException(reason);
}
