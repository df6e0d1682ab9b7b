/*
 * Turns file names between the system's bytes and text without losing bytes that are not UTF-8.
 * decode passes the bytes through validSequence and writes each byte it rejects as a lone low
 * surrogate; encode knows those by their range. arguments and absolutePath build on decode, so
 * their results can hold such surrogates too.
 */
#include "platform/NativeFileName.h"

#include <QDir>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence at data[i], or 0 when none starts there.
int validSequence(const QByteArray& data, qsizetype i, char32_t& code)
{
    // Past the end this gives 0, which is no continuation byte, so a sequence cut short is
    // rejected.
    const auto byte = [&](qsizetype k) { return k < data.size() ? quint8(data[k]) : 0; };
    const quint8 lead = byte(i);
    int length = 0;
    char32_t min = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        const quint8 next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are refused: ED B2 80 would give U+DC80, the very text that
    // decode writes for a lone byte 80.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString NativeFileName::decode(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        char32_t code = 0;
        const int length = validSequence(bytes, i, code);
        if (length == 0) {
            // Only bytes from 80 up are rejected, so this stays within U+DC80..U+DCFF. One byte is
            // passed, as a valid sequence may start at the next.
            name.append(QChar(char16_t(kEscapeBase + quint8(bytes[i]))));
            ++i;
            continue;
        }
        name.append(QString::fromUcs4(&code, 1));
        i += length;
    }
    return name;
}

QByteArray NativeFileName::encode(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        // Pairs are taken first: U+1F480 is D83D DC80, and its second half alone would read as an
        // escaped byte 80.
        const bool pairs =
            QChar::isHighSurrogate(unit) && i + 1 < name.size() && name[i + 1].isLowSurrogate();
        if (pairs) {
            bytes += name.mid(i, 2).toUtf8();
            ++i;
        } else if (unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF) {
            bytes += char(unit - kEscapeBase);
        } else {
            bytes += QString(QChar(unit)).toUtf8();
        }
    }
    return bytes;
}

QStringList NativeFileName::arguments(int argc, char** argv)
{
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list.append(decode(QByteArray(argv[i])));
    return list;
}

QString NativeFileName::absolutePath(const QString& name)
{
    if (QDir::isAbsolutePath(name))
        return QDir::cleanPath(name);
    QString folder;
    if (char* current = ::getcwd(nullptr, 0)) {
        folder = decode(QByteArray(current));
        std::free(current);
    } else {
        folder = QDir::currentPath();
    }
    return QDir::cleanPath(folder + QLatin1Char('/') + name);
}
