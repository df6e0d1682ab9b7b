/*
 * Checks the cheat sheet window and the HTML pages it shows. The window tests build a sheet with
 * no designer, then look at its tabs, geometry, line wrapping, page loading and closing. The last
 * test needs no window: it reads the page files itself, pulls patterns and worked examples out of
 * the markup, and runs them through Pcre2Regex. Both sides find the pages through
 * CheatSheetWindow::kPages and SpecialFolder::Resources(), a process-wide setting that one test
 * redirects and must put back.
 */
#include "designer/CheatSheetWindow.h"
#include "designer/RegexDesignerWindow.h"
#include "platform/Pcre2Regex.h"
#include "platform/SpecialFolder.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/MenuHandlers.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

QString unescape(QString text)
{
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&#39;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    // The ampersand goes last: "&amp;lt;" must become the text "&lt;", and replacing it earlier
    // would let the "&lt;" step turn it into "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

QString pagePath(const QString& name)
{
    // The folder is asked for on each call, so a path built after setResources points into the new
    // folder.
    return QDir(SpecialFolder::Resources()).filePath(name);
}

QString readPage(const QString& name)
{
    QFile page(pagePath(name));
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
    // The tab panel keeps a margin of 20 left and right, 5 above and 15 below: 600 - 40 = 560 and
    // 400 - 20 = 380. The two resizes at the end follow the same sums, 64 by 64 giving 24 by 44.
    EXPECT_EQ(tabs->geometry(), QRect(20, 5, 560, 380));

    DesktopHTMLViewer* viewers[] = {sheet.HTMLViewer1(), sheet.HTMLViewer2(), sheet.HTMLViewer3(),
                                    sheet.HTMLViewer4()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(viewers[i]->source(), QUrl::fromLocalFile(pagePath(CheatSheetWindow::kPages.at(i))));
        EXPECT_FALSE(viewers[i]->toPlainText().trimmed().isEmpty()) << i;
        EXPECT_TRUE(MenuHandlers::has(viewers[i], QStringLiteral("EditCopy")));
        EXPECT_TRUE(MenuHandlers::has(viewers[i], QStringLiteral("EditSelectAll")));
    }
    // The viewers' own Edit-menu actions do nothing and answer false: a selection stays as it is.
    QTextCursor cursor = viewers[0]->textCursor();
    cursor.setPosition(0);
    // Selects the first three characters. An action that did its work would disturb this:
    // selecting all would move the end past 3, and cutting or clearing would leave no selection.
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    viewers[0]->setTextCursor(cursor);
    DesktopHTMLViewer* viewer = viewers[0];
    const std::pair<const char*, bool (DesktopHTMLViewer::*)()> actions[] = {
        {"EditClear", &DesktopHTMLViewer::EditClear},
        {"EditCopy", &DesktopHTMLViewer::EditCopy},
        {"EditCut", &DesktopHTMLViewer::EditCut},
        {"EditPaste", &DesktopHTMLViewer::EditPaste},
        {"EditSelectAll", &DesktopHTMLViewer::EditSelectAll}};
    for (const auto& [item, action] : actions) {
        EXPECT_FALSE((viewer->*action)()) << item;
        EXPECT_EQ(viewer->textCursor().selectionStart(), 0) << item;
        EXPECT_EQ(viewer->textCursor().selectionEnd(), 3) << item;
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
        // Each page is measured while its tab is current, so the viewport width and scroll range
        // are those of a viewer on show.
        sheet.SheetTabPanel()->setCurrentIndex(i);
        DesktopHTMLViewer* viewer = viewers[i];
        QTextDocument* page = viewer->document();
        const QString name = CheatSheetWindow::kPages.at(i);
        EXPECT_EQ(viewer->horizontalScrollBar()->maximum(), 0) << qPrintable(name);
        EXPECT_LE(page->documentLayout()->documentSize().width(), viewer->viewport()->width())
            << qPrintable(name);
        // A QTextTable is a kind of QTextFrame, so tables standing directly in the page appear
        // among the root frame's children; one nested in another frame would not be counted.
        const QList<QTextFrame*> frames = page->rootFrame()->childFrames();
        EXPECT_TRUE(std::any_of(frames.begin(), frames.end(),
                                [](QTextFrame* frame) { return qobject_cast<QTextTable*>(frame); }))
            << qPrintable(name) << " shows no table";
        for (QTextBlock block = page->begin(); block.isValid(); block = block.next()) {
            const QTextLayout* layout = block.layout();
            const QString text = block.text();
            // The last line is left out because it ends with the block, not at a wrap.
            for (int k = 0; k + 1 < layout->lineCount(); ++k) {
                const QTextLine line = layout->lineAt(k);
                // This is the index in the block of the next line's first character. "bookkeeper"
                // wrapped after "book" gives 4, with letters at 3 and 4, and fails; "red fox"
                // wrapped after its space also gives 4, but index 3 is a space, so it passes.
                const int at = line.textStart() + line.textLength();
                const bool insideAWord = at > 0 && at < text.size() && text.at(at - 1).isLetterOrNumber() &&
                                         text.at(at).isLetterOrNumber();
                EXPECT_FALSE(insideAWord) << qPrintable(name) << ": " << qPrintable(text.left(at)) << " / "
                                          << qPrintable(text.mid(at));
            }
        }
    }
}

// The pages are files in the resources folder, read as each sheet opens: a page changed since
// shows its new text in the next sheet, and a missing one says which and where.
TEST(CheatSheetWindow, ReadsItsPagesFromTheResourcesFolderAsItOpens)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A failed ASSERT inside the lambda leaves only the lambda, not the test. The file is closed,
    // and so written out, when page goes out of scope, before a sheet reads it.
    const auto write = [&](const QString& name, const QByteArray& html) {
        QFile page(folder.filePath(name));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(html);
    };
    // Only three of the four pages are written; the fourth stays missing so that its viewer has to
    // show the error text.
    for (int i = 0; i < 3; ++i)
        write(CheatSheetWindow::kPages.at(i), "<p>page " + QByteArray::number(i + 1) + "</p>");
    // The destructor puts the real folder back even when an ASSERT ends the test early; otherwise
    // later tests would look for their pages in a deleted folder. Being declared after the
    // temporary folder, it also runs before that folder is removed.
    struct Restore
    {
        ~Restore() { SpecialFolder::setResources(QStringLiteral(SKELVANE_RESOURCES_DIR)); }
    } restore;
    SpecialFolder::setResources(folder.path());

    auto first = std::make_unique<CheatSheetWindow>(nullptr);
    EXPECT_EQ(first->HTMLViewer1()->toPlainText(), QStringLiteral("page 1"));
    EXPECT_EQ(first->HTMLViewer3()->toPlainText(), QStringLiteral("page 3"));
    const QString missing = first->HTMLViewer4()->toPlainText();
    EXPECT_TRUE(missing.contains(CheatSheetWindow::kPages.at(3))) << qPrintable(missing);
    EXPECT_TRUE(missing.contains(QDir::toNativeSeparators(folder.path()))) << qPrintable(missing);

    write(CheatSheetWindow::kPages.at(0), "<p>page 1, changed</p>");
    EXPECT_EQ(first->HTMLViewer1()->toPlainText(), QStringLiteral("page 1"))
        << "an open sheet reads nothing again";
    first.reset();
    CheatSheetWindow second(nullptr);
    EXPECT_EQ(second.HTMLViewer1()->toPlainText(), QStringLiteral("page 1, changed"));
}

TEST(CheatSheetWindow, ASheetWhoseDesignerIsGoneClosesQuietly)
{
    // Made with new because closing the sheet schedules its own deletion, which the watched
    // pointer confirms once the deferred deletes are sent.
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
    // Matches three neighbouring table cells: pattern, subject, and either the expected match or
    // "no match". The third group takes part only in the first of these two forms.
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
        // Without a minimum, a change in the markup that stopped the expression from matching
        // would leave the loop with nothing to check and the test would still pass. The total of
        // worked examples is guarded the same way.
        EXPECT_GE(onPage, 8) << qPrintable(path) << " shows too few patterns";
        for (auto it = worked.globalMatch(html); it.hasNext();) {
            const QRegularExpressionMatch row = it.next();
            const QString rx = unescape(row.captured(1));
            const QString subject = unescape(row.captured(2));
            // The start of a group that took no part is -1, while an empty match cell gives a real
            // position. The captured text would be empty in both cases and could not tell "matches
            // nothing" from "no match".
            const bool expectMatch = row.capturedStart(3) >= 0;
            Pcre2Matcher matcher(Pcre2Regex::compile(rx));
            const bool found = matcher.match(subject);
            EXPECT_EQ(found, expectMatch) << qPrintable(rx) << " on " << qPrintable(subject);
            // A disagreement has already been reported above, and there is matched text to compare
            // only when both sides have a match.
            if (found && expectMatch) {
                EXPECT_EQ(matcher.text(subject, 0), unescape(row.captured(3)))
                    << qPrintable(rx) << " on " << qPrintable(subject);
            }
            ++examples;
        }
    }
    EXPECT_GE(examples, 30) << "the worked examples were not found";
}
