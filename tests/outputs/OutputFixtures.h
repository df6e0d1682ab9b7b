#pragma once

#include "logfile/SearchDescriptor.h"
#include "model/MyTreeViewNode.h"
#include "model/OperationDescriptor.h"
#include "model/RegexDescriptor.h"
#include "platform/Pcre2Regex.h"

#include <QStringList>
#include <memory>

// Run results and analysis trees as a run leaves them, for the tests of the post-run outputs.
namespace OutputFixtures {

// A hit of pattern on the line with its groups, or, when it does not match, a result whose match
// record holds nothing (as a system command's output lines have).
inline std::shared_ptr<SearchDescriptor> hit(qint64 number, const QString& line, const QString& pattern)
{
    Pcre2Matcher matcher(Pcre2Regex::compile(pattern));
    if (!matcher.match(line)) {
        auto plain = SearchDescriptor::makeHit(number, number * 100, line);
        plain->rxMatch = SearchMatch::empty();
        return plain;
    }
    const MatchGroups groups = matcher.groups();
    return SearchDescriptor::makeHit(number, number * 100, line, &groups);
}

inline SearchResults hits(const QStringList& lines, const QString& pattern, qint64 firstNumber = 0)
{
    SearchResults out;
    for (qsizetype i = 0; i < lines.size(); ++i)
        out.append(hit(firstNumber + i, lines[i], pattern));
    return out;
}

// A plain line as a result: no match record.
inline std::shared_ptr<SearchDescriptor> line(qint64 number, const QString& text = {})
{
    auto result = std::make_shared<SearchDescriptor>();
    result->lineDesc = std::make_shared<LineDescriptor>(
        number, number * 10, text.isEmpty() ? QStringLiteral("L%1").arg(number) : text);
    return result;
}

inline SearchResults lines(std::initializer_list<qint64> numbers)
{
    SearchResults out;
    for (qint64 n : numbers)
        out.append(line(n));
    return out;
}

inline QList<qint64> numbersOf(const SearchResults& results)
{
    QList<qint64> out;
    for (const auto& r : results)
        out.append(r->lineDesc ? r->lineDesc->lineNumber : -999);
    return out;
}

inline QStringList textsOf(const SearchResults& results)
{
    QStringList out;
    for (const auto& r : results)
        out.append(r->lineDesc ? r->lineDesc->lineText : QStringLiteral("<no line>"));
    return out;
}

// The records of a list, to compare lists by the records they hold.
inline QList<std::shared_ptr<SearchDescriptor>> recordsOf(const SearchResults& results)
{
    QList<std::shared_ptr<SearchDescriptor>> out;
    for (const auto& r : results)
        out.append(r);
    return out;
}

inline std::shared_ptr<MyTreeViewNode> node(const QString& text, bool withSearch = true)
{
    auto n = std::make_shared<MyTreeViewNode>(text);
    if (withSearch)
        n->searchDescriptor = std::make_shared<RegexDescriptor>();
    return n;
}

inline std::shared_ptr<MyTreeViewNode> addChild(const std::shared_ptr<MyTreeViewNode>& parent,
                                                const std::shared_ptr<MyTreeViewNode>& child)
{
    parent->appendChild(child);
    child->setParent(parent);
    return child;
}

// A mapping-tree text of a post-run action: keyword "(" text form ")".
inline QString actionText(const QString& keyword, const QString& amount, const QString& inputBase,
                          const QString& outputBase)
{
    OperationDescriptor arguments;
    arguments.amount = amount;
    arguments.inputBase = inputBase;
    arguments.outputBase = outputBase;
    return keyword + QLatin1Char('(') + arguments.getAsString() + QLatin1Char(')');
}

} // namespace OutputFixtures
