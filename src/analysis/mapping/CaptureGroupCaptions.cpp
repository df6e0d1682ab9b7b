#include "analysis/mapping/CaptureGroupCaptions.h"

#include "platform/Pcre2Regex.h"

#include <optional>

namespace {

struct GroupSpan
{
    qsizetype start = 0;
    qsizetype end = -1;
};

qsizetype skipClass(const QString& p, qsizetype i)
{
    const qsizetype n = p.size();
    qsizetype j = i + 1;
    if (j < n && p[j] == u'^')
        ++j;
    // A "]" right at the start is a member of the class.
    if (j < n && p[j] == u']')
        ++j;
    while (j < n) {
        const QChar c = p[j];
        if (c == u'\\') {
            j += 2;
        } else if (c == u'[' && j + 1 < n && p[j + 1] == u':') {
            const qsizetype close = p.indexOf(QStringLiteral(":]"), j + 2);
            j = close < 0 ? n : close + 2;
        } else if (c == u']') {
            return j + 1;
        } else {
            ++j;
        }
    }
    return n;
}

// The capturing groups in order of their opening parentheses, or nothing where the text uses a
// construct that numbers groups in another way (branch reset, extended or no-auto-capture mode).
std::optional<QList<GroupSpan>> scanGroups(const QString& p)
{
    QList<GroupSpan> groups;
    // Per open parenthesis: the index of its group, or -1 for a group that captures nothing.
    QList<qsizetype> open;
    const qsizetype n = p.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = p[i];
        if (c == u'\\') {
            if (i + 1 < n && p[i + 1] == u'Q') {
                const qsizetype end = p.indexOf(QStringLiteral("\\E"), i + 2);
                i = end < 0 ? n : end + 2;
            } else if (i + 1 < n && p[i + 1] == u'c') {
                i += 3;
            } else {
                i += 2;
            }
            continue;
        }
        if (c == u'[') {
            i = skipClass(p, i);
            continue;
        }
        if (c == u')') {
            if (!open.isEmpty()) {
                const qsizetype group = open.takeLast();
                if (group >= 0)
                    groups[group].end = i + 1;
            }
            ++i;
            continue;
        }
        if (c != u'(') {
            ++i;
            continue;
        }
        const QChar next = i + 1 < n ? p[i + 1] : QChar();
        if (next == u'*') {
            open.append(-1);
            i += 2;
            continue;
        }
        if (next != u'?') {
            open.append(groups.size());
            groups.append({i, -1});
            ++i;
            continue;
        }
        const QChar kind = i + 2 < n ? p[i + 2] : QChar();
        const QChar after = i + 3 < n ? p[i + 3] : QChar();
        if (kind == u'#') {
            const qsizetype close = p.indexOf(u')', i + 3);
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (kind == u'|')
            return std::nullopt;
        const bool named = (kind == u'<' && after != u'=' && after != u'!') || kind == u'\'' ||
                           (kind == u'P' && after == u'<');
        if (named) {
            open.append(groups.size());
            groups.append({i, -1});
            i += 3;
            continue;
        }
        if (kind == u'(') {
            // A condition: "(?(1)", "(?(<name>)", "(?(R)"; an assertion condition is read on.
            open.append(-1);
            if (after == u'?' || after == u'*') {
                i += 2;
            } else {
                const qsizetype close = p.indexOf(u')', i + 3);
                i = close < 0 ? n : close + 1;
            }
            continue;
        }
        // Option letters: "x" changes what blanks and "#" mean, "n" stops plain groups capturing.
        qsizetype j = i + 2;
        while (j < n && (p[j].isLetter() || p[j] == u'-' || p[j] == u'^')) {
            if (p[j] == u'x' || p[j] == u'n')
                return std::nullopt;
            ++j;
        }
        open.append(-1);
        i += 2;
    }
    for (const GroupSpan& group : groups)
        if (group.end < 0)
            return std::nullopt;
    return groups;
}

} // namespace

QStringList CaptureGroupCaptions::groupTexts(const QString& pattern)
{
    std::shared_ptr<const Pcre2Regex> regex;
    try {
        regex = Pcre2Regex::compile(pattern);
    } catch (const RegexException&) {
        return {};
    }
    const int count = regex->captureCount();
    QStringList texts;
    const std::optional<QList<GroupSpan>> spans = scanGroups(pattern);
    if (spans && spans->size() == count) {
        for (const GroupSpan& span : *spans)
            texts.append(pattern.mid(span.start, span.end - span.start));
        return texts;
    }
    for (int group = 1; group <= count; ++group)
        texts.append(regex->groupNames().value(group));
    return texts;
}

QStringList CaptureGroupCaptions::forPattern(const QString& pattern)
{
    QStringList captions;
    const QStringList texts = groupTexts(pattern);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QString caption = QStringLiteral("$") + QString::number(i + 1);
        if (!texts[i].isEmpty())
            caption += QStringLiteral(" - ") + texts[i].left(kShownCharacters);
        captions.append(caption);
    }
    return captions;
}
