#include "dialogs/BaseCodes.h"

namespace BaseCodes {

namespace {

struct Base
{
    const QString& label;
    QLatin1String code;
};

const Base kBases[] = {
    {kDecimal, QLatin1String("d")},
    {kHex, QLatin1String("h")},
    {kBinary, QLatin1String("b")},
    {kDouble, QLatin1String("f")},
};

constexpr int kIntegerBases = 3;

int baseCount(bool withDouble)
{
    return withDouble ? int(std::size(kBases)) : kIntegerBases;
}

constexpr qint64 kMinWidth = 1;
constexpr qint64 kMaxWidth = 64;
constexpr qint64 kNoWidth = -1;

} // namespace

QStringList labels(bool withDouble)
{
    QStringList rows;
    for (int i = 0; i < baseCount(withDouble); ++i)
        rows.append(kBases[i].label);
    return rows;
}

QString labelForCode(const QString& code, bool withDouble, UnknownCode unknown)
{
    for (int i = 0; i < baseCount(withDouble); ++i)
        if (code.compare(kBases[i].code, Qt::CaseInsensitive) == 0)
            return kBases[i].label;
    return unknown == UnknownCode::AsStored ? code : kDecimal;
}

QString codeForLabel(const QString& label, bool withDouble)
{
    for (int i = 0; i < baseCount(withDouble); ++i)
        if (label.compare(kBases[i].label, Qt::CaseInsensitive) == 0)
            return kBases[i].code;
    return QStringLiteral("d");
}

qint64 widthFromText(const QString& text)
{
    bool ok = false;
    const qint64 width = text.trimmed().toLongLong(&ok, 10);
    return ok && width >= kMinWidth && width <= kMaxWidth ? width : kNoWidth;
}

} // namespace BaseCodes
