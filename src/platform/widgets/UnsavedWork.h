#pragma once

// A window that may hold work not saved yet. A window that closes others along with it (the main
// window its analysis windows) settles the work of each before it closes any, so that a Cancel in
// one keeps them all open.
class UnsavedWork
{
public:
    virtual ~UnsavedWork() = default;

    // Asks the user what becomes of work that is not saved and saves it when told to. True when the
    // window may close: nothing was unsaved, it has been saved, or the user let it go; its next close
    // then asks nothing. False on Cancel or a failed save.
    virtual bool settleUnsavedWork() = 0;
    // A close that was settled has been called off: the next close asks again.
    virtual void unsettleUnsavedWork() = 0;
};
