#include "model/RegexDescriptor.h"

#include "logfile/HitBlock.h"
#include "logfile/searchStats.h"
#include "model/HitRecording.h"
#include "platform/CancelScope.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"
#include "platform/UIThread.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

std::mutex reporterMutex;
RegexDescriptor::CompileErrorReporter& reporter()
{
    static RegexDescriptor::CompileErrorReporter instance;
    return instance;
}

} // namespace

RegexDescriptor::CompileErrorReporter
RegexDescriptor::setCompileErrorReporter(CompileErrorReporter newReporter)
{
    std::lock_guard lock(reporterMutex);
    return std::exchange(reporter(), std::move(newReporter));
}

void RegexDescriptor::setRgxCompPattern(const QString& pattern)
{
    compilerPattern = pattern;
    try {
        // The offset limit lets a long line's match be cut into runs, with the run's Cancel asked
        // between them.
        rgxCode = Pcre2Regex::compile(pattern, PCRE2_USE_OFFSET_LIMIT, true);
        compileError.clear();
        return;
    } catch (const Pcre2CompileError& e) {
        compileError = e.pcreMessage() + QStringLiteral(" encoutered at charcacter: ") +
                       QString::number(e.errorOffset()) + QStringLiteral(" of pattern: ") + pattern;
    }
    CompileErrorReporter report;
    {
        std::lock_guard lock(reporterMutex);
        report = reporter();
    }
    if (!report)
        return;
    // A run's worker asks for the box and waits for its Ok; the user-interface thread shows it.
    UIThread::callAndWait([report, message = compileError] { report(message); }, CancelScope::current());
}

void RegexDescriptor::setSearchDetails(const QString& pattern)
{
    searchDetails = pattern;
    setRgxCompPattern(pattern);
}

void RegexDescriptor::takePatternOf(const RegexDescriptor& other)
{
    searchDetails = other.searchDetails;
    rgxCode = other.rgxCode;
    compilerPattern = other.compilerPattern;
    compileError = other.compileError;
}

std::shared_ptr<SearchDescriptor> RegexDescriptor::getResult(qint64 index) const
{
    return index >= 0 && index < resultsList.size() ? resultsList[index] : nullptr;
}

qint64 RegexDescriptor::doMatch(const QString& text) const
{
    if (!rgxCode)
        return -1;
    Pcre2Matcher matcher(rgxCode);
    return matcher.match(text) ? matcher.groupCount() : 0;
}

qint64 RegexDescriptor::groupNumberOf(const QString& nodeName)
{
    qint64 number = 0;
    for (qsizetype i = 1; i < nodeName.size() && nodeName[i].isDigit() && nodeName[i].unicode() < 128; ++i) {
        number = number * 10 + (nodeName[i].unicode() - '0');
        // No pattern has this many groups; stop before the number can overflow.
        if (number > 1000000000)
            return number;
    }
    return number;
}

QList<FileSearchNode*> RegexDescriptor::fileSearchNodes() const
{
    QList<FileSearchNode*> nodes;
    if (actionDetails)
        for (const auto& node : std::as_const(actionDetails->getSubNodes()))
            if (node)
                nodes.append(node.get());
    return nodes;
}

void RegexDescriptor::appendFileSearchHits(std::shared_ptr<const HitBlock> hits)
{
    resultsList.append(std::move(hits));
}

void RegexDescriptor::addFileSearchError(const QString& message)
{
    fileSearchErrors.append(message);
}

namespace {

bool startsWithNoCase(const QString& text, QLatin1String prefix)
{
    return QStringView(text).left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

// One node as the walk applies it. A node that records the same command on every hit has it
// recorded by the walk, through the thread's own copy, instead of through a call per span.
struct PlannedStep
{
    ActionTreeNode* node;
    bool fixed = false;
    // The command's place among the plan's commands; -1 for a fixed node that records nothing.
    qsizetype command = -1;
};

// The mapping tree read once per call: the walk over a million hits must not parse names per hit.
struct PlannedAction
{
    PlannedStep step;
    bool gates;
    QList<PlannedStep> gated;
};

// Thrown where a hit reaches a conditional that cannot test: the walk stops at that hit.
struct ConditionFailure
{
    const QString* message;
};

// Stands in the plan for a conditional whose pattern did not compile (or that has none): the walk
// reaches it as it would the conditional, before anything of it is recorded or counted, and it
// ends the walk there. So the walk itself never asks whether a conditional fails.
class FailingCondition : public ActionTreeNode
{
public:
    explicit FailingCondition(QString message) : mMessage(std::move(message)) {}

    void doMetaAction(SearchDescriptor&, qint64, qint64) override { fail(); }
    QString doStringAction(const QString&) override { fail(); }
    bool conditionHolds(QStringView) override { fail(); }

private:
    [[noreturn]] void fail() const { throw ConditionFailure{&mMessage}; }

    const QString mMessage;
};

struct PlannedGroup
{
    qint64 group;
    QList<PlannedAction> actions;
    // Whether any of its actions reads or changes the group's text.
    bool usesText = false;
};

struct Plan
{
    QList<PlannedGroup> groups;
    // The commands the fixed nodes record, each once.
    std::vector<const SharedCmd*> commands;
    // What stands for each conditional that cannot test.
    std::vector<std::unique_ptr<FailingCondition>> failing;

    // Each conditional compiles its pattern once for the whole pass. One that does not compile (or
    // has no pattern) fails where the first hit reaches it: under a group, or inside a gate once
    // the gate opens. Returns whether one does.
    bool prepareConditions();

private:
    // Whether step is a conditional that cannot test; it then stands for the conditional.
    bool failsToPrepare(PlannedStep& step);
};

PlannedStep planStep(ActionTreeNode* node, std::vector<const SharedCmd*>& commands)
{
    PlannedStep step{node};
    const auto* fixed = dynamic_cast<const HitRecording::FixedRecord*>(node);
    const SharedCmd* command = nullptr;
    if (fixed && fixed->recordsOnEveryHit(command)) {
        step.fixed = true;
        if (command) {
            step.command = qsizetype(commands.size());
            commands.push_back(command);
        }
    }
    return step;
}

Plan plan(const ActionTreeNode& root)
{
    Plan made;
    for (const auto& top : root.getSubNodes()) {
        if (!top)
            continue;
        PlannedGroup planned{RegexDescriptor::groupNumberOf(top->getName()), {}};
        for (const auto& child : std::as_const(top->getSubNodes())) {
            if (!child)
                continue;
            PlannedAction action{planStep(child.get(), made.commands), false, {}};
            planned.usesText = planned.usesText || child->usesGroupText();
            // Conditionals gate only under groups 1 and up, and only their own children.
            if (planned.group != 0 && startsWithNoCase(child->getType(), QLatin1String("if"))) {
                action.gates = true;
                for (const auto& gated : std::as_const(child->getSubNodes()))
                    if (gated) {
                        action.gated.append(planStep(gated.get(), made.commands));
                        planned.usesText = planned.usesText || gated->usesGroupText();
                    }
            }
            planned.actions.append(std::move(action));
        }
        made.groups.append(std::move(planned));
    }
    return made;
}

bool Plan::failsToPrepare(PlannedStep& step)
{
    if (!startsWithNoCase(step.node->getType(), QLatin1String("if")))
        return false;
    try {
        step.node->prepareCondition();
        return false;
    } catch (const RuntimeException& e) {
        failing.push_back(std::make_unique<FailingCondition>(e.message()));
        step = PlannedStep{failing.back().get()};
        return true;
    }
}

bool Plan::prepareConditions()
{
    bool fails = false;
    for (PlannedGroup& group : groups)
        for (PlannedAction& action : group.actions) {
            if (failsToPrepare(action.step)) {
                // Its children are never reached.
                action.gates = false;
                action.gated.clear();
                fails = true;
                continue;
            }
            for (qsizetype g = 0; g < action.gated.size(); ++g)
                if (failsToPrepare(action.gated[g])) {
                    // The gated ones after it are never reached.
                    action.gated.resize(g + 1);
                    fails = true;
                    break;
                }
        }
    return fails;
}

bool safeForParallelHits(const ActionTreeNode& node)
{
    if (!node.isSafeForParallelHits())
        return false;
    for (const auto& child : node.getSubNodes())
        if (child && !safeForParallelHits(*child))
            return false;
    return true;
}

// Records one node's span: the plan's command through this thread's copy, or the node's own
// doMetaAction. actionOps counts the actions applied, when counting: one counter per walk, added to
// the statistics once, since a shared counter bumped per action from every thread is a contended
// line. Inlined: a span costs about as much as the call around it.
Q_ALWAYS_INLINE void recordStep(SearchDescriptor& hit, const PlannedStep& step, qint64 start, qint64 end,
                                const SharedCmd* const* own, qint64* actionOps)
{
    if (step.command >= 0)
        HitRecording::recordOwn(hit, start, end, *own[step.command]);
    else if (!step.fixed)
        step.node->doMetaAction(hit, start, end);
    if (actionOps)
        ++*actionOps;
}

// A group whose actions take the group's text: each is handed the text the one before made, and
// a changed text goes back into the line. Out of the walk's loop, which it seldom runs.
Q_NEVER_INLINE void applyTextGroup(SearchDescriptor& hit, const PlannedGroup& group, const SearchMatch* match,
                                   qint64 start, qint64 end, const SharedCmd* const* own, qint64* actionOps);

// own: this thread's copies of the plan's commands. Inlined into the walk's loop: a group costs
// little more than the call around it.
Q_ALWAYS_INLINE void applyGroup(SearchDescriptor& hit, const PlannedGroup& group, const SharedCmd* const* own,
                                qint64* actionOps)
{
    LineDescriptor& line = *hit.lineDesc;
    qint64 start = 0;
    qint64 end = line.lineText.size() - 1;
    const SearchMatch* match = nullptr;
    if (group.group != 0) {
        match = hit.rxMatch.get();
        qsizetype groupStart = 0;
        qsizetype groupEnd = 0;
        // A group that took no part in the match has no span: nothing is recorded for it.
        if (group.group >= match->groupCount() || !match->span(int(group.group), groupStart, groupEnd))
            return;
        start = groupStart;
        end = groupEnd - 1;
    }
    if (group.usesText) {
        applyTextGroup(hit, group, match, start, end, own, actionOps);
        return;
    }
    // The usual group: its actions take no text, so none is made, nor handed on, nor written back.
    for (const PlannedAction& action : group.actions) {
        recordStep(hit, action.step, start, end, own, actionOps);
        if (!action.gates)
            continue;
        const QStringView text =
            match ? QStringView(match->subject()).mid(start, end - start + 1) : QStringView(line.lineText);
        if (action.step.node->conditionHolds(text))
            for (const PlannedStep& gated : action.gated)
                recordStep(hit, gated, start, end, own, actionOps);
    }
}

void applyTextGroup(SearchDescriptor& hit, const PlannedGroup& group, const SearchMatch* match, qint64 start,
                    qint64 end, const SharedCmd* const* own, qint64* actionOps)
{
    LineDescriptor& line = *hit.lineDesc;
    // A group's text is made only when one of its actions takes it. It goes into one buffer per
    // thread, used again for every hit: an action that keeps the text shares the buffer, and the
    // next write then leaves that copy alone.
    QString* groupText = nullptr;
    QString value;
    if (match) {
        thread_local QString buffer;
        groupText = &buffer;
        groupText->resize(end - start + 1);
        std::copy_n(match->subject().constData() + start, end - start + 1, groupText->data());
        value = *groupText;
    } else {
        value = line.lineText;
    }
    for (const auto& action : group.actions) {
        // A conditional takes the text through its test, not through doStringAction.
        if (!action.gates)
            value = action.step.node->doStringAction(value);
        recordStep(hit, action.step, start, end, own, actionOps);
        if (!action.gates)
            continue;
        if (action.step.node->conditionHolds(value))
            for (const PlannedStep& gated : action.gated) {
                value = gated.node->doStringAction(value);
                recordStep(hit, gated, start, end, own, actionOps);
            }
    }
    if (!match) {
        if (value.constData() != line.lineText.constData() || value.size() != line.lineText.size())
            line.lineText = value;
        return;
    }
    const bool changed = value.constData() != groupText->constData() && value != *groupText;
    if (changed && start <= line.lineText.size())
        line.lineText = line.lineText.left(start) + value + line.lineText.mid(end + 1);
}

} // namespace

QStringList RegexDescriptor::applyActionsToResults(searchStats& stats, const std::atomic<qint64>* killFlag)
{
    return walkActions(stats, killFlag, nullptr).errors;
}

RegexDescriptor::FollowedRecording RegexDescriptor::applyActionsToResults(searchStats& stats,
                                                                          const std::atomic<qint64>* killFlag,
                                                                          RecordingFollower& follower)
{
    return walkActions(stats, killFlag, &follower);
}

RegexDescriptor::FollowedRecording RegexDescriptor::walkActions(searchStats& stats,
                                                                const std::atomic<qint64>* killFlag,
                                                                RecordingFollower* follower)
{
    FollowedRecording outcome;
    QStringList& errors = outcome.errors;
    if (!actionDetails)
        throw NilObjectException(QStringLiteral("The search \"%1\" has no mapping tree").arg(searchDetails));
    bool ignore = false;
    for (const auto& top : std::as_const(actionDetails->getSubNodes()))
        if (top && startsWithNoCase(top->getType(), QLatin1String("ignore")))
            ignore = true;
    Plan planned = plan(*actionDetails);
    QList<PlannedGroup>& groups = planned.groups;
    const bool planFails = planned.prepareConditions();
    qsizetype recordsPerHit = 0;
    // At most one record per action that records, gated ones included, so a hit's records never move.
    for (const PlannedGroup& group : groups)
        for (const PlannedAction& action : group.actions) {
            recordsPerHit += action.step.node->recordsSpan() ? 1 : 0;
            for (const PlannedStep& gated : action.gated)
                recordsPerHit += gated.node->recordsSpan() ? 1 : 0;
        }
    // The ignore setting is the same for every hit, so each action gets it once, before the walk.
    for (const PlannedGroup& group : groups)
        for (const PlannedAction& action : group.actions) {
            action.step.node->setIgnoreErrors(ignore);
            for (const PlannedStep& gated : action.gated)
                gated.node->setIgnoreErrors(ignore);
        }

    // A const view: indexing a shared list through a non-const one would detach it on every thread.
    const SearchResults& hits = resultsList;
    const bool counting = stats.enabled.load(std::memory_order_relaxed);
    // Each thread that walks records through its own copies of the plan's commands, made once for
    // all the pieces it takes.
    struct ThreadCommands
    {
        explicit ThreadCommands(const std::vector<const SharedCmd*>& commands)
        {
            own.reserve(commands.size());
            for (const SharedCmd* command : commands)
                own.push_back(&session.own(*command));
        }
        HitRecording::Session session;
        std::vector<const SharedCmd*> own;
    };
    const auto walk = [&](qsizetype begin, qsizetype end, QStringList& partErrors,
                          RecordingFollower::Worker* following, QStringList* followErrors,
                          const ThreadCommands& commands) {
        const SharedCmd* const* const own = commands.own.data();
        // A conditional's test of a long group asks the run's Cancel, on whichever thread walks.
        const CancelScope::Guard cancelScope(killFlag ? killFlag : CancelScope::current());
        qint64 actionOps = 0;
        qint64* const counter = counting ? &actionOps : nullptr;
        struct AddAtEnd
        {
            searchStats& stats;
            const qint64& ops;
            ~AddAtEnd()
            {
                if (ops)
                    stats.incActionOps(ops);
            }
        } addAtEnd{stats, actionOps};
        // The records of a run of hits go to one block of room, not one allocation per hit.
        if (!following)
            hits.reserveSpans(begin, end, recordsPerHit);
        // A follower takes the hits a few at a time, while what was just written is in the cache.
        constexpr qsizetype kFollowStep = 128;
        HitList::Cursor cursor(hits);
        qsizetype stepBegin = begin;
        qsizetype stepEnd = begin;
        for (qsizetype h = begin; h < end; ++h) {
            if (killFlag && killFlag->load(std::memory_order_relaxed) == 1)
                return;
            if (following && h == stepEnd) {
                if (h > stepBegin)
                    following->follow(stepBegin, h, *followErrors);
                stepBegin = h;
                stepEnd = std::min(end, h + kFollowStep);
                hits.reserveSpans(h, stepEnd, recordsPerHit);
            }
            SearchDescriptor* const hit = cursor.record(h);
            if (!hit || !hit->lineDesc)
                throw NilObjectException(
                    QStringLiteral("Result %1 of search %2 has no line").arg(h).arg(searchDetails));
            // A line of a file changed since it was indexed reads as the message of that: no
            // action takes it.
            if (HitBlock::isMessage(hit->lineDesc->lineText))
                continue;
            // One block for all the hit's records.
            hit->lineDesc->metaData.reserve(hit->lineDesc->metaData.size() + recordsPerHit);
            for (const PlannedGroup& group : groups) {
                if (group.group == 0) {
                    applyGroup(*hit, group, own, counter);
                    continue;
                }
                if (!hit->rxMatch)
                    continue;
                try {
                    applyGroup(*hit, group, own, counter);
                } catch (const CancelledException&) {
                    // Stopped inside a conditional's test: the run ends; the hits before keep theirs.
                    return;
                } catch (RegexException& e) {
                    const QString message =
                        QStringLiteral("Encountered regex argument issue with expression: ") +
                        hit->rxMatch->subject() + QStringLiteral(" -- Error: ") + e.message();
                    e.setMessage(message);
                    if (!ignore)
                        partErrors.append(message);
                }
            }
        }
        if (following && stepEnd > stepBegin)
            following->follow(stepBegin, stepEnd, *followErrors);
    };

    // Hits are independent: when no node keeps state between hits, parts of the list are walked on
    // several threads; the error lines still come out in hit order. A conditional that cannot test
    // ends the walk at a hit, which only a walk in hit order finds.
    const qsizetype count = hits.size();
    const int workers = scanWorkers();
    if (planFails || !recordsInParallel()) {
        const std::unique_ptr<RecordingFollower::Worker> following =
            follower ? follower->startWorker() : nullptr;
        const ThreadCommands commands(planned.commands);
        if (!planFails) {
            walk(0, count, errors, following.get(), &outcome.followerErrors, commands);
            return outcome;
        }
        // The failing hit keeps what it recorded before the conditional, the hits before it keep
        // theirs and the hits after it get none; the follower then takes every hit, as it would
        // after a whole walk.
        try {
            walk(0, count, errors, nullptr, nullptr, commands);
        } catch (const ConditionFailure& failure) {
            errors.append(*failure.message);
        }
        if (following)
            following->follow(0, count, outcome.followerErrors);
        return outcome;
    }
    // Small pieces taken in turn keep every thread busy to the end on a loaded machine, where a
    // fixed share per thread waits for the slowest.
    constexpr qsizetype kPiece = 512;
    const qsizetype pieces = (count + kPiece - 1) / kPiece;
    std::vector<QStringList> partErrors(static_cast<size_t>(pieces));
    std::vector<QStringList> followErrors(follower ? static_cast<size_t>(pieces) : 0);
    std::atomic<qsizetype> next{0};
    parallelFor(workers, workers, [&](qint64, qint64, int) {
        const std::unique_ptr<RecordingFollower::Worker> following =
            follower ? follower->startWorker() : nullptr;
        const ThreadCommands commands(planned.commands);
        for (qsizetype piece = next++; piece < pieces; piece = next++)
            walk(piece * kPiece, std::min(count, (piece + 1) * kPiece),
                 partErrors[static_cast<size_t>(piece)], following.get(),
                 following ? &followErrors[static_cast<size_t>(piece)] : nullptr, commands);
    });
    for (const QStringList& part : partErrors)
        errors += part;
    for (const QStringList& part : followErrors)
        outcome.followerErrors += part;
    return outcome;
}

bool RegexDescriptor::recordsInParallel() const
{
    return scanWorkers() >= 2 && recordsFollowed();
}

bool RegexDescriptor::recordsFollowed() const
{
    return actionDetails && resultsList.size() >= 20000 && safeForParallelHits(*actionDetails);
}
