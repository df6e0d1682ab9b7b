#pragma once

#include "logfile/DynamicBuffer.h"
#include "model/MyTreeViewNode.h"
#include "run/RunHost.h"
#include "vars/VariableTable.h"

// A run's window for the benchmarks: the node, variables, handlers and file a run reads; each
// benchmark keeps what is handed over to the viewer in its own way.
class BenchRunHost : public RunHost
{
public:
    std::shared_ptr<MyTreeViewNode> selectedNode() const override { return selected; }
    VariableTable* varTable() const override { return const_cast<VariableTable*>(&variables); }
    ActionTreeNode::List commandHandlers() const override { return handlers; }
    std::shared_ptr<DynamicBuffer> fileBuffer() const override { return buffer; }

    std::shared_ptr<MyTreeViewNode> selected;
    VariableTable variables;
    ActionTreeNode::List handlers;
    std::shared_ptr<DynamicBuffer> buffer;
};
