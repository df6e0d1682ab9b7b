#include "actions/ConditionalActionTreeNode.h"

#include "logfile/LineMetaData.h"
#include "platform/CancelScope.h"
#include "platform/Exceptions.h"
#include "platform/MatchRuns.h"

#include <array>

namespace {

std::atomic<quint64> generations{0};

// Each thread keeps match data for the last few patterns it tested, so a hit costs no allocation.
struct MatcherSlot
{
    const void* owner = nullptr;
    quint64 generation = 0;
    std::unique_ptr<Pcre2Matcher> matcher;
    std::function<bool()> stop;
    // The usual group is short: its test is one call of PCRE2's JIT code, which answers as the
    // general match call would after that call's checks, into match data of one pair (only whether
    // it matches is read). None without JIT code, or once the JIT code gave another answer than
    // match or no match: the matcher then tests every group, as it does a long one.
    std::unique_ptr<pcre2_match_data_16, decltype(&pcre2_match_data_free_16)> jitData{
        nullptr, pcre2_match_data_free_16};

    bool test(QStringView text)
    {
        const Pcre2Regex& regex = matcher->regex();
        if (!jitData || MatchRuns::cuts(stop, regex.splitsStarts(), text.size(), 2))
            return matcher->match(text);
        // A null text has no characters to point at, and PCRE2 takes no null subject.
        static const char16_t kEmpty[1] = {u'\0'};
        const auto* units = reinterpret_cast<PCRE2_SPTR16>(text.utf16() ? text.utf16() : kEmpty);
        const int rc =
            pcre2_jit_match_16(regex.code(), units, PCRE2_SIZE(text.size()), 0, regex.matchOptions(),
                               jitData.get(), nullptr);
        if (rc >= 0)
            return true;
        if (rc == PCRE2_ERROR_NOMATCH)
            return false;
        // The JIT stack ran out or a limit was reached: the matcher grows its stack or raises the
        // error, from this hit on.
        jitData.reset();
        return matcher->match(text);
    }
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
        if (candidate.owner == this && candidate.generation == generation && generation != 0) {
            slot = &candidate;
            break;
        }
    if (!slot) {
        const Compiled current = compiled();
        slot = &matcherSlots[nextSlot++ % matcherSlots.size()];
        slot->owner = this;
        slot->generation = current.generation;
        slot->matcher = std::make_unique<Pcre2Matcher>(current.regex);
        // A pattern can take minutes over a long group without reaching PCRE2's match limit.
        slot->stop = [] {
            const std::atomic<qint64>* flag = CancelScope::current();
            return flag && flag->load(std::memory_order_relaxed) == 1;
        };
        slot->matcher->setStop(slot->stop);
        slot->jitData.reset(current.regex->isJitCompiled() ? pcre2_match_data_create_16(1, nullptr)
                                                           : nullptr);
    }
    const bool holds = slot->test(text);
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
