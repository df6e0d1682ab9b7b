#pragma once

#include <functional>
#include <utility>

class ScintillaControlMBS;

template <typename Signature> class ScintillaEvent;

// One event of the code editor control: at most one handler, bound to a receiver, called with
// the control first and the event's own arguments after it. Raising an event without a handler
// does nothing and answers a default result (false for the events that answer a Boolean).
template <typename Result, typename... Args> class ScintillaEvent<Result(Args...)>
{
public:
    using Handler = std::function<Result(ScintillaControlMBS*, Args...)>;

    // Binds a method of the receiver; a virtual method is looked up when the event occurs, so a
    // subclass's override is the one that runs.
    template <typename Receiver, typename Method> void attach(Receiver* receiver, Method method)
    {
        mHandler = [receiver, method](ScintillaControlMBS* control, Args... args) -> Result {
            return (receiver->*method)(control, std::forward<Args>(args)...);
        };
    }
    void attach(Handler handler) { mHandler = std::move(handler); }
    bool isAttached() const { return bool(mHandler); }

    Result raise(ScintillaControlMBS* control, Args... args) const
    {
        if (!mHandler)
            return Result();
        return mHandler(control, std::forward<Args>(args)...);
    }

private:
    Handler mHandler;
};
