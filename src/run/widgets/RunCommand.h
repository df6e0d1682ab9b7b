#pragma once

#include "platform/Color.h"
#include "run/RunSnapshot.h"

#include <optional>

class RunHost;

// The Run command of an analysis window. On the UI thread it takes the selected node with its tree,
// a copy of the variables, the handlers and the buffer; starts the worker and shows the modal
// progress window until the run has finished; then writes the outcome back (hits into the tree's
// searches, outcome colours, variables) and hands the selected node's hits to the host's viewer,
// post-run outputs, panes and Data Table window, in that order (a window that closed meanwhile gets
// only the write-back). Returns when all of it is done. A failure of the reports ends it there and
// passes on to the caller; what the steps before it did stays done.
class RunCommand
{
public:
    static void runCmdForSelectedNode(RunHost& host);
    // The outcome colours of the preferences for the current appearance.
    static std::optional<Color> preferenceColour(RunNode::Outcome outcome);
};
