#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// A file that is written whole or left as it was: the bytes go to a temporary file beside it, which
// replaces the file only once every byte is written and on disk. Writes go straight to the system,
// so the one that meets a full disk or a size limit fails; through Qt's write buffer the failure
// would only come at the commit, which Qt then reports as success with the file left empty.
// Failures throw IOException with the system's reason; the temporary file is then removed. A path
// that names a pipe or a device is refused rather than replaced by a plain file.
class WholeFile
{
public:
    explicit WholeFile(const QString& path);
    ~WholeFile();
    WholeFile(const WholeFile&) = delete;
    WholeFile& operator=(const WholeFile&) = delete;

    void open();
    void write(const QByteArray& bytes);
    // Syncs and moves the written file into place; nothing may be written after it.
    void commit();
    // For writers that take a device; their writes must be checked, or go through write().
    QIODevice& device() { return mFile; }
    const QString& path() const { return mPath; }

private:
    [[noreturn]] void fail(const QString& reason);

    QString mPath;
    QSaveFile mFile;
};
