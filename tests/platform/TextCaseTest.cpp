#include "platform/TextCase.h"

#include <QRandomGenerator>
#include <QStringList>

#include <gtest/gtest.h>

// Mapped a piece at a time, a text comes out as Qt maps it whole, whatever falls on the pieces'
// edges: letters that grow, final and other sigmas, surrogate pairs, combining marks.
TEST(TextCase, GivesQtsOwnMappingOfTheWholeText)
{
    const QStringList alphabet = {QStringLiteral("a"),      QStringLiteral("Z"),      QStringLiteral("\u00df"),
                                  QStringLiteral("\u0130"), QStringLiteral("\u03a3"), QStringLiteral("\u03c2"),
                                  QStringLiteral("\u0149"), QStringLiteral("\ufb01"), QStringLiteral("\u01c4"),
                                  QStringLiteral("\u0307"), QStringLiteral(" "),      QStringLiteral("7"),
                                  QString::fromUcs4(U"\U00010400"), QString::fromUcs4(U"\U00010428")};
    QRandomGenerator random(7);
    for (int round = 0; round < 40; ++round) {
        QString text;
        const int length = int(random.bounded(1, 5000));
        while (text.size() < length)
            text += alphabet[int(random.bounded(qint64(alphabet.size())))];
        ASSERT_EQ(TextCase::upper(text), text.toUpper()) << round;
        ASSERT_EQ(TextCase::lower(text), text.toLower()) << round;
    }
    // A surrogate pair across the edge of the first piece, at each place near it.
    for (qsizetype at = 1018; at < 1030; ++at) {
        QString text(2100, u'x');
        text.replace(at, 2, QString::fromUcs4(U"\U00010400"));
        EXPECT_EQ(TextCase::lower(text), text.toLower()) << at;
        EXPECT_EQ(TextCase::upper(text), text.toUpper()) << at;
    }
    EXPECT_EQ(TextCase::upper(QString()), QString());
}
