#include "actions/CharacterIndex.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The text's characters as Qt reads them: a pair is one, a lone half of a pair is one of its own.
QStringList charactersOf(const QString& text)
{
    QStringList out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        out.append(text.mid(i, length));
        i += length - 1;
    }
    return out;
}

void expectIndexes(const QString& text, const std::string& what)
{
    const QStringList expected = charactersOf(text);
    const CharacterIndex index(text);
    ASSERT_EQ(index.size(), expected.size()) << what;
    for (qsizetype k = 0; k < expected.size(); ++k)
        EXPECT_EQ(index.mid(k, 1).toString(), expected[k]) << what << " at " << k;
    EXPECT_EQ(index.mid(0, index.size()).toString(), text) << what;
}

} // namespace

TEST(CharacterIndex, APairIsOneCharacterWhereverItStandsInATextOfAnyLength)
{
    const QString pair = QStringLiteral("😀");
    const QString high = pair.left(1);
    const QString low = pair.mid(1);
    // Lengths around the groups of eight a text is checked in, and the character at every place,
    // the last few of a text past a whole group included.
    for (const QString& odd : {pair, high, low, low + high})
        for (qsizetype length = 0; length <= 26; ++length)
            for (qsizetype at = 0; at <= length; ++at) {
                QString text = QString(length, QLatin1Char('a'));
                text.insert(at, odd);
                expectIndexes(text, text.toStdString() + " / " + std::to_string(at));
            }
    expectIndexes(QString(), "empty");
    expectIndexes(QStringLiteral("plain ascii text of some length"), "plain");
    expectIndexes(QStringLiteral("é你x\u07FF\uE000\uFFFF"), "no surrogates near their range");
}
