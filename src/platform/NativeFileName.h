#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// File names as the system has them are bytes, not always valid UTF-8. Their text keeps every byte:
// valid UTF-8 is decoded, and each byte outside it becomes a lone surrogate U+DC80..U+DCFF, which
// encode turns back into that byte. Every path handed to the system goes through encode.
namespace NativeFileName {

QString decode(const QByteArray& bytes);
QByteArray encode(const QString& name);
// The program's arguments, decoded the same way.
QStringList arguments(int argc, char** argv);
// The name made absolute against the current folder and cleaned of "." and ".." parts, every byte
// kept (QFileInfo passes such a name through the system's encoding, which loses bytes that are not
// UTF-8).
QString absolutePath(const QString& name);

} // namespace NativeFileName
