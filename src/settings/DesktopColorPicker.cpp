#include "settings/DesktopColorPicker.h"

#include "platform/Exceptions.h"
#include "platform/widgets/ModalService.h"

void DesktopColorPicker::Show(const Color& initial, const QString& title, int, int, int, int)
{
    std::shared_ptr<DesktopColorPicker> keepAlive;
    try {
        keepAlive = shared_from_this();
    } catch (const std::bad_weak_ptr&) {
        throw IllegalCastException(QStringLiteral("A colour picker is shown only through a shared pointer"));
    }
    Color chosen = initial;
    if (!ModalService::instance().selectColor(Window(), chosen, title, HasAlpha))
        return;
    try {
        Event_ColorSelected(chosen);
    } catch (const NilObjectException&) {
        // A colour for a window that has gone, or was never given, is dropped.
    }
}

void DesktopColorPicker::Close()
{
    ModalService::instance().closeColorPanel();
}

void DesktopColorPicker::Event_ColorSelected(const Color& color)
{
    if (ColorSelected)
        ColorSelected(*this, color);
}
