#include "model/ColorizeActionTreeNode.h"

#include "model/HitRecording.h"
#include "platform/Exceptions.h"

ColorizeActionTreeNode::ColorizeActionTreeNode(const QString& nodeName) : ActionTreeNode(nodeName)
{
    setType(QStringLiteral("ColorizeActionTreeNode"));
}

void ColorizeActionTreeNode::doMetaAction(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx)
{
    const QString command = colorCommand();
    if (command.isEmpty())
        return;
    // The colour itself is recorded, not the node: a later setColor leaves recorded commands alone.
    // A colour variant takes an allocation of its own: made only with the command.
    HitRecording::record(hit, startIdx, endIdx,
                         mRecorded.getMaking(command, [this] { return QVariant::fromValue(assignedColor); }));
}

QString ColorizeActionTreeNode::colorToText(const Color& color)
{
    const quint32 value = (quint32(color.transparency()) << 24) | (quint32(color.red()) << 16) |
                          (quint32(color.green()) << 8) | quint32(color.blue());
    return QStringLiteral("&h") + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

Color ColorizeActionTreeNode::colorFromText(const QString& text)
{
    const auto invalid = [&] {
        return InvalidArgumentException(
            text + QStringLiteral(" is not a valid color value. Be sure to use the &h, or &c, prefix."));
    };
    if (text.startsWith(QLatin1String("&h"), Qt::CaseInsensitive)) {
        const QString digits = text.mid(2);
        bool ok = !digits.isEmpty() && digits.size() <= 16;
        const quint64 value = ok ? digits.toULongLong(&ok, 16) : 0;
        if (!ok)
            throw invalid();
        const auto low = quint32(value);
        return Color(quint8(low >> 16), quint8(low >> 8), quint8(low), quint8(low >> 24));
    }
    if (text.startsWith(QLatin1String("&c"), Qt::CaseInsensitive)) {
        Color color;
        if (!Color::parse(text, color))
            throw invalid();
        return color;
    }
    throw invalid();
}

QString ColorizeActionTreeNode::getValueAsString() const
{
    return colorToText(assignedColor);
}

void ColorizeActionTreeNode::setValueFromString(const QString& text)
{
    ActionTreeNode::setValueFromString(text);
    setColor(colorFromText(text));
}
