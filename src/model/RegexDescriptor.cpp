#include "RegexDescriptor.h"

#include "logfile/searchStats.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QThread>
#include <mutex>

namespace {

std::mutex reporterMutex;
RegexDescriptor::CompileErrorReporter& reporter()
{
    static RegexDescriptor::CompileErrorReporter instance;
    return instance;
}

bool onUiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}

void RegexDescriptor::setCompileErrorReporter(CompileErrorReporter newReporter)
{
    std::lock_guard lock(reporterMutex);
    reporter() = std::move(newReporter);
}

void RegexDescriptor::setRgxCompPattern(const QString& pattern)
{
    compilerPattern = pattern;
    try {
        rgxCode = Pcre2Regex::compile(pattern, 0, true);
        compileError.clear();
    } catch (const RegexException& e) {
        rgxCode.reset();
        QString reason = e.message();
        QString offset = QStringLiteral("0");
        static const QString kAtOffset = QStringLiteral(" at offset ");
        if (const qsizetype at = reason.lastIndexOf(kAtOffset); at >= 0) {
            offset = reason.mid(at + kAtOffset.size());
            reason.truncate(at);
        }
        compileError = reason + QStringLiteral(" encoutered at charcacter: ") + offset +
                       QStringLiteral(" of pattern: ") + pattern;
        if (onUiThread()) {
            CompileErrorReporter report;
            {
                std::lock_guard lock(reporterMutex);
                report = reporter();
            }
            if (report)
                report(compileError);
        }
    }
}

void RegexDescriptor::setSearchDetails(const QString& pattern)
{
    searchDetails = pattern;
    setRgxCompPattern(pattern);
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

void RegexDescriptor::applyAction(ActionTreeNode& action, QString& value, SearchDescriptor& hit, qint64 start,
                                  qint64 end, bool ignore, searchStats& stats)
{
    value = action.doStringAction(value);
    action.setIgnoreErrors(ignore);
    action.doMetaAction(hit, start, end);
    if (stats.enabled)
        stats.incActionOps(-1);
}

void RegexDescriptor::applyToGroup(SearchDescriptor& hit, const ActionTreeNode& groupNode, qint64 group, bool ignore,
                                   searchStats& stats)
{
    LineDescriptor& line = *hit.lineDesc;
    if (group == 0) {
        QString value = line.lineText;
        const qint64 last = line.lineText.size() - 1;
        for (const auto& child : groupNode.getSubNodes())
            if (child)
                applyAction(*child, value, hit, 0, last, ignore, stats);
        line.lineText = value;
        return;
    }
    const SearchMatch& match = *hit.rxMatch;
    // A group that took no part in the match has no span: nothing is recorded for it.
    if (group >= match.groupCount() || !match.isSet(int(group)))
        return;
    const QString original = match.subString(int(group));
    const qint64 start = match.start(int(group));
    const qint64 end = start + original.size() - 1;
    QString value = original;
    for (const auto& child : groupNode.getSubNodes()) {
        if (!child)
            continue;
        applyAction(*child, value, hit, start, end, ignore, stats);
        if (child->getType().left(2).compare(QLatin1String("if"), Qt::CaseInsensitive) == 0 && child->getCondState()) {
            for (const auto& gated : child->getSubNodes())
                if (gated)
                    applyAction(*gated, value, hit, start, end, ignore, stats);
        }
    }
    if (value != original && start <= line.lineText.size())
        line.lineText = line.lineText.left(start) + value + line.lineText.mid(end + 1);
}

QStringList RegexDescriptor::applyActionsToResults(searchStats& stats, const std::atomic<qint64>* killFlag)
{
    QStringList errors;
    if (!actionDetails)
        return errors;
    bool ignore = false;
    for (const auto& top : actionDetails->getSubNodes())
        if (top && top->getType().left(6).compare(QLatin1String("ignore"), Qt::CaseInsensitive) == 0)
            ignore = true;

    for (qsizetype h = 0; h < resultsList.size(); ++h) {
        if (killFlag && killFlag->load(std::memory_order_relaxed) == 1)
            break;
        const auto& hit = resultsList[h];
        if (!hit || !hit->lineDesc)
            throw NilObjectException(QStringLiteral("Result %1 of search %2 has no line").arg(h).arg(searchDetails));
        const ActionTreeNode::List tops = actionDetails->getSubNodes();
        for (const auto& top : tops) {
            if (!top)
                continue;
            const qint64 group = groupNumberOf(top->getName());
            if (group == 0) {
                applyToGroup(*hit, *top, 0, ignore, stats);
                continue;
            }
            if (!hit->rxMatch)
                continue;
            try {
                applyToGroup(*hit, *top, group, ignore, stats);
            } catch (RegexException& e) {
                const QString message = QStringLiteral("Encountered regex argument issue with expression: ") +
                                        hit->rxMatch->subject() + QStringLiteral(" -- Error: ") + e.message();
                e.setMessage(message);
                if (!ignore)
                    errors.append(message);
            }
        }
    }
    return errors;
}
