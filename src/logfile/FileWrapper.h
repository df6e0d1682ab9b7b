#pragma once

#include <QFileInfo>

// Holds one chosen file on its way from a file dialog or the command line to a window.
class FileWrapper
{
public:
    FileWrapper() = default;
    explicit FileWrapper(const QString& path) : selectedFile(path) {}

    bool hasFile() const { return !selectedFile.filePath().isEmpty(); }

    QFileInfo selectedFile;
};
