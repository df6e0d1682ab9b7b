#pragma once

class ActionRegistry;

// Plugs the twelve control, window and output action kinds into the registry under their slots.
class ControlActions
{
public:
    static void registerAll(ActionRegistry& registry);
    // registerAll on the shared registry, once.
    static void ensureRegistered();
};
