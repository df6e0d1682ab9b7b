#include "platform/widgets/DesktopHTMLViewer.h"

#include "platform/widgets/ModalService.h"

#include <QDir>
#include <QFileInfo>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QUrl>

namespace {
const QString kUnreadablePage = QStringLiteral("<p>The page %1 could not be read from the folder %2.</p>");
} // namespace

DesktopHTMLViewer::DesktopHTMLViewer(QWidget* parent) : QTextBrowser(parent)
{
    setOpenExternalLinks(false);
    setOpenLinks(true);
}

void DesktopHTMLViewer::LoadPage(const QString& html, const QString& baseFile)
{
    const QFileInfo base(baseFile);
    if (!baseFile.isEmpty()) {
        document()->setBaseUrl(QUrl::fromLocalFile(base.absoluteFilePath()));
        setSearchPaths({base.absolutePath()});
    }
    setHtml(html);
}

void DesktopHTMLViewer::LoadPage(const QString& fileOrResource)
{
    const QFileInfo page(fileOrResource);
    if (!page.isFile() || !page.isReadable()) {
        // Said in the viewer itself: the page is missing, and the rest of its window stays usable.
        setHtml(kUnreadablePage.arg(page.fileName().toHtmlEscaped(),
                                    QDir::toNativeSeparators(page.absolutePath()).toHtmlEscaped()));
        return;
    }
    if (fileOrResource.startsWith(QLatin1Char(':')))
        setSource(QUrl(QStringLiteral("qrc") + fileOrResource));
    else
        setSource(QUrl::fromLocalFile(QFileInfo(fileOrResource).absoluteFilePath()));
}

bool DesktopHTMLViewer::EditClear()
{
    // The page is read-only: there is nothing to delete.
    return isReadOnly() ? false : (textCursor().removeSelectedText(), true);
}

bool DesktopHTMLViewer::EditCopy()
{
    const QString selected = textCursor().selection().toPlainText();
    if (selected.isEmpty())
        return false;
    ModalService::instance().setClipboardText(selected);
    return true;
}

bool DesktopHTMLViewer::EditCut()
{
    if (isReadOnly())
        return EditCopy();
    const bool copied = EditCopy();
    textCursor().removeSelectedText();
    return copied;
}

bool DesktopHTMLViewer::EditPaste()
{
    if (isReadOnly())
        return false;
    textCursor().insertText(ModalService::instance().clipboardText());
    return true;
}

bool DesktopHTMLViewer::EditSelectAll()
{
    selectAll();
    return true;
}
