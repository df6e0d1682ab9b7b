/*
 * Links a picker to the shared colour panel: Show registers a callback that passes each choice to
 * the virtual Event_ColorSelected.
 */
#include "settings/DesktopColorPicker.h"

#include "platform/Exceptions.h"
#include "platform/widgets/ModalService.h"

void DesktopColorPicker::Show(const Color& initial, const QString& title, int, int, int width, int height)
{
    const std::weak_ptr<DesktopColorPicker> self = weak_from_this();
    // weak_from_this is empty until a shared_ptr owns the picker; without this check every lock in
    // the callback would fail and colours would vanish silently.
    if (self.expired())
        throw IllegalCastException(QStringLiteral("A colour picker is shown only through a shared pointer"));
    ColorPanelRequest request;
    request.start = initial;
    request.title = title;
    request.withAlpha = HasAlpha;
    request.size = QSize(width, height);
    ModalService::instance().showColorPanel(Window(), request, [self](const Color& chosen) {
        // A picker that has gone takes no colour.
        const std::shared_ptr<DesktopColorPicker> picker = self.lock();
        // The locked pointer keeps the picker alive until its handler returns, even if that
        // handler releases the last other owner.
        if (!picker)
            return;
        try {
            picker->Event_ColorSelected(chosen);
        } catch (const NilObjectException&) {
            // A colour for a window that has gone, or was never given, is dropped.
        }
    });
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
