#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Writes small fixture files into a folder that lives as long as the object.
class TestFiles
{
public:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = mDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Lines "line 0" .. "line n-1", each ended by LF.
    QString numbered(const QString& name, int count, const QByteArray& prefix = "line ")
    {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += prefix + QByteArray::number(i) + '\n';
        return write(name, bytes);
    }
    QString path(const QString& name) const { return mDir.filePath(name); }

private:
    QTemporaryDir mDir;
};
