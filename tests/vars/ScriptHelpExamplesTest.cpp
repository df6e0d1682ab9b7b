/*
 * Treats the script help page as test data: a regular expression pulls out the example blocks, and
 * each block's text runs as a script through a new host with a new variable table. The block's
 * data attributes give the current expression, an optional starting variable and the text the
 * script must print. HTML entities are decoded in both the script and the attributes before use.
 */
#include "platform/Exceptions.h"
#include "vars/VariableTable.h"
#include "vars/XojoActionScriptBase.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
QString unescape(QString text)
{
    // The order matters: &amp; is decoded last, so "&amp;lt;" becomes "&lt;" and loses one level
    // of escaping. Decoded first, it would end up as "<".
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}
} // namespace

// Every example of the help page runs through the real host and prints what the page says.
TEST(ScriptHelpExamples, EveryExampleRunsAndPrintsItsResult)
{
    QFile page(QStringLiteral(SKELVANE_RESOURCES_DIR "/scriptActionHelp.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    // The lazy (.*?) stops at the nearest closing tag, and the dot option lets an example span
    // several lines.
    static const QRegularExpression example(QStringLiteral("<pre class=\"example\"([^>]*)>(.*?)</pre>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression attribute(QStringLiteral("data-(\\w+)=\"([^\"]*)\""));
    int count = 0;
    for (auto it = example.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QHash<QString, QString> data;
        for (auto a = attribute.globalMatch(m.captured(1)); a.hasNext();) {
            const QRegularExpressionMatch am = a.next();
            data.insert(am.captured(1), unescape(am.captured(2)));
        }
        const QString source = unescape(m.captured(2));
        VariableTable vars;
        if (data.contains(QStringLiteral("vars"))) {
            // Expects one name=value pair: "$a=1" gives "$a" and "1". The text must contain an
            // '=', since pair[1] is read unchecked.
            const QStringList pair = data.value(QStringLiteral("vars")).split(QLatin1Char('='));
            vars.setUserVariable(pair[0], pair[1]);
        }
        XojoActionScriptBase host;
        host.curExpStr = data.value(QStringLiteral("value"));
        host.orgExpStr = host.curExpStr;
        host.orgMatch = QStringLiteral("To be implemented");
        host.varTable = &vars;
        host.setSource(source);
        host.run();
        EXPECT_EQ(host.compileTimeError, QString()) << qPrintable(source);
        EXPECT_FALSE(host.runtimeErrExp) << qPrintable(source);
        EXPECT_EQ(host.newExpStr.toStdString(), data.value(QStringLiteral("result")).toStdString())
            << qPrintable(source);
        ++count;
    }
    // Without this check a page whose markup no longer fits the pattern would pass, because the
    // loop would run zero times.
    EXPECT_GE(count, 5) << "the page's examples were not found";
}
