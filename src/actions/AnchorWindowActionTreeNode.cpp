#include "actions/AnchorWindowActionTreeNode.h"

#include "platform/Exceptions.h"

namespace {

bool matches(const std::shared_ptr<const Pcre2Regex>& code, QStringView text, const char* which)
{
    if (!code)
        throw NilObjectException(
            QStringLiteral("The anchor window's %1 pattern is not compiled").arg(QString::fromLatin1(which)));
    Pcre2Matcher matcher(code);
    return matcher.match(text);
}

} // namespace

void AnchorWindowActionTreeNode::handleRegexSetup()
{
    const OperationDescriptor& record = requireDescriptor("its patterns");
    // A pattern that does not compile is told by the check that needs it, which finds no code: the
    // fields keep what they held, and the end is not compiled after a start that failed.
    try {
        startAnchRgxCode = Pcre2Regex::compile(record.amount);
        endAnchRgxCode = Pcre2Regex::compile(record.inputBase);
    } catch (const RegexException&) {
    }
}

bool AnchorWindowActionTreeNode::checkStartAnchorMatch(QStringView text) const
{
    return matches(startAnchRgxCode, text, "start");
}

bool AnchorWindowActionTreeNode::checkEndAnchorMatch(QStringView text) const
{
    if (requireDescriptor("its end pattern").inputBase.isEmpty())
        return false;
    return matches(endAnchRgxCode, text, "end");
}
