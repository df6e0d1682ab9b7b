#include "run/AnalysisRun.h"

#include "actions/MacroActionTreeNode.h"
#include "actions/SystemCallActionTreeNode.h"
#include "logfile/DynamicBuffer.h"
#include "logfile/HitBlock.h"
#include "logfile/searchStats.h"
#include "model/RegexDescriptor.h"
#include "platform/CancelScope.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"
#include "platform/UnsearchedLines.h"
#include "run/MappingPass.h"
#include "run/ProgressMsgDesc.h"
#include "vars/VariableTable.h"

#include <QScopeGuard>
#include <utility>

namespace {

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

void appendAll(QStringList& to, const QStringList& lines)
{
    to.reserve(to.size() + lines.size());
    to += lines;
}

void appendNotice(QStringList& to, const QString& notice)
{
    if (!notice.isEmpty())
        to.append(notice);
}

// Runs one guarded block: a failure of the system's kind becomes one error line (its message) and
// the walk goes on with the next step.
template <typename Body> void guarded(QStringList& errors, Body&& body)
{
    try {
        body();
    } catch (const RuntimeException& failure) {
        errors.append(failure.message());
    }
}

// A result without a line (the failure of a system command) gets a line holding its message, so
// everything after the search reads it like any other hit.
void giveEveryHitALine(SearchResults& hits)
{
    for (auto& hit : hits) {
        if (!hit || hit->lineDesc)
            continue;
        auto fixed = std::make_shared<SearchDescriptor>(*hit);
        fixed->lineDesc =
            std::make_shared<LineDescriptor>(0, 0, hit->rxMatch ? hit->rxMatch->subject() : QString());
        hit = std::move(fixed);
    }
}

} // namespace

AnalysisRun::AnalysisRun(Setup setup)
    : mTree(std::move(setup.tree)), mVariables(std::move(setup.variables)),
      mHandlers(std::move(setup.commandHandlers)), mBuffer(std::move(setup.fileBuffer)),
      mSystemCall(std::move(setup.systemCall))
{
    if (!mTree)
        mTree = std::make_unique<RunSnapshot>(nullptr, nullptr);
    for (const auto& handler : mHandlers)
        if (const auto* macro = dynamic_cast<const MacroActionTreeNode*>(handler.get()))
            mMacros = macro->macroTable;
}

void AnalysisRun::setKillSearch(qint64 value)
{
    mKillSearch.store(value);
    if (mBuffer)
        mBuffer->setKillSearch(value);
    if (value == 1)
        mActionKill.store(1);
}

void AnalysisRun::stopRun()
{
    // Written before the flags it keeps up: a visit that clears them reads it afterwards.
    mStopRun.store(1);
    mActionKill.store(1);
    setKillSearch(1);
}

bool AnalysisRun::enterVisit()
{
    setKillSearch(0);
    if (!runStopped())
        return true;
    // A stop that came while the flags were cleared keeps them up.
    setKillSearch(1);
    return false;
}

void AnalysisRun::beginActionStep()
{
    mActionKill.store(0);
    if (runStopped())
        mActionKill.store(1);
}

void AnalysisRun::stopForLowMemory(qint64 availableBytes)
{
    qint64 none = -1;
    mStoppedWithFree.compare_exchange_strong(none, std::max<qint64>(0, availableBytes));
    stopRun();
}

void AnalysisRun::setPhase(ProgressMsgDesc::Phase phase)
{
    if (mProgress)
        mProgress->setPhase(phase);
    if (mPhaseObserver)
        mPhaseObserver(phase);
}

const SearchResults* AnalysisRun::selectedHits() const
{
    RunNode* node = mTree->selected();
    return node && node->search ? &node->search->getResults() : nullptr;
}

QStringList AnalysisRun::execute(searchStats& stats, ProgressMsgDesc* progress)
{
    mProgress = progress;
    // The run's threads read the file as it is now, not as they last read it for another run.
    HitBlock::forgetReads();
    // Scripts, macros and system commands that actions run deep inside the walk stop on a Cancel
    // that comes while they run, and with the run.
    const CancelScope::Guard cancelScope(&mActionKill);
    if (mVariables)
        mVariables->setKillFlag(&mActionKill);
    QStringList errors;
    try {
        if (RunNode* node = mTree->selected()) {
            if (mProgress)
                mProgress->setMsg(ProgressMsgDesc::kExecutingMsg);
            errors = runRegexCommandOnTreeNode(node, stats, 0);
        }
        setPhase(ProgressMsgDesc::Phase::HandOver);
        if (!stoppedForLowMemory())
            if (const SearchResults* hits = selectedHits())
                mResultLines = ResultLines::fromHits(*hits);
    } catch (const RuntimeException& failure) {
        errors.append(failure.message());
    } catch (const std::exception& failure) {
        errors.append(QStringLiteral("The run stopped: ") + QString::fromLocal8Bit(failure.what()));
    } catch (...) {
        errors.append(QStringLiteral("The run stopped on an unknown failure"));
    }
    if (const qint64 free = mStoppedWithFree.load(); free >= 0) {
        // Nothing of the run is kept, and its hits and error lines go now: what is left free would
        // hold neither the hand-over nor the steps after it.
        mTree = std::make_unique<RunSnapshot>(nullptr, nullptr);
        errors = QStringList{kLowMemoryMessage.arg(free >> 20)};
    }
    if (mVariables)
        mVariables->setKillFlag(nullptr);
    return errors;
}

QStringList AnalysisRun::runRegexCommandOnTreeNode(RunNode* node, searchStats& stats, qint64 passFlag)
{
    QStringList errors;
    // Every visit starts with the flags down: a Cancel stops only the search that runs when it
    // comes, and the nodes entered afterwards are searched in full.
    if (!enterVisit() || !node || node->checked)
        return errors;
    node->visited = true;
    if (!node->parent && !sameText(node->text, kReportsText))
        return runTopNode(*node, stats);
    return runSearchNode(*node, stats, passFlag);
}

QStringList AnalysisRun::runTopNode(RunNode& node, searchStats& stats)
{
    QStringList errors;
    QList<RunNode*> searches;
    for (const auto& child : node.children)
        if (!child->checked)
            searches.append(child.get());
    guarded(errors, [&] { doRegexParallelFileSearch(searches, stats); });
    appendAll(errors, runChildren(node, stats, 1));
    return errors;
}

void AnalysisRun::searchStep(RunNode& node, searchStats& stats)
{
    const QString& parentText = node.parent->text;
    if (sameText(parentText, kRootFileText)) {
        doRegexParallelFileSearch({&node}, stats);
        return;
    }
    if (sameText(parentText, kReportsText)) {
        if (!node.search)
            throw NilObjectException(
                QStringLiteral("The report \"%1\" has no search applied yet").arg(node.text));
        // The report node searches the lines it holds: copies of them, since its own hits are
        // emptied before the search reads its source.
        RegexDescriptor source;
        for (const auto& hit : node.search->getResults()) {
            if (!hit)
                throw NilObjectException(
                    QStringLiteral("A line of the report \"%1\" is missing").arg(node.text));
            auto copy = std::make_shared<SearchDescriptor>();
            copy->lineDesc = hit->lineDesc ? hit->lineDesc->clone(true) : nullptr;
            source.getResults().append(std::move(copy));
        }
        // The lines a report holds were collected by the reports of earlier runs and nothing finds
        // them again: a pattern that does not compile leaves them all. A line the match fails on
        // counts as not matched, as in every search.
        const SearchResults held = node.search->getResults();
        try {
            appendNotice(node.searchErrors, doRegexNodeSearch(&source, node.search.get(), stats));
        } catch (const RuntimeException&) {
            node.search->setResults(held);
            throw;
        }
        if (!node.search->getRgxCode())
            node.search->setResults(held);
    } else {
        appendNotice(node.searchErrors,
                     doRegexNodeSearch(node.parent->search.get(), node.search.get(), stats));
        // Hits found by this run are its own: nothing of an earlier run's is to be copied. After a
        // Cancel the search may not have begun and left the last run's: they are copied first.
        if (node.search && !node.search->getSearchDetails().isEmpty() && !killed())
            node.ownHits = true;
    }
}

QStringList AnalysisRun::runSearchNode(RunNode& node, searchStats& stats, qint64 passFlag)
{
    QStringList errors;
    if (passFlag == 0 && node.parent)
        guarded(errors, [&] { searchStep(node, stats); });
    appendAll(errors, node.searchErrors);
    node.searchErrors.clear();
    if (node.search && !runStopped()) {
        beginActionStep();
        takeOwnHits(node);
        guarded(errors, [&] {
            setPhase(ProgressMsgDesc::Phase::Recording);
            const MappingPass::Outcome outcome = recordAndMapHits(*node.search, stats);
            appendAll(errors, outcome.recordingErrors);
            appendAll(errors, outcome.mappingErrors);
        });
    }
    appendAll(errors, runChildren(node, stats, 0));
    return errors;
}

QStringList AnalysisRun::runChildren(RunNode& node, searchStats& stats, qint64 passFlag)
{
    QStringList errors;
    for (const auto& child : node.children) {
        if (runStopped())
            break;
        const QStringList childErrors = runRegexCommandOnTreeNode(child.get(), stats, passFlag);
        colourChild(*child, childErrors);
        appendAll(errors, childErrors);
    }
    return errors;
}

void AnalysisRun::colourChild(RunNode& child, const QStringList& childErrors) const
{
    // A child that the run's stop kept from its turn keeps the colour of its last run.
    if (!child.visited && !child.checked)
        return;
    // A search that the run's stop cut short before its hits became its own keeps the hits of its
    // last run (the commit leaves them), and so their colour.
    if (child.visited && child.search && !child.ownHits)
        return;
    using Outcome = RunNode::Outcome;
    if (!childErrors.isEmpty() || !child.search)
        child.outcome = Outcome::Error;
    else if (!child.search->getRgxCode())
        child.outcome = Outcome::Error;
    else
        child.outcome = child.search->getResults().isEmpty() ? Outcome::NoResults : Outcome::Results;
}

void AnalysisRun::takeOwnHits(RunNode& node)
{
    if (node.ownHits || !node.search)
        return;
    // The spans the hits carry were executed when they were recorded; this run records its own.
    for (auto& hit : node.search->getResults()) {
        if (!hit)
            continue;
        auto copy = std::make_shared<SearchDescriptor>(*hit);
        if (hit->lineDesc)
            copy->lineDesc = hit->lineDesc->clone(false);
        hit = std::move(copy);
    }
    node.ownHits = true;
}

SearchResults AnalysisRun::runSystemCall(const ActionTreeNode& action)
{
    if (!mBuffer)
        throw NilObjectException(kNoFileMessage);
    const QString path = mBuffer->getFileName().absoluteFilePath();
    // Each command has the action flag to itself: a Cancel stops the command running when it comes,
    // and the next one starts with the flag down and runs in full.
    beginActionStep();
    SearchResults lines;
    if (mSystemCall) {
        lines = mSystemCall(action, path);
    } else if (const auto* command = dynamic_cast<const SystemCallActionTreeNode*>(&action)) {
        SystemCallActionTreeNode::Inputs inputs;
        inputs.variables = mVariables.get();
        inputs.killFlag = &mActionKill;
        lines = command->doSystemCall(path, QString(), inputs);
    }
    giveEveryHitALine(lines);
    return lines;
}

void AnalysisRun::doRegexParallelFileSearch(const QList<RunNode*>& searches, searchStats& stats)
{
    QStringList patterns;
    QList<FileSearchTarget*> targets;
    QList<RunNode*> joined;
    const bool counting = stats.enabled.load(std::memory_order_relaxed);
    // No kill flag is read here: a Cancel while the searches are readied stops none of them, only
    // the system command running when it comes. The run's own end stops the readying, which would
    // otherwise start the system commands of a run already over.
    for (RunNode* node : searches) {
        if (runStopped())
            return;
        if (!node || !node->search)
            continue;
        RegexDescriptor& search = *node->search;
        const QString pattern = search.getSearchDetails();
        if (pattern.isEmpty()) {
            // Not searched: the output of its system commands becomes its hits.
            const ActionTreeNode::Ptr root = search.getActionDetails();
            if (!root)
                throw NilObjectException(
                    QStringLiteral("The search \"%1\" has no mapping tree").arg(node->text));
            for (const auto& action : std::as_const(root->getSubNodes())) {
                if (!action)
                    throw NilObjectException(
                        QStringLiteral("An action of the search \"%1\" is missing").arg(node->text));
                if (runStopped())
                    return;
                if (!sameText(action->getType(), kSystemCallType))
                    continue;
                search.setResults(runSystemCall(*action));
                node->ownHits = true;
            }
            continue;
        }
        // Variable by variable: once a variable has changed the text (letter case aside), the text
        // is counted and compiled after it and after every later one. Every compile that fails is
        // told in a box of its own, the same text failing again too, and the search keeps what
        // compiled before. The run waits for each box's Ok unless it is stopped, when the
        // user-interface thread waits for it in turn.
        const CancelScope::Guard boxesWaitForTheRunsStop(&mStopRun);
        const QString text = putVariablesIntoPattern(pattern, mVariables.get(), [&](const QString& working) {
            if (sameText(working, search.getSearchDetails()))
                return;
            if (counting)
                stats.incActionOps(-1);
            search.setRgxCompPattern(working);
        });
        search.clearFileSearchErrors();
        search.setResults({});
        node->ownHits = true;
        // The scan keeps no records: a mapping makes a run of hits' records as its walk reaches
        // them and lets them go once the run is mapped, and every other reader reads the texts
        // from the file.
        search.setRecordsOnScan(false);
        // A search read in PCRE2's syntax matches with what compiled last (this text, an earlier
        // one of this substitution, or the one it held before the run); one that never compiled
        // finds nothing. The library's own syntax reads the text as the variables left it.
        QString searched = text;
        if (search.getSearchType() != FileSearchTarget::RP) {
            const std::shared_ptr<const Pcre2Regex> compiled = search.getRgxCode();
            if (!compiled)
                continue;
            searched = compiled->pattern();
        }
        patterns.append(searched);
        targets.append(&search);
        joined.append(node);
    }
    if (runStopped())
        return;
    if (!mBuffer)
        throw NilObjectException(kNoFileMessage);
    // The pass starts with the buffer's flag down, so a Cancel that came while the searches were
    // readied does not stop it; a stop of the whole run that comes meanwhile keeps it up.
    mBuffer->setKillSearch(0);
    if (runStopped())
        mBuffer->setKillSearch(1);
    // With nothing to search the pass would find nothing; it is not started, so it reads no file.
    if (targets.isEmpty())
        return;
    setPhase(ProgressMsgDesc::Phase::FileSearch);
    // Taken also when an anchor pattern that never compiled ends the pass: what the searches had to
    // tell before it (lines a match failed on) is still told.
    const auto takeErrors = qScopeGuard([&] {
        for (RunNode* node : joined) {
            appendAll(node->searchErrors, node->search->getFileSearchErrors());
            node->search->clearFileSearchErrors();
        }
    });
    mBuffer->doParallelSearch(mBuffer->getMinFileLine(), mBuffer->getMaxFileLine(), patterns, targets,
                              &stats);
}

QString AnalysisRun::doRegexNodeSearch(RegexDescriptor* parentDesc, RegexDescriptor* nodeDesc,
                                       searchStats& stats)
{
    if (!nodeDesc || !parentDesc)
        return {};
    const QString pattern = nodeDesc->getSearchDetails();
    if (pattern.isEmpty() || killed())
        return {};
    setPhase(ProgressMsgDesc::Phase::NodeSearch);
    const bool counting = stats.enabled.load(std::memory_order_relaxed);
    // The substituted pattern becomes the node's own, so its field and a saved analysis show the
    // values; one that does not compile is told in its box, and the node searches with what it
    // had compiled before.
    const QString text = putVariablesIntoPattern(pattern, mVariables.get());
    if (!sameText(text, pattern)) {
        // As in the file search: the box holds the run until its Ok, or until the run is stopped.
        const CancelScope::Guard boxesWaitForTheRunsStop(&mStopRun);
        nodeDesc->setSearchDetails(text);
    }
    // The hits a source gives are read before the node's own list is emptied: a node may be its
    // own source's owner.
    const SearchResults source = parentDesc->getResults();
    SearchResults& hits = nodeDesc->getResults();
    hits.clear();
    const std::shared_ptr<const Pcre2Regex> regex = nodeDesc->getRgxCode();
    if (!regex)
        return {};
    const QString replacement = nodeDesc->getReplaceDetails();
    // The hits on the source's lines hold no text of their own: each is the source's hit it was
    // found on and its groups, in blocks that share one copy of the source.
    const auto parent = std::make_shared<const SearchResults>(source);
    const int groupCount = regex->captureCount() + 1;
    // The source is matched in pieces, on several threads when it is large; the hits keep the
    // source's order, and a failure keeps the hits found before it.
    constexpr qsizetype kPiece = 2048;
    const qsizetype pieces = (source.size() + kPiece - 1) / kPiece;
    struct Piece
    {
        SearchResults hits;
        qint64 tried = 0;
        UnsearchedLines unsearched;
        std::exception_ptr failure;
    };
    std::vector<Piece> found(static_cast<size_t>(pieces));
    std::atomic<qsizetype> next{0};
    const auto matchPieces = [&](qint64, qint64, int) {
        Pcre2Matcher matcher(regex);
        // One match over a long line can take minutes; Cancel reaches inside it.
        matcher.setStop([this] { return killed(); });
        HitList::Reader texts(source);
        std::vector<qsizetype> offsets(size_t(2 * groupCount));
        for (qsizetype piece = next++; piece < pieces; piece = next++) {
            Piece& out = found[static_cast<size_t>(piece)];
            std::shared_ptr<HitBlock> block;
            const auto flush = [&] {
                if (block && !block->isEmpty()) {
                    block->squeeze();
                    out.hits.append(std::shared_ptr<const HitBlock>(std::move(block)));
                }
                block.reset();
            };
            try {
                const qsizetype end = std::min(source.size(), (piece + 1) * kPiece);
                for (qsizetype i = piece * kPiece; i < end; ++i) {
                    if (killed()) {
                        flush();
                        return;
                    }
                    // A record made elsewhere may be missing or have no line, or carry drawing
                    // fields: such a line's hit is a record of its own.
                    const SearchDescriptor* from = source.holdsRecord(i) ? source.record(i) : nullptr;
                    if (source.holdsRecord(i)) {
                        if (!from)
                            throw NilObjectException(
                                QStringLiteral("Hit %1 of the parent search is missing").arg(i));
                        if (!from->lineDesc)
                            continue;
                    }
                    const QString& lineText = texts.text(i);
                    ++out.tried;
                    const qint64 lineNumber = from ? from->lineDesc->lineNumber : source.lineNumber(i);
                    bool matched = false;
                    try {
                        matched = matcher.match(lineText);
                    } catch (const Pcre2MatchError& e) {
                        // The line counts as not matched; the search goes on.
                        out.unsearched.add(lineNumber, e.message());
                    }
                    if (!matched)
                        continue;
                    const bool drawn = from && (from->lineDesc->lineDecorator() != 0 ||
                                                from->lineDesc->lineStartPixel() != 0 ||
                                                from->lineDesc->lineEndPixel() != 0);
                    bool derived = replacement.isEmpty() && !drawn;
                    if (derived && (!block || !block->fitsDerived(lineNumber, i, lineText.size()))) {
                        flush();
                        block = std::make_shared<HitBlock>(parent, lineNumber, groupCount);
                        derived = block->fitsDerived(lineNumber, i, lineText.size());
                    }
                    if (!derived) {
                        flush();
                        const std::shared_ptr<SearchDescriptor> line = source.look(i);
                        const LineDescriptor& lineDesc = *line->lineDesc;
                        std::shared_ptr<SearchDescriptor> hit;
                        if (replacement.isEmpty()) {
                            const MatchGroups groups = matcher.groups();
                            hit = SearchDescriptor::makeHit(lineDesc.lineNumber, lineDesc.filePosition,
                                                            lineDesc.lineText, &groups);
                            hit->lineDesc->setDrawingFields(
                                lineDesc.lineDecorator(), lineDesc.lineStartPixel(), lineDesc.lineEndPixel());
                        } else {
                            hit = std::make_shared<SearchDescriptor>();
                            hit->lineDesc = lineDesc.clone(false);
                            hit->lineDesc->lineText = regex->substitute(lineDesc.lineText, replacement);
                        }
                        out.hits.append(std::move(hit));
                        continue;
                    }
                    for (int group = 0; group < groupCount; ++group) {
                        const bool set = matcher.isSet(group);
                        offsets[size_t(2 * group)] = set ? matcher.start(group) : -1;
                        offsets[size_t(2 * group + 1)] = set ? matcher.end(group) : -1;
                    }
                    block->addDerived(lineNumber, i, lineText.size(), offsets.data());
                }
                flush();
            } catch (const CancelledException&) {
                flush();
                return;
            } catch (...) {
                flush();
                out.failure = std::current_exception();
                return;
            }
        }
    };
    const int workers = source.size() >= 8 * kPiece ? scanWorkers() : 1;
    parallelFor(workers, workers, matchPieces);
    qint64 tried = 0;
    std::exception_ptr failure;
    UnsearchedLines unsearched;
    for (Piece& piece : found) {
        hits += piece.hits;
        tried += piece.tried;
        unsearched.add(piece.unsearched);
        if (piece.failure) {
            failure = piece.failure;
            break;
        }
    }
    if (counting)
        stats.incRgxOps(tried);
    if (failure)
        std::rethrow_exception(failure);
    return unsearched.message();
}

MappingPass::Outcome AnalysisRun::recordAndMapHits(RegexDescriptor& search, searchStats& stats)
{
    const ActionTreeNode::Ptr root = search.getActionDetails();
    // A search whose tree holds no actions records and maps nothing: its hits make no records. One
    // with no tree at all goes on to the recording, which reports it.
    if (root && root->getSubNodes().isEmpty())
        return {};
    const bool linesApart = root && MappingPass::isSafeInParallel(*root, mMacros.get());
    const int workers = linesApart ? scanWorkers() : 1;
    // A recording that keeps every hit's records until the mapping after it goes on one thread: the
    // records it reads are made before it, on all of them. One that maps as it goes makes each few
    // hits' records as it reaches them, on one thread as on many.
    constexpr qsizetype kMadeAheadFrom = 20000;
    if (!MappingPass::mapsAsItRecords(search, linesApart) && search.getResults().size() >= kMadeAheadFrom)
        search.getResults().makeRecords();
    // Only the run's end cuts the recording and the mapping short; a Cancel stops the scripts in
    // them, which read mActionKill, and leaves every other action to run on every line.
    MappingPass pass(mHandlers, mVariables.get(), &mStopRun);
    return pass.recordAndMap(search, stats, workers, linesApart,
                             [this] { setPhase(ProgressMsgDesc::Phase::Mapping); });
}

QStringList AnalysisRun::processMappings(SearchResults& results, searchStats& stats)
{
    MappingPass pass(mHandlers, mVariables.get(), &mStopRun);
    return pass.processMappings(results, stats);
}

void AnalysisRun::doRegexFileSearch(RegexDescriptor* node)
{
    if (!node || node->getSearchDetails().isEmpty())
        return;
    const QString text = putVariablesIntoPattern(node->getSearchDetails(), mVariables.get());
    if (!mBuffer)
        throw NilObjectException(kNoFileMessage);
    node->setResults(mBuffer->doSearch(mBuffer->getMinFileLine(), mBuffer->getMaxFileLine(), text,
                                       node->getReplaceDetails()));
}

QString AnalysisRun::putVariablesIntoPattern(const QString& pattern, const VariableTable* table,
                                             const std::function<void(const QString&)>& afterEach)
{
    return table ? table->substituteVariables(pattern, afterEach) : pattern;
}

std::shared_ptr<VariableTable> AnalysisRun::copyVariables(const VariableTable& table)
{
    // The copy shares the descriptors: a table replaces a descriptor rather than change one that
    // another table holds, so the run never writes the window's.
    auto copy = std::make_shared<VariableTable>();
    copy->copyFrom(table);
    return copy;
}

void AnalysisRun::commitVariables(VariableTable& table, const VariableTable& runVariables)
{
    table.copyFrom(runVariables);
}

void AnalysisRun::commit(const RunSnapshot::ColourOf& colourOf)
{
    mTree->commit(colourOf);
}
