#pragma once

#include "platform/Color.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

// A non-visual colour picker: Show opens the application's one colour panel on a start colour and
// returns at once; from then on every colour the user chooses there arrives through
// Event_ColorSelected, until another picker is shown or the panel closes. The panel is the modal
// service's; the picker knows its window weakly, so a window that has gone is never reached.
// Pickers are held through shared_ptr, and the panel holds its picker weakly: a picker that has
// gone takes no more colours.
class DesktopColorPicker : public std::enable_shared_from_this<DesktopColorPicker>
{
public:
    DesktopColorPicker() = default;
    virtual ~DesktopColorPicker() = default;
    DesktopColorPicker(const DesktopColorPicker&) = delete;
    DesktopColorPicker& operator=(const DesktopColorPicker&) = delete;

    // Whether the panel offers an opacity control.
    bool HasAlpha = false;

    // The window the panel opens over; held weakly.
    void _SetParentWindow(QWidget* window) { mParentWindow = window; }
    // The window set, or nullptr when none was set or it no longer exists.
    QWidget* Window() const { return mParentWindow.data(); }

    // Opens the panel on initial, width by height and centred on the main screen (left and top
    // are not used), and makes this picker the one it reports to. A NilObjectException from the
    // handler of a chosen colour is dropped; any other failure goes to the event guard.
    virtual void Show(const Color& initial, const QString& title, int left, int top, int width, int height);

    // Closes the panel that is showing, whichever picker opened it, which then reports nothing
    // more; nothing when none is.
    static void Close();

    // The handler of chosen colours that a window attaches: the picker and the colour.
    std::function<void(DesktopColorPicker&, const Color&)> ColorSelected;

protected:
    // Runs for each chosen colour; the base calls the attached handler.
    virtual void Event_ColorSelected(const Color& color);

private:
    QPointer<QWidget> mParentWindow;
};
