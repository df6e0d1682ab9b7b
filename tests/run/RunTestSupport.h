/*
 * Shared building blocks for the run tests: handlers with work supplied by the test, lines and
 * hits with chosen spans, mapping trees, analysis trees and a small log file on disk. A test
 * typically builds a tree with treeNode, searchNode and addChild, hangs actions on it with
 * withActions, and feeds the run from TestLog's buffer. textsOf and rangesOf then reduce hits and
 * lines to plain lists that can be compared.
 */
#pragma once

#include "actions/ActionTestSupport.h"
#include "actions/ControlActions.h"
#include "actions/ValueActions.h"
#include "logfile/DynamicBuffer.h"
#include "logfile/LineDescriptor.h"
#include "logfile/SearchDescriptor.h"
#include "model/ActionRegistry.h"
#include "model/HitRecording.h"
#include "model/MappingActionTreeNode.h"
#include "model/MappingTreeConverter.h"
#include "model/ModelTestSupport.h"
#include "model/MyTreeViewNode.h"
#include "model/OperationDescriptor.h"
#include "model/RegexDescriptor.h"
#include "platform/Exceptions.h"
#include "vars/MacroTable.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
// GoogleTest picks this overload when a comparison of lists fails. A list of one and two prints as
// { "one" "two" }, an empty one as { }.
inline void PrintTo(const QStringList& texts, std::ostream* out)
{
    *out << '{';
    for (const QString& text : texts)
        *out << " \"" << text.toStdString() << '"';
    *out << " }";
}

// A handler of one keyword whose work a test gives: it returns the new text, may throw, and counts
// its calls.
class TestHandler : public ActionTreeNode
{
public:
    using Work = std::function<QString(const QString& value, const QString& original)>;

    TestHandler(const QString& keyword, Work work) : mWork(std::move(work)) { setType(keyword); }

    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output, VariableTable*,
                   const QString& original) const override
    {
        // Another keyword leaves both the output and the call count as they were.
        if (command.cmd.compare(type, Qt::CaseInsensitive) != 0)
            return false;
        // Counted before the work runs, so a call that throws is counted too.
        ++calls;
        output = mWork(value, original);
        return true;
    }

    // As an action of a mapping tree it records its own keyword on the group's span.
    void doMetaAction(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx) override
    {
        HitRecording::record(hit, startIdx, endIdx, type, QVariant());
    }
    bool usesGroupText() const override { return false; }

    // Mutable because handleCmd is const, atomic so that calls from several threads are not lost.
    mutable std::atomic<int> calls{0};

private:
    Work mWork;
};

// Returns the concrete type so that a test can read the call count; the same object can serve as a
// run's handler and as an action in a tree.
inline std::shared_ptr<TestHandler> handler(const QString& keyword, TestHandler::Work work)
{
    return std::make_shared<TestHandler>(keyword, std::move(work));
}

// A line with spans, each (start, end, keyword).
struct SpanSpec
{
    qint64 start;
    qint64 end;
    QString cmd;
};

// Spans are appended in the order given, without sorting or checking for overlaps, so a test can
// set up any arrangement.
inline std::shared_ptr<LineDescriptor> lineWith(const QString& text, const QList<SpanSpec>& spans)
{
    auto line = std::make_shared<LineDescriptor>(0, 0, text);
    for (const SpanSpec& span : spans)
        line->metaData.append(LineMetaData(span.start, span.end, span.cmd, QVariant()));
    return line;
}

inline std::shared_ptr<SearchDescriptor> hitOf(std::shared_ptr<LineDescriptor> line)
{
    auto hit = std::make_shared<SearchDescriptor>();
    hit->lineDesc = std::move(line);
    return hit;
}

// Keeps the order of the spans and drops their keywords, for tests that care only about positions.
inline QList<QPair<qint64, qint64>> rangesOf(const LineDescriptor& line)
{
    QList<QPair<qint64, qint64>> ranges;
    for (const LineMetaData& span : line.metaData)
        ranges.append({span.startIdx, span.endIdx});
    return ranges;
}

// A mapping tree: group items ("$1") each with their action items.
inline ActionTreeNode::Ptr mapping(const QList<std::shared_ptr<ViewNode>>& groups,
                                   const ActionTreeNode::List& kinds)
{
    // Goes through the view nodes and MappingTreeConverter, whereas withActions links the action
    // nodes directly.
    auto root = std::make_shared<ViewNode>("Mappings");
    for (const auto& group : groups)
        root->appendChild(group);
    return MappingTreeConverter::fromView(*root, kinds);
}

inline std::shared_ptr<ViewNode> group(const QString& name, const QList<std::shared_ptr<ViewNode>>& actions)
{
    auto node = item(name);
    for (const auto& action : actions)
        node->appendChild(action);
    return node;
}

// Adds action nodes under the group of the given name in a mapping tree, making the group when needed.
inline ActionTreeNode::Ptr withActions(ActionTreeNode::Ptr root, const QString& groupName,
                                       const ActionTreeNode::List& actions)
{
    // The root is passed by value, so a tree made here reaches the caller only through the return
    // value. An existing root is extended in place.
    if (!root)
        root = std::make_shared<MappingActionTreeNode>("Mappings");
    ActionTreeNode::Ptr target;
    // The name must match exactly; if several groups carry it, the last one gets the actions.
    for (const auto& node : root->getSubNodes())
        if (node->getName() == groupName)
            target = node;
    if (!target) {
        target = std::make_shared<ActionTreeNode>(groupName);
        root->addSubNode(target);
    }
    for (const auto& action : actions)
        target->addSubNode(action);
    return root;
}

// Builds analysis trees of MyTreeViewNode items.
inline std::shared_ptr<MyTreeViewNode> treeNode(const QString& text)
{
    return std::make_shared<MyTreeViewNode>(text);
}

inline std::shared_ptr<MyTreeViewNode> searchNode(const QString& pattern,
                                                  const ActionTreeNode::Ptr& actions = nullptr,
                                                  const QString& replacement = QString())
{
    auto search = std::make_shared<RegexDescriptor>();
    search->setSearchDetails(pattern);
    search->setReplaceDetails(replacement);
    search->setSummary(pattern);
    // Without actions the search still gets a mapping root, only one with no groups under it.
    search->setActionDetails(actions ? actions : std::make_shared<MappingActionTreeNode>("Mappings"));
    auto node = std::make_shared<MyTreeViewNode>(pattern);
    node->searchDescriptor = search;
    return node;
}

// Sets the link in both directions and returns the child, so that a deeper level can be added to
// the result.
inline std::shared_ptr<MyTreeViewNode> addChild(const std::shared_ptr<MyTreeViewNode>& parent,
                                                std::shared_ptr<MyTreeViewNode> child)
{
    child->setParent(parent);
    parent->appendChild(child);
    return child;
}

inline QStringList textsOf(const SearchResults& hits)
{
    QStringList texts;
    // A missing hit or line gets a placeholder, which keeps the list as long as the hits and the
    // positions aligned.
    for (const auto& hit : hits)
        texts.append(hit && hit->lineDesc ? hit->lineDesc->lineText : QStringLiteral("<no line>"));
    return texts;
}

// A small log file with its buffer, for the whole lifetime of a test.
class TestLog
{
public:
    explicit TestLog(const QStringList& lines)
    {
        const QString path = mDir.filePath("test.log");
        QFile file(path);
        // EXPECT rather than ASSERT, because GoogleTest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        for (const QString& line : lines)
            file.write(line.toUtf8() + '\n');
        // Closing writes out what QFile still holds, so the buffer finds the complete file.
        file.close();
        buffer = std::make_shared<DynamicBuffer>(QFileInfo(path), 1000);
    }

    std::shared_ptr<DynamicBuffer> buffer;

private:
    // Removes the directory and the log file when this object goes, so a TestLog must live as long
    // as anything that reads through its buffer.
    QTemporaryDir mDir;
};
