#pragma once

#include "actions/WindowActionTreeNode.h"
#include "platform/Pcre2Regex.h"

#include <atomic>

// Limits its search to regions that open at a line matching the start pattern (amount; the line is
// searched) and close at a line matching the end pattern (inputBase; not searched; empty: never
// closes). The file search compiles both once per search and keeps the open state on the node,
// closing it at the start and end of every search.
class AnchorWindowActionTreeNode : public WindowActionKind<AnchorWindowActionTreeNode>
{
public:
    AnchorWindowActionTreeNode() : WindowActionKind(QStringLiteral("anchw")) {}
    explicit AnchorWindowActionTreeNode(const QString& nodeName)
        : WindowActionKind(QStringLiteral("anchw"), nodeName)
    {
    }

    bool fileSearchInAnchorWindow() const override { return inAnchorWindow.load(std::memory_order_relaxed); }
    void setFileSearchInAnchorWindow(bool open) override
    {
        inAnchorWindow.store(open, std::memory_order_relaxed);
    }

    // Compiles both patterns for the two checks below. One that does not compile is dropped without
    // a message: the fields keep what they held (both, where the start fails). NilObjectException
    // without a record.
    void handleRegexSetup();
    // Whether the start pattern matches anywhere in text; NilObjectException when it never compiled.
    bool checkStartAnchorMatch(QStringView text) const;
    // Whether the end pattern matches; false at once when there is none, NilObjectException when it
    // never compiled.
    bool checkEndAnchorMatch(QStringView text) const;

    std::shared_ptr<const Pcre2Regex> startAnchRgxCode;
    std::shared_ptr<const Pcre2Regex> endAnchRgxCode;
    std::atomic<bool> inAnchorWindow{false};
};
