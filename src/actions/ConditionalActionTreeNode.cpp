#include "actions/ConditionalActionTreeNode.h"

#include "logfile/LineMetaData.h"
#include "platform/CancelScope.h"
#include "platform/Exceptions.h"

#include <array>

namespace {

std::atomic<quint64> generations{0};

// Each thread keeps match data for the last few patterns it tested, so a hit costs no allocation.
struct MatcherSlot
{
    const void* owner = nullptr;
    quint64 generation = 0;
    std::unique_ptr<Pcre2Matcher> matcher;
};
thread_local std::array<MatcherSlot, 4> matcherSlots;
thread_local size_t nextSlot = 0;

} // namespace

ConditionalActionTreeNode::Compiled ConditionalActionTreeNode::compiled()
{
    const OperationDescriptor& record = requireDescriptor("its pattern");
    std::lock_guard lock(mMutex);
    if (!mRegex || mPatternText != record.amount) {
        try {
            // The offset limit lets the test of a long group be cut into runs, with the run's
            // Cancel asked between them.
            mRegex = Pcre2Regex::compile(record.amount, PCRE2_USE_OFFSET_LIMIT, true);
        } catch (RegexException& e) {
            mRegex.reset();
            e.setMessage(QStringLiteral("The conditional pattern ") + record.amount +
                         QStringLiteral(" does not compile: ") + e.message());
            throw;
        }
        mPatternText = record.amount;
        mGeneration.store(generations.fetch_add(1) + 1, std::memory_order_release);
    }
    return {mRegex, mGeneration.load(std::memory_order_relaxed)};
}

void ConditionalActionTreeNode::prepareCondition()
{
    compiled();
}

bool ConditionalActionTreeNode::conditionHolds(QStringView text)
{
    quint64 generation = mGeneration.load(std::memory_order_acquire);
    MatcherSlot* slot = nullptr;
    for (MatcherSlot& candidate : matcherSlots)
        if (candidate.owner == this && candidate.generation == generation && generation != 0)
            slot = &candidate;
    if (!slot) {
        const Compiled current = compiled();
        slot = &matcherSlots[nextSlot++ % matcherSlots.size()];
        slot->owner = this;
        slot->generation = current.generation;
        slot->matcher = std::make_unique<Pcre2Matcher>(current.regex);
        // A pattern can take minutes over a long group without reaching PCRE2's match limit.
        slot->matcher->setStop([] {
            const std::atomic<qint64>* flag = CancelScope::current();
            return flag && flag->load(std::memory_order_relaxed) == 1;
        });
    }
    const bool holds = slot->matcher->match(text);
    condState.store(holds, std::memory_order_relaxed);
    return holds;
}

QString ConditionalActionTreeNode::doStringAction(const QString& value)
{
    prepareCondition();
    conditionHolds(value);
    return value;
}

bool ConditionalActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                          VariableTable*, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    writeOutput(output, value);
    return true;
}
