#pragma once

#include "actions/ArgumentActionTreeNode.h"
#include "platform/Pcre2Regex.h"

#include <atomic>
#include <mutex>

// Gates the actions below it in the search phase: they record for a hit only when the pattern
// (amount, used as written) matches somewhere in the group's text. It records nothing itself and
// changes no text. The pattern is compiled once and used by every thread that walks hits.
class ConditionalActionTreeNode : public ArgumentActionKind<ConditionalActionTreeNode>
{
public:
    ConditionalActionTreeNode() : ArgumentActionKind(QStringLiteral("if")) {}
    explicit ConditionalActionTreeNode(const QString& nodeName)
        : ArgumentActionKind(QStringLiteral("if"), nodeName)
    {
    }

    // A gate records nothing of its own; its children record.
    bool recordsSpan() const override { return false; }
    // Tests the pattern against value, keeps the outcome in condState and hands value on.
    // RegexException for a pattern that does not compile, NilObjectException without a record.
    QString doStringAction(const QString& value) final;
    // The search phase tests the text through conditionHolds, so it needs no copy of it.
    bool usesGroupText() const override { return false; }
    // Answers an "if" command: the text passes through unchanged (inside a macro too).
    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
    bool readsMatchedText() const override { return false; }

    bool getCondState() const override { return condState.load(std::memory_order_relaxed); }
    // Compiles the pattern when it is new or has changed: RegexException naming the pattern, with
    // PCRE2's message and offset, when it does not compile.
    void prepareCondition() override;
    // Safe on several threads at once once prepared; records the outcome in condState too.
    bool conditionHolds(QStringView text) override;

    // The outcome of the last test (of any thread); false on a new node.
    std::atomic<bool> condState{false};

private:
    struct Compiled
    {
        std::shared_ptr<const Pcre2Regex> regex;
        quint64 generation = 0;
    };
    Compiled compiled();

    mutable std::mutex mMutex;
    QString mPatternText;
    std::shared_ptr<const Pcre2Regex> mRegex;
    // Unique over all conditionals, so a thread's cached match data never serves a stale pattern.
    std::atomic<quint64> mGeneration{0};
};
