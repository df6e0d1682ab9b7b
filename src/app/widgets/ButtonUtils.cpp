#include "app/widgets/ButtonUtils.h"

#include "platform/Exceptions.h"
#include "platform/UIThread.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace ButtonUtils {

void setBevelButtonColor(QAbstractButton* button, const Color& color, const QString& caption)
{
    if (!button)
        throw NilObjectException(QStringLiteral("setBevelButtonColor: no button"));
    UIThread::check(QStringLiteral("A button"));
    // A picture needs at least one pixel each way; a button not yet laid out may be 0 wide.
    const int width = qMax(1, button->width());
    const int height = qMax(1, button->height());
    QPixmap swatch(width, height);
    swatch.fill(Qt::transparent);
    {
        QPainter painter(&swatch);
        painter.fillRect(QRect(0, 0, swatch.width(), swatch.height()), color.toQColor());
    }
    button->setIcon(QIcon(swatch));
    button->setIconSize(swatch.size());
    button->setText(caption);
}

} // namespace ButtonUtils
