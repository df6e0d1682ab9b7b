/*
 * Lays out a red caption, a text area and an OK button, and keeps the summary and details apart
 * from the text on show. The setters only store their values; init turns them into text, so a
 * change made after init stays invisible until init runs again. ShowModal then hands the window to
 * the modal service, and the OK button closes it.
 */
#include "app/widgets/ErrorMsgDialog.h"

#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/HiddenSelection.h"
#include "platform/widgets/LongTextCut.h"
#include "platform/widgets/ModalService.h"
#include "platform/widgets/WindowPlacement.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {
const QString kEol = QStringLiteral("\n");
}

ErrorMsgDialog::ErrorMsgDialog(QWidget* parent) : QWidget(parent, Qt::Window)
{
    UIThread::check(QStringLiteral("ErrorMsgDialog"));
    setObjectName(QStringLiteral("ErrorMsgDialog"));
    setWindowTitle(kTitle);
    WindowPlacement::setUpFrame(
        this, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
        QSize(600, 400));

    auto* layout = new AnchorLayout(this, QSize(600, 400));

    mDetailsTextArea = new QTextEdit(this);
    mDetailsTextArea->setObjectName(QStringLiteral("DetailsTextArea"));
    mDetailsTextArea->setAcceptRichText(true);
    mDetailsTextArea->setLineWrapMode(QTextEdit::WidgetWidth);
    mDetailsTextArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mDetailsTextArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this the Tab key would type a tab into the text area instead of moving on to the
    // button.
    mDetailsTextArea->setTabChangesFocus(true);
    QPalette areaPalette = mDetailsTextArea->palette();
    areaPalette.setColor(QPalette::Base, Qt::white);
    areaPalette.setColor(QPalette::Text, Qt::black);
    mDetailsTextArea->setPalette(areaPalette);
    hideSelectionWithoutFocus(mDetailsTextArea, Qt::white, Qt::black);
    // The numbers are relative to the 600 by 400 design size: 20 pixels stay free on the left and
    // right, and 400 - 63 - 292 = 45 below, where the button sits.
    layout->place(mDetailsTextArea, 20, 63, 560, 292, AnchorLayout::kAllEdges);

    mContextInfoLabel = new QLabel(kCaption, this);
    mContextInfoLabel->setObjectName(QStringLiteral("ContextInfoLabel"));
    QFont captionFont = mContextInfoLabel->font();
    captionFont.setPointSize(16);
    captionFont.setBold(true);
    mContextInfoLabel->setFont(captionFont);
    QPalette labelPalette = mContextInfoLabel->palette();
    labelPalette.setColor(QPalette::WindowText, QColor(0xFF, 0x00, 0x00));
    mContextInfoLabel->setPalette(labelPalette);
    mContextInfoLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    layout->place(mContextInfoLabel, 20, 20, 560, 20, AnchorLayout::kLeftTop);

    mOkButton = new QPushButton(kOkCaption, this);
    mOkButton->setObjectName(QStringLiteral("OkButton"));
    mOkButton->setDefault(true);
    mOkButton->setAutoDefault(true);
    layout->place(mOkButton, 20, 367, 80, 22, AnchorLayout::kLeftTop);
    guardedConnect(mOkButton, &QPushButton::clicked, this, &ErrorMsgDialog::OkButton_Pressed,
                   QStringLiteral("ErrorMsgDialog::OkButton_Pressed"));

    setTabOrder(mDetailsTextArea, mOkButton);
    WindowPlacement::centerOnMainScreen(this);
}

void ErrorMsgDialog::setSummary(const QString& summary)
{
    mErrorSummary = summary;
}

void ErrorMsgDialog::setDetails(const QStringList& details)
{
    mDetails = details;
}

void ErrorMsgDialog::init(qint64 count)
{
    UIThread::check(QStringLiteral("ErrorMsgDialog"));
    // A text area lays a long line out in minutes (a failed pattern of megabytes is quoted in its
    // message): each text shows its start and how much is left out.
    QString text = LongTextCut::shown(mErrorSummary) + kEol + kEol;
    // The bound keeps the index inside the list: with three details a count of 10 lists three and
    // a count of -1 lists none. A summary S with details A and B and a count of 1 gives S, an
    // empty line, A and an empty line.
    const qint64 shown = qBound<qint64>(0, count, mDetails.size());
    for (qint64 i = 0; i < shown; ++i)
        text += LongTextCut::shown(mDetails.at(i)) + kEol + kEol;
    // Plain text although the area accepts rich text, so angle brackets in a message or a quoted
    // pattern appear as typed. It also replaces the text of an earlier init.
    mDetailsTextArea->setPlainText(text);
}

void ErrorMsgDialog::ShowModal()
{
    ModalService::instance().showModal(this);
}

void ErrorMsgDialog::OkButton_Pressed()
{
    close();
}
