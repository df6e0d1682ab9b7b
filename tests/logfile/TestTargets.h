/*
 * Supplies an in-memory search for tests to pass to code that works through the FileSearchTarget
 * interface. A test builds a TestTarget and adds nodes to it; the overridden getters hand out the
 * type, replacement and nodes, and the other overrides gather hits, errors and finish calls into
 * public members the test reads afterwards. The target owns its nodes, so the raw pointers it
 * gives out are valid only while it lives.
 */
#pragma once

#include "logfile/FileSearchTarget.h"

#include <QStringList>
#include <memory>
#include <vector>

// A mapping-tree node of a test search: a keyword and two argument texts.
class TestNode : public FileSearchNode
{
public:
    TestNode(QString type, QString amount = {}, QString inputBase = {})
        : mType(std::move(type)), mAmount(std::move(amount)), mInputBase(std::move(inputBase))
    {
    }
    QString fileSearchNodeType() const override { return mType; }
    QString fileSearchAmount() const override { return mAmount; }
    QString fileSearchInputBase() const override { return mInputBase; }
    bool fileSearchInAnchorWindow() const override { return inAnchorWindow; }
    void setFileSearchInAnchorWindow(bool open) override { inAnchorWindow = open; }

    // Public, so a test can preset the window state or read what the last setter call left.
    bool inAnchorWindow = false;

private:
    QString mType;
    QString mAmount;
    QString mInputBase;
};

// A test search: collects its hits and errors.
class TestTarget : public FileSearchTarget
{
public:
    explicit TestTarget(qint64 type = PCRE2, QString replacement = {})
        : mType(type), mReplacement(std::move(replacement))
    {
    }

    TestNode* add(QString type, QString amount = {}, QString inputBase = {})
    {
        // The vector holds pointers, not nodes, so a TestNode* returned earlier stays valid when a
        // later add makes the vector grow.
        nodes.push_back(std::make_unique<TestNode>(std::move(type), std::move(amount), std::move(inputBase)));
        return nodes.back().get();
    }

    qint64 fileSearchType() const override { return mType; }
    QString fileSearchReplacement() const override { return mReplacement; }
    QList<FileSearchNode*> fileSearchNodes() const override
    {
        QList<FileSearchNode*> list;
        for (const auto& node : nodes)
            list.append(node.get());
        return list;
    }
    void appendFileSearchHits(std::shared_ptr<const HitBlock> hits) override
    {
        results.append(std::move(hits));
    }
    void addFileSearchError(const QString& message) override { errors.append(message); }
    bool fileSearchRecordsHits() const override { return recordsHits; }
    void fileSearchFinished() override
    {
        // A count rather than a flag, so a repeated call shows up as 2.
        ++finished;
        results.squeeze();
    }

    QList<qint64> lineNumbers() const
    {
        // Nothing is sorted or merged: numbers come in the iteration order of results, and a line
        // that occurs twice there is listed twice.
        QList<qint64> numbers;
        for (const auto& hit : results)
            numbers.append(hit->lineDesc->lineNumber);
        return numbers;
    }
    QStringList texts() const
    {
        QStringList list;
        for (const auto& hit : results)
            list.append(hit->lineDesc->lineText);
        return list;
    }

    std::vector<std::unique_ptr<TestNode>> nodes;
    SearchResults results;
    QStringList errors;
    int finished = 0;
    // Asks the scan to make each hit's record while the chunk is in memory.
    bool recordsHits = false;

private:
    qint64 mType;
    QString mReplacement;
};
