#include "analysis/mapping/CaptureGroupCaptions.h"

#include "app/widgets/UnsavableText.h"
#include "platform/PatternGroupScanner.h"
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
    QStringList texts;
    // In text order each group's span stands at its number's place.
    const QList<PatternGroupScanner::GroupSpan> spans =
        PatternGroupScanner::scan(pattern, count, PatternGroupScanner::Numbering::TextOrder);
    if (spans.size() == count) {
        for (const PatternGroupScanner::GroupSpan& span : spans)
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
