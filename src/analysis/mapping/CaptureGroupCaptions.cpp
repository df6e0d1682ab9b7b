#include "analysis/mapping/CaptureGroupCaptions.h"

#include "app/widgets/UnsavableText.h"
#include "platform/PatternTokens.h"
#include "platform/Pcre2Regex.h"
#include "platform/widgets/LongTextCut.h"

QStringList CaptureGroupCaptions::groupTexts(const QString& pattern)
{
    std::shared_ptr<const Pcre2Regex> regex;
    try {
        regex = Pcre2Regex::compile(pattern);
    } catch (const RegexException&) {
        return {};
    }
    const int count = regex->captureCount();
    // A group's text where one parenthesis stands for it; the alternatives of a branch reset give
    // one number several, which show its name.
    QList<QString> spanned(count + 1);
    QList<int> spans(count + 1, 0);
    for (const PatternTokens::GroupSpan& span : PatternTokens(pattern).captureGroups(count)) {
        spanned[span.number] = pattern.mid(span.begin, span.end - span.begin);
        ++spans[span.number];
    }
    QStringList texts;
    for (int group = 1; group <= count; ++group)
        texts.append(spans[group] == 1 ? spanned[group] : regex->groupNames().value(group));
    return texts;
}

QStringList CaptureGroupCaptions::forPattern(const QString& pattern)
{
    QStringList captions;
    const QStringList texts = groupTexts(pattern);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        QString caption = QStringLiteral("$") + QString::number(i + 1);
        // The caption becomes a node text that is saved: it ends before a character no saved
        // analysis can store, and never in the middle of a surrogate pair.
        const qsizetype unwritable = UnsavableText::find(texts[i]);
        const QString shown = unwritable < 0 ? texts[i] : texts[i].left(unwritable);
        if (!shown.isEmpty())
            caption += QStringLiteral(" - ") + LongTextCut::shortened(shown, kShownCharacters, {});
        captions.append(caption);
    }
    return captions;
}
