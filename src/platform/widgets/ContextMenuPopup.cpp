#include "platform/widgets/ContextMenuPopup.h"

#include "platform/widgets/GuardedConnect.h"

#include <QContextMenuEvent>
#include <QMenu>

namespace ContextMenuPopup {

void addItems(QMenu* menu, const QStringList& captions)
{
    for (const QString& caption : captions) {
        if (caption == QLatin1String("-"))
            menu->addSeparator();
        else
            menu->addAction(caption);
    }
}

void show(QWidget* owner, const QContextMenuEvent* event,
          const std::function<bool(QMenu*, qint64 x, qint64 y)>& construct,
          std::function<void(QAction*)> chosen, const QString& where)
{
    auto* menu = new QMenu(owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (!construct(menu, event->pos().x(), event->pos().y())) {
        delete menu;
        return;
    }
    guardedConnect(menu, &QMenu::triggered, owner, where, std::move(chosen));
    menu->popup(event->globalPos());
}

} // namespace ContextMenuPopup
