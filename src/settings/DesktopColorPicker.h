#pragma once

#include "platform/Color.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

// A non-visual colour picker: Show opens the application's colour panel on a start colour and
// every colour the user chooses there arrives through Event_ColorSelected. The panel is the
// modal service's colour picker; the picker knows its window weakly, so a window that has gone
// is never reached. Pickers are held through shared_ptr: one that is showing its panel stays alive
// until Show returns, even when its window is destroyed meanwhile.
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

    // Opens the panel on initial; left, top, width and height are the placement the windows ask
    // for (the panel places itself). A NilObjectException from the handler of a chosen colour is
    // dropped; any other failure goes to the caller.
    virtual void Show(const Color& initial, const QString& title, int left, int top, int width, int height);

    // Closes the panel that is showing, whichever picker opened it; nothing when none is.
    static void Close();

    // The handler of chosen colours that a window attaches: the picker and the colour.
    std::function<void(DesktopColorPicker&, const Color&)> ColorSelected;

protected:
    // Runs for each chosen colour; the base calls the attached handler.
    virtual void Event_ColorSelected(const Color& color);

private:
    QPointer<QWidget> mParentWindow;
};
