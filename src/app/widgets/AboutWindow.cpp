/*
 * Shows the about box: version text, agreement text and an icon painted on a canvas over a framed
 * square. instance() keeps one window at a time and builds a new one after the old one was closed.
 * The constructor places the children in a 600 by 400 layout and connects the canvas to
 * Canvas1_Paint, which draws the icon at each repaint. The texts come from versionText and
 * agreementText and are set once, when the window is built.
 */
#include "app/widgets/AboutWindow.h"

#include "app/Pictures.h"
#include "app/widgets/App.h"
#include "platform/Exceptions.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopCanvas.h"
#include "platform/widgets/DesktopRectangle.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/HiddenSelection.h"
#include "platform/widgets/WindowPlacement.h"

#include <QLabel>
#include <QPainter>
#include <QTextEdit>

// A QPointer turns null by itself when the window is deleted, which is how instance() notices that
// it needs a new one.
QPointer<AboutWindow> AboutWindow::sInstance;

namespace {

// Fixed colours: the box looks the same under both appearances.
void makeBlackOnWhite(QTextEdit* area)
{
    QPalette palette = area->palette();
    // All three groups are set, since a group left out would keep the palette's own colours and
    // show them when the window is inactive or disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, Qt::white);
        palette.setColor(group, QPalette::Text, Qt::black);
    }
    area->setPalette(palette);
    hideSelectionWithoutFocus(area, Qt::white, Qt::black);
}

// The area belongs to parent, which deletes it. Text wraps at the widget's width, so no horizontal
// bar is needed, and text that is too long scrolls vertically.
QTextEdit* makeTextArea(QWidget* parent, const QString& name, const QString& text)
{
    auto* area = new QTextEdit(parent);
    area->setObjectName(name);
    makeBlackOnWhite(area);
    area->setReadOnly(true);
    area->setAcceptRichText(true);
    area->setLineWrapMode(QTextEdit::WidgetWidth);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Set as plain text, so nothing in it is read as markup and each newline starts a new
    // paragraph.
    area->setPlainText(text);
    return area;
}

} // namespace

// Returns the open window or builds one, but leaves showing it to the caller. Closing deletes the
// window, so a caller should ask again rather than keep the pointer.
AboutWindow* AboutWindow::instance()
{
    UIThread::check(QStringLiteral("AboutWindow"));
    if (!sInstance)
        sInstance = new AboutWindow();
    return sInstance;
}

AboutWindow::AboutWindow() : QWidget(nullptr, Qt::Window)
{
    setObjectName(QStringLiteral("AboutWindow"));
    setWindowTitle(kTitle);
    WindowPlacement::setUpFrame(this,
                                Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                    Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint,
                                QSize(600, 400));
    // The window has no parent to delete it, so closing must; that also clears sInstance and lets
    // the next instance() call start afresh.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new AnchorLayout(this, QSize(600, 400));

    mTextArea1 = makeTextArea(this, QStringLiteral("TextArea1"), agreementText());
    // The area ends at 20 + 560 = 580 and 165 + 215 = 380, which is 20 short of the 600 by 400
    // design size both ways; locked to all edges, it keeps those margins when the window is
    // resized.
    layout->place(mTextArea1, 20, 165, 560, 215, AnchorLayout::kAllEdges);

    mLabel1 = new QLabel(kAgreementCaption, this);
    mLabel1->setObjectName(QStringLiteral("Label1"));
    QPalette labelPalette = mLabel1->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::black);
    mLabel1->setPalette(labelPalette);
    mLabel1->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->place(mLabel1, 20, 133, 463, 20, AnchorLayout::kLeftTop);

    mTextArea2 = makeTextArea(this, QStringLiteral("TextArea2"), versionText());
    // The right edge is at 132 + 448 = 580, in line with the agreement below. The bottom is not
    // locked, so a larger window makes this area wider but not taller.
    layout->place(
        mTextArea2, 132, 20, 448, 101,
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight));

    mRectangle1 = new DesktopRectangle(this);
    mRectangle1->setObjectName(QStringLiteral("Rectangle1"));
    mRectangle1->BorderColor = Qt::black;
    mRectangle1->FillColor = Qt::white;
    mRectangle1->BorderThickness = 1;
    mRectangle1->CornerSize = 0;
    layout->place(mRectangle1, 20, 20, 100, 100, AnchorLayout::kLeftTop);

    // Has the same place and size as the rectangle. A sibling created later is stacked on top, so
    // the icon is drawn over the frame; created the other way round, the white fill would hide it.
    mCanvas1 = new DesktopCanvas(this);
    mCanvas1->setObjectName(QStringLiteral("Canvas1"));
    mCanvas1->setFocusPolicy(Qt::NoFocus);
    layout->place(mCanvas1, 20, 20, 100, 100, AnchorLayout::kLeftTop);
    guardedPaintConnect(mCanvas1, &DesktopCanvas::Paint, this, "AboutWindow::Canvas1_Paint",
                        [this](QPainter* painter, const QRect&) { Canvas1_Paint(painter); });

    WindowPlacement::centerOnMainScreen(this);
}

void AboutWindow::Canvas1_Paint(QPainter* painter)
{
    if (!painter)
        throw NilObjectException(QStringLiteral("AboutWindow::Canvas1_Paint: no graphics"));
    // Asked for at each paint, which costs little once the picture is cached; while it is missing,
    // each repaint looks for it again.
    const QPixmap icon = QelSkelvaneIconMacOS_170x170();
    if (icon.isNull())
        return; // the frame's white fill shows through
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The icon's 230-unit square, scaled into the 100-point frame, whatever the repaint area.
    painter->drawPixmap(QRect(0, 0, 100, 100), icon, QRect(0, 0, 230, 230));
}

QString AboutWindow::versionText()
{
    // arg fills %1, then %2: major 3 and minor 1 would give "Skelvane Version 3.1". The second
    // literal starts with a newline of its own, so a blank line follows.
    return QStringLiteral("Skelvane Version %1.%2\n").arg(App::kMajorVersion).arg(App::kMinorVersion) +
           QStringLiteral(
               "\n"
               "Copyright \u00A9 2026 Halvorix. All rights reserved.\n"
               "\n"
               "With thanks to the authors of ripgrep for placing ripgrep, on which the "
               "line search of this application is built, into the public domain under the Unlicense.");
}

QString AboutWindow::agreementText()
{
    // The compiler joins the adjacent literals, so the blank at the end of a piece is what keeps
    // two words apart, and a paragraph ends only at a written newline.
    return QStringLiteral(
        "SKELVANE END USER AGREEMENT\n"
        "Please read these terms carefully before you use this software.\n"
        "\n"
        "This agreement is made between Halvorix (\"the Provider\"), who provides the Skelvane software "
        "(\"the Software\"), and you, the person or organisation using it (\"the User\"). By installing, "
        "copying or otherwise using the Software the User accepts these terms.\n"
        "\n"
        "1. OWNERSHIP AND USE\n"
        "1.1 The Software and every copy of it remain the property of the Provider. The User receives a "
        "non-exclusive, non-transferable right to use the Software for analysing text and log files.\n"
        "1.2 The User shall not sell, rent, lend or sublicense the Software, nor remove any notice of "
        "ownership from it.\n"
        "1.3 The User shall not reverse engineer, decompile or disassemble the Software except as far as "
        "the law applicable to the User expressly allows.\n"
        "1.4 Files that the User opens, analyses and saves with the Software remain the User's own; the "
        "Provider claims no right in them.\n"
        "\n"
        "2. DISCLAIMER OF WARRANTY\n"
        "2.1 The Software is provided \"as is\", without warranty of any kind, express or implied, "
        "including but not limited to the warranties of merchantability, fitness for a particular "
        "purpose and non-infringement.\n"
        "2.2 The Provider does not warrant that the Software is free of errors, that it will run without "
        "interruption, or that its results are complete or correct. The User is responsible for checking "
        "any result on which decisions are based.\n"
        "\n"
        "3. LIMITATION OF LIABILITY\n"
        "3.1 In no event shall the Provider be liable for any direct, indirect, incidental, special or "
        "consequential damages, including loss of data, loss of profits or interruption of business, "
        "arising from the use of or the inability to use the Software, even if the Provider has been "
        "advised of the possibility of such damages.\n"
        "3.2 Where the law does not allow liability to be excluded, the Provider's liability is limited to "
        "the amount the User paid for the Software.\n"
        "\n"
        "4. GENERAL TERMS\n"
        "4.1 Governing law. This agreement is governed by the laws of the Provider's place of business, "
        "without regard to its rules on conflicts of law.\n"
        "4.2 Entire agreement. This agreement is the entire agreement between the Provider and the User "
        "about the Software and replaces any earlier understanding. If any provision is held invalid, the "
        "remaining provisions stay in force.\n"
        "4.3 Termination. The User's right to use the Software ends automatically when the User fails to "
        "comply with these terms; the User shall then destroy all copies of the Software.\n"
        "\n"
        "Using the Software means that you accept these terms.");
}
