#include "actions/AnchorWindowActionTreeNode.h"

#include "platform/Exceptions.h"

namespace {

std::shared_ptr<const Pcre2Regex> compileAnchor(const QString& pattern, const char* which)
{
    try {
        return Pcre2Regex::compile(pattern);
    } catch (RegexException& e) {
        e.setMessage(QStringLiteral("The anchor window's %1 pattern %2 does not compile: %3")
                         .arg(QString::fromLatin1(which), pattern, e.message()));
        throw;
    }
}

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
    startAnchRgxCode = compileAnchor(record.amount, "start");
    endAnchRgxCode = compileAnchor(record.inputBase, "end");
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
