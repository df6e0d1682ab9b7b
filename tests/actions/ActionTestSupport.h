#pragma once

#include "actions/ControlActions.h"
#include "actions/ValueActionTreeNode.h"
#include "actions/ValueActions.h"
#include "logfile/LineMetaData.h"
#include "model/ActionRegistry.h"
#include "model/ModelTestSupport.h"
#include "model/OperationDescriptor.h"
#include "model/ViewNode.h"
#include "vars/VariableTable.h"

#include <atomic>
#include <memory>
#include <thread>

// The thirty prototypes an analysis window registers, the macro prototype holding macros.
inline ActionTreeNode::List allPrototypes(const std::shared_ptr<MacroTable>& macros = nullptr)
{
    ValueActions::ensureRegistered();
    ControlActions::ensureRegistered();
    return ActionRegistry::instance().createPrototypes(macros);
}

inline CmdDescriptor command(const QString& keyword, const std::shared_ptr<OperationDescriptor>& record)
{
    return CmdDescriptor(keyword, record ? QVariant::fromValue(record) : QVariant());
}

// A script that says it has started (it sets $started) and then never ends.
inline const QString kScriptThatNeverEnds = QStringLiteral(
    "Dim r As String = Input(\"SetVar($started,1)\")\nDim i As Integer\nWhile True\n  i = i + 1\nWend");

// Sets the run's kill flag once the script has started: Cancel then comes while it runs.
inline std::thread cancelOnceStarted(VariableTable& vars, std::atomic<qint64>& kill)
{
    vars.setKillFlag(&kill);
    return std::thread([&vars, &kill] {
        while (!vars.hasVar(QStringLiteral("$started")))
            std::this_thread::yield();
        kill = 1;
    });
}

// A table with the variables the tests name.
inline VariableTable* testVariables()
{
    static VariableTable* table = [] {
        auto* t = new VariableTable;
        t->setUserVariable("$n", "&h10");
        t->setUserVariable("$m", "$n");
        t->setUserVariable("$unit", "ms");
        t->setUserVariable("$sep", ":");
        t->setUserVariable("$loopA", "$loopB");
        t->setUserVariable("$loopB", "$loopA");
        t->setUserVariable("$", "dollar");
        return t;
    }();
    return table;
}

struct Outcome
{
    bool answered = false;
    QString output;
};

// Runs one command on a prototype; the output starts as "<untouched>" to show when nothing is written.
inline Outcome run(const ActionTreeNode& prototype, const CmdDescriptor& cmd, const QString& value,
                   VariableTable* variables = testVariables())
{
    Outcome outcome;
    outcome.output = QStringLiteral("<untouched>");
    outcome.answered = prototype.handleCmd(cmd, value, outcome.output, variables, value);
    return outcome;
}
