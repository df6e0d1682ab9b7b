#include "run/CommandHandlers.h"

#include "actions/ValueActions.h"
#include "model/ActionRegistry.h"

CommandHandlers CommandHandlers::standard()
{
    ValueActions::ensureRegistered();
    CommandHandlers handlers;
    for (const auto& prototype : ActionRegistry::instance().createPrototypes())
        handlers.registerCommandHandler(prototype);
    return handlers;
}
