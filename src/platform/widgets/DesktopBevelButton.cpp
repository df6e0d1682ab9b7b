/*
 * Paints a tool button in two passes: the style draws the frame with icon and text taken out of
 * the option, then the icon and the caption are drawn centred on top of each other.
 */
#include "platform/widgets/DesktopBevelButton.h"

#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

DesktopBevelButton::DesktopBevelButton(QWidget* parent) : QToolButton(parent)
{
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(false);
}

void DesktopBevelButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The frame and pressed look come from the style; icon and caption are drawn here.
    option.icon = QIcon();
    option.text.clear();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    const QRect area = rect();
    if (!icon().isNull()) {
        const QPixmap picture = icon().pixmap(iconSize(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        // In layout units, so a 32-pixel picture with a device ratio of 2 takes 16.
        const QSize shown = picture.deviceIndependentSize().toSize();
        // QRect's centre rounds down, hence the + 1: in a width of 40 a picture of 16 starts at 19
        // - 8 + 1 = 12.
        painter.drawPixmap(QRect(QPoint(area.center().x() - shown.width() / 2 + 1,
                                        area.center().y() - shown.height() / 2 + 1),
                                 shown),
                           picture);
    }
    if (!text().isEmpty()) {
        painter.setPen(
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        painter.drawText(area, Qt::AlignCenter, text());
    }
}
