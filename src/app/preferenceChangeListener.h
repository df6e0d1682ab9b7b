#pragma once

// An object that follows the preferences: processChange reads again from the shared preferences
// whatever it shows. A listener that is destroyed leaves the list by itself, so a notification
// never reaches a dead object.
class preferenceChangeListener
{
public:
    virtual ~preferenceChangeListener();
    virtual void processChange() = 0;

protected:
    preferenceChangeListener() = default;
    preferenceChangeListener(const preferenceChangeListener&) = default;
    preferenceChangeListener& operator=(const preferenceChangeListener&) = default;
};
