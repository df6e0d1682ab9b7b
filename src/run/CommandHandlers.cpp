/*
 * Turns the action registry's prototypes into a handler list, in the order the registry returns
 * them.
 */
#include "run/CommandHandlers.h"

#include "actions/ControlActions.h"
#include "actions/ValueActions.h"
#include "model/ActionRegistry.h"

CommandHandlers CommandHandlers::standard(const std::shared_ptr<MacroTable>& macroTable)
{
    // Both registrations come before createPrototypes, so that the registry knows these kinds when
    // asked.
    ValueActions::ensureRegistered();
    ControlActions::ensureRegistered();
    CommandHandlers handlers;
    for (const auto& prototype : ActionRegistry::instance().createPrototypes(macroTable))
        handlers.registerCommandHandler(prototype);
    return handlers;
}
