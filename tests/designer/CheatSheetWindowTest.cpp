#include "designer/CheatSheetWindow.h"
#include "designer/RegexDesignerWindow.h"
#include "platform/Pcre2Regex.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/MenuHandlers.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QString unescape(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

QString readPage(const QString& path)
{
    QFile page(path);
    if (!page.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(page.readAll());
}

} // namespace

TEST(CheatSheetWindow, ShowsFourPagesOnTheirTabsAndFollowsTheWindowsSize)
{
    CheatSheetWindow sheet(nullptr);
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Regex Cheat Sheet"));
    EXPECT_EQ(sheet.size(), QSize(600, 400));
    QTabWidget* tabs = sheet.SheetTabPanel();
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Basics"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("Examples"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral("Back Ref"));
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("Conditional"));
    EXPECT_EQ(tabs->geometry(), QRect(20, 5, 560, 380));

    DesktopHTMLViewer* viewers[] = {sheet.HTMLViewer1(), sheet.HTMLViewer2(), sheet.HTMLViewer3(),
                                    sheet.HTMLViewer4()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(viewers[i]->source().toString(), QStringLiteral("qrc") + CheatSheetWindow::kPages.at(i));
        EXPECT_FALSE(viewers[i]->toPlainText().trimmed().isEmpty()) << i;
        EXPECT_TRUE(MenuHandlers::has(viewers[i], QStringLiteral("EditCopy")));
        EXPECT_TRUE(MenuHandlers::has(viewers[i], QStringLiteral("EditSelectAll")));
    }
    // Every page is loaded before its tab is chosen; choosing one shows its viewer alone.
    tabs->setCurrentIndex(2);
    EXPECT_TRUE(sheet.HTMLViewer3()->isVisible());
    EXPECT_FALSE(sheet.HTMLViewer1()->isVisible());

    sheet.resize(64, 64);
    EXPECT_EQ(tabs->geometry(), QRect(20, 5, 24, 44));
    sheet.resize(1000, 900);
    EXPECT_EQ(tabs->geometry(), QRect(20, 5, 960, 880));
}

// Every page as the sheet opens: nothing is wider than the viewer, so no page scrolls sideways,
// and a line wraps only where a line may break, never inside a word ("bookkeeper").
TEST(CheatSheetWindow, EveryPageFitsTheViewersWidthWithoutBreakingAWord)
{
    CheatSheetWindow sheet(nullptr);
    DesktopHTMLViewer* viewers[] = {sheet.HTMLViewer1(), sheet.HTMLViewer2(), sheet.HTMLViewer3(),
                                    sheet.HTMLViewer4()};
    for (int i = 0; i < 4; ++i) {
        sheet.SheetTabPanel()->setCurrentIndex(i);
        DesktopHTMLViewer* viewer = viewers[i];
        QTextDocument* page = viewer->document();
        const QString name = CheatSheetWindow::kPages.at(i);
        EXPECT_EQ(viewer->horizontalScrollBar()->maximum(), 0) << qPrintable(name);
        EXPECT_LE(page->documentLayout()->documentSize().width(), viewer->viewport()->width())
            << qPrintable(name);
        const QList<QTextFrame*> frames = page->rootFrame()->childFrames();
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                                [](QTextFrame* frame) { return qobject_cast<QTextTable*>(frame); }))
            << qPrintable(name) << " shows no table";
        for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            const QString text = block.text();
            for (int k = 0; k + 1 < layout->lineCount(); ++k) {
                const QTextLine line = layout->lineAt(k);
                const int at = line.textStart() + line.textLength();
                const bool insideAWord = at > 0 && at < text.size() && text.at(at - 1).isLetterOrNumber() &&
                                         text.at(at).isLetterOrNumber();
                EXPECT_FALSE(insideAWord) << qPrintable(name) << ": " << qPrintable(text.left(at)) << " / "
                                          << qPrintable(text.mid(at));
            }
        }
    }
}

TEST(CheatSheetWindow, ASheetWhoseDesignerIsGoneClosesQuietly)
{
    auto* sheet = new CheatSheetWindow(nullptr);
    QPointer<CheatSheetWindow> watched = sheet;
    EXPECT_TRUE(sheet->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
}

// Every pattern the pages show compiles as the designer compiles it, and every worked example
// finds exactly the match the page says (or none where it says "no match").
TEST(CheatSheetPages, EveryExampleCompilesAndMatchesAsThePageSays)
{
    static const QRegularExpression pattern(QStringLiteral("<code class=\"rx\">([^<]*)</code>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression worked(
        QStringLiteral(
            "<code class=\"rx\">([^<]*)</code></td>\\s*<td><code class=\"subject\">([^<]*)</code></td>"
            "\\s*<td>(?:<code class=\"match\">([^<]*)</code>|<i>no match</i>)</td>"),
        QRegularExpression::DotMatchesEverythingOption);
    int patterns = 0;
    int examples = 0;
    for (const QString& path : CheatSheetWindow::kPages) {
        const QString html = readPage(path);
        ASSERT_FALSE(html.isEmpty()) << qPrintable(path);
        int onPage = 0;
        for (auto it = pattern.globalMatch(html); it.hasNext();) {
            const QString rx = unescape(it.next().captured(1));
            EXPECT_NO_THROW(Pcre2Regex::compile(rx)) << qPrintable(path) << ": " << qPrintable(rx);
            ++patterns;
            ++onPage;
        }
        EXPECT_GE(onPage, 8) << qPrintable(path) << " shows too few patterns";
        for (auto it = worked.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch row = it.next();
            const QString rx = unescape(row.captured(1));
            const QString subject = unescape(row.captured(2));
            const bool expectMatch = row.capturedStart(3) >= 0;
            Pcre2Matcher matcher(Pcre2Regex::compile(rx));
            const bool found = matcher.match(subject);
            EXPECT_EQ(found, expectMatch) << qPrintable(rx) << " on " << qPrintable(subject);
            if (found && expectMatch) {
                EXPECT_EQ(matcher.text(subject, 0), unescape(row.captured(3)))
                    << qPrintable(rx) << " on " << qPrintable(subject);
            }
            ++examples;
        }
    }
    EXPECT_GE(examples, 30) << "the worked examples were not found";
}
