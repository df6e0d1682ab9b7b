#include "platform/WholeFile.h"

#include "platform/Exceptions.h"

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
    if (!mFile.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(mFile.errorString());
}

void WholeFile::write(const QByteArray& bytes)
{
    if (mFile.write(bytes) != bytes.size())
        fail(mFile.errorString());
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
