/*
 * Shows HTML in a QTextBrowser, either from text with a base file or straight from a page file,
 * and puts a short message in the view when that file cannot be read.
 */
#include "platform/widgets/DesktopHTMLViewer.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {
const QString kUnreadablePage = QStringLiteral("<p>The page %1 could not be read from the folder %2.</p>");
} // namespace

DesktopHTMLViewer::DesktopHTMLViewer(QWidget* parent) : QTextBrowser(parent)
{
    // Links open inside this browser; external ones are not handed to the desktop.
    setOpenExternalLinks(false);
    setOpenLinks(true);
}

void DesktopHTMLViewer::LoadPage(const QString& html, const QString& baseFile)
{
    const QFileInfo base(baseFile);
    if (!baseFile.isEmpty()) {
        // The base is the file itself, not its folder: a relative link replaces the last part of
        // the URL.
        document()->setBaseUrl(QUrl::fromLocalFile(base.absoluteFilePath()));
        setSearchPaths({base.absolutePath()});
    }
    setHtml(html);
}

void DesktopHTMLViewer::LoadPage(const QString& file)
{
    const QFileInfo page(file);
    // A folder fails isFile() and so gets the message too.
    if (!page.isFile() || !page.isReadable()) {
        // Said in the viewer itself: the page is missing, and the rest of its window stays usable.
        setHtml(kUnreadablePage.arg(page.fileName().toHtmlEscaped(),
                                    QDir::toNativeSeparators(page.absolutePath()).toHtmlEscaped()));
        return;
    }
    setSource(QUrl::fromLocalFile(page.absoluteFilePath()));
}

bool DesktopHTMLViewer::EditClear()
{
    return false;
}

bool DesktopHTMLViewer::EditCopy()
{
    return false;
}

bool DesktopHTMLViewer::EditCut()
{
    return false;
}

bool DesktopHTMLViewer::EditPaste()
{
    return false;
}

bool DesktopHTMLViewer::EditSelectAll()
{
    return false;
}
