#pragma once

class ActionRegistry;

// Plugs the eighteen value action kinds into the registry under their slots.
class ValueActions
{
public:
    static void registerAll(ActionRegistry& registry);
    // registerAll on the shared registry, once.
    static void ensureRegistered();
};
