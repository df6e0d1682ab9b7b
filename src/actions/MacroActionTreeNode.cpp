#include "actions/MacroActionTreeNode.h"

#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"
#include "vars/MacroTable.h"
#include "vars/VariableTable.h"

#include <array>
#include <vector>

// A macro's tree flattened once, with each node's command built from its argument text as a fresh
// record. Runs share it: it only changes when the table stores a new tree.
struct MacroActionTreeNode::Program
{
    struct Element
    {
        ActionTreeNode* node = nullptr;
        QString argumentText;
        CmdDescriptor command;
        // Set when the command could not be built; raised (wrapped) when the element is reached.
        std::exception_ptr failure;
        QString failureMessage;
    };

    std::shared_ptr<macroNode> macro;
    std::shared_ptr<ActionTreeNode> root;
    std::vector<Element> elements;
};

namespace {

using Program = MacroActionTreeNode::Program;

std::shared_ptr<const Program> compile(const std::shared_ptr<macroNode>& macro)
{
    if (!macro->node)
        throw NilObjectException(QStringLiteral("Macro ") + macro->name +
                                 QStringLiteral(" has no action tree"));
    auto program = std::make_shared<Program>();
    program->macro = macro;
    program->root = macro->node;
    ActionTreeNode::List nodes;
    program->root->getAsList(program->root, nodes);
    for (const ActionTreeNode::Ptr& node : nodes) {
        if (!node || ActionTreeNode::sameTextNoCase(node->getName(), MacroActionTreeNode::kRootName))
            continue;
        Program::Element element;
        element.node = node.get();
        // A node whose arguments cannot be read fails the macro with that error as it is.
        element.argumentText = node->getValueAsString();
        try {
            auto record = std::make_shared<OperationDescriptor>();
            if (!element.argumentText.isEmpty())
                record->setFromString(element.argumentText);
            element.command = CmdDescriptor(node->getType(), QVariant::fromValue(record));
        } catch (const RuntimeException& e) {
            element.failure = std::current_exception();
            element.failureMessage = e.message();
        }
        program->elements.push_back(std::move(element));
    }
    return program;
}

// Each thread keeps the last few programs it ran, checked against the table's generation and the
// macro's tree, so a run asks the table's lock only when something changed.
struct ProgramSlot
{
    const MacroTable* table = nullptr;
    quint64 generation = 0;
    QString name;
    std::shared_ptr<const Program> program;
};
// What a thread keeps between macros, in one object: a macro reaches it through one look-up of the
// thread's storage rather than one per piece.
struct ThreadState
{
    std::array<ProgramSlot, 4> programSlots;
    size_t nextProgramSlot = 0;
    // Macros run as views of their slot's program, without a count of their own. A macro inside a
    // macro may take the slot of one still running further up the thread: the program it pushes
    // out is kept here until the outermost macro is done.
    int runningMacros = 0;
    bool anyRetired = false;
    std::vector<std::shared_ptr<const Program>> retiredPrograms;
    // The outermost macro's second buffer, so the running text and the output swap between two
    // buffers that keep their room from one hit to the next.
    QString spareText;
};
thread_local ThreadState threadState;

struct RunningMacro
{
    explicit RunningMacro(ThreadState& held) : state(held) { ++state.runningMacros; }
    ~RunningMacro()
    {
        if (--state.runningMacros == 0 && state.anyRetired) {
            state.retiredPrograms.clear();
            state.anyRetired = false;
        }
    }
    RunningMacro(const RunningMacro&) = delete;
    RunningMacro& operator=(const RunningMacro&) = delete;
    ThreadState& state;
};

const Program& programFor(ThreadState& state, const MacroTable& table, const QString& name)
{
    auto& programSlots = state.programSlots;
    const quint64 generation = table.macros.generation();
    // A slot holds the name it was made for: the same text as the command's name, mostly, which is
    // then told by its buffer without comparing characters.
    const auto sameName = [&name](const QString& held) {
        return (held.constData() == name.constData() && held.size() == name.size()) ||
               ActionTreeNode::sameTextNoCase(held, name);
    };
    for (const ProgramSlot& slot : programSlots)
        if (slot.table == &table && slot.generation == generation && generation != 0 && sameName(slot.name) &&
            slot.program->macro->node == slot.program->root)
            return *slot.program;
    const std::shared_ptr<macroNode> macro = table.macros.value(name);
    if (!macro)
        throw MacroNotFoundException(
            QStringLiteral("Macro ") + name +
            QStringLiteral(" Not Found in Macro Table.  Please check that the required "
                           "macros have been defined or loaded into the Macro Table"));
    auto program = compile(macro);
    ProgramSlot& slot = programSlots[state.nextProgramSlot++ % programSlots.size()];
    if (state.runningMacros > 0 && slot.program) {
        state.retiredPrograms.push_back(std::move(slot.program));
        state.anyRetired = true;
    }
    slot = {&table, generation, name, std::move(program)};
    return *slot.program;
}

MacroProcessingErrorException failed(const QString& macro, const QString& arguments, const QString& what)
{
    return MacroProcessingErrorException(QStringLiteral("Macro ") + macro + QStringLiteral("::") + arguments +
                                         what);
}

} // namespace

bool MacroActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                    VariableTable* variables, const QString& matchedText) const
{
    if (!acceptsCommand(command))
        return false;
    const QString& macroName = descriptorOf(command)->amount;
    if (!macroTable)
        throw NilObjectException(QStringLiteral("The macro ") + macroName +
                                 QStringLiteral(" cannot run here: this macro action has no macro table"));
    ThreadState& state = threadState;
    const RunningMacro running(state);
    const Program& program = programFor(state, *macroTable, macroName);

    // The outermost macro of the thread writes into the spare buffer itself; a macro inside it,
    // whose outer one is using that buffer, into one of its own.
    QString nested;
    QString& current = state.runningMacros == 1 ? state.spareText : nested;
    const QString* text = &value;
    // The elements write into output and current by turns, the first into output, each reading what
    // the one before wrote; no buffer changes places per element. The last result done is the one
    // output keeps, also when an element fails or Cancel comes.
    QString* into = &output;
    const QString* last = nullptr;
    // The other buffer is kept for the next call.
    const auto finish = [&] {
        if (last == &current)
            output.swap(current);
    };
    try {
        for (const Program::Element& element : program.elements) {
            try {
                if (element.failure)
                    std::rethrow_exception(element.failure);
                if (!element.node->handleCmd(element.command, *text, *into, variables, matchedText))
                    throw failed(macroName, element.argumentText,
                                 QStringLiteral(" the macros sub action returned failed"));
            } catch (const CancelledException&) {
                // The run's Cancel that stopped an element is no failure of the macro.
                throw;
            } catch (const RuntimeException& e) {
                throw failed(macroName, element.argumentText,
                             QStringLiteral(" the macros sub action failed with ") + e.message());
            }
            last = into;
            text = into;
            into = into == &output ? &current : &output;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // A macro without elements hands its text on, as any action that changes nothing does.
    if (!last)
        writeOutput(output, value);
    return true;
}

namespace {

int useOf(const ActionTreeNode& node, const MacroTable* table, QStringList& visiting)
{
    int use = 0;
    if (ActionTreeNode::sameTextNoCase(node.getType(), QStringLiteral("macro"))) {
        const auto record = node.getArguments();
        const QString name = record ? record->amount : QString();
        const std::shared_ptr<macroNode> macro = table ? table->macros.value(name) : nullptr;
        bool seen = false;
        for (const QString& open : visiting)
            seen = seen || ActionTreeNode::sameTextNoCase(open, name);
        if (macro && macro->node && !seen) {
            visiting.append(name);
            use |= useOf(*macro->node, table, visiting);
            visiting.removeLast();
        }
    } else {
        use |= node.variableUse();
    }
    for (const auto& child : node.getSubNodes())
        if (child)
            use |= useOf(*child, table, visiting);
    return use;
}

} // namespace

int MacroActionTreeNode::variableUseOfTree(const ActionTreeNode& root, const MacroTable* table)
{
    QStringList visiting;
    return useOf(root, table, visiting);
}
