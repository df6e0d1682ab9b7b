#pragma once

#include <QTimer>
#include <QWidget>

// Coalesces requests for a new layout into one pass on the next turn of the event loop, so layout
// never runs inside paintEvent and a burst of changes costs one pass. A layout done directly in the
// meantime settles the request.
class DeferredRelayout
{
public:
    template <typename Relayout> void request(QWidget* canvas, Relayout relayout)
    {
        if (mPending)
            return;
        mPending = true;
        QTimer::singleShot(0, canvas, [this, canvas, relayout]() {
            if (!mPending)
                return;
            relayout();
            canvas->update();
        });
    }
    void settle() { mPending = false; }

private:
    bool mPending = false;
};
