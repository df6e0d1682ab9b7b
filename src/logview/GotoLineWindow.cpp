#include "logview/GotoLineWindow.h"

#include "logview/mainWindow.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/WindowPlacement.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

const QString GotoLineWindow::kTitle = QStringLiteral("Goto Line/Mark");

namespace {

// The dialog's own row; a refusal adds a line of text under it while it is shown.
constexpr QSize kDesignSize{332, 28};
constexpr QRect kMessageRect{8, 26, 316, 18};
constexpr int kHeightWithMessage = 46;

} // namespace

GotoLineWindow::GotoLineWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("GotoLineWindow"));
    setWindowTitle(kTitle);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kDesignSize);

    mOk = new QPushButton(QStringLiteral("OK"), this);
    mOk->setObjectName(QStringLiteral("okButton"));
    mOk->setGeometry(217, 2, 26, 22);
    mOk->setDefault(true);
    mCancel = new QPushButton(QStringLiteral("Cancel"), this);
    mCancel->setObjectName(QStringLiteral("cancelButton"));
    mCancel->setGeometry(247, 2, 80, 22);
    mCombo = new QComboBox(this);
    mCombo->setObjectName(QStringLiteral("lineMarkCombo"));
    mCombo->setEditable(true);
    mCombo->setCompleter(nullptr);
    mCombo->setInsertPolicy(QComboBox::NoInsert);
    mCombo->setGeometry(8, 2, 205, 22);
    mMessage = new QLabel(this);
    mMessage->setObjectName(QStringLiteral("messageLabel"));
    mMessage->setGeometry(kMessageRect);
    mMessage->hide();
    setTabOrder(mOk, mCancel);
    setTabOrder(mCancel, mCombo);

    guardedConnect(mOk, &QPushButton::clicked, this, &GotoLineWindow::okButton_Pressed,
                   QStringLiteral("GotoLineWindow::okButton_Pressed"));
    guardedConnect(mCancel, &QPushButton::clicked, this, &GotoLineWindow::cancelButton_Pressed,
                   QStringLiteral("GotoLineWindow::cancelButton_Pressed"));
    guardedConnect(mCombo->lineEdit(), &QLineEdit::returnPressed, this, &GotoLineWindow::okButton_Pressed,
                   QStringLiteral("GotoLineWindow::okButton_Pressed"));
    // The message is about the entry it refused; typing another one takes it away.
    guardedConnect(mCombo->lineEdit(), &QLineEdit::textEdited, this, &GotoLineWindow::clearRefusal,
                   QStringLiteral("GotoLineWindow::clearRefusal"));
    WindowPlacement::centerOnMainScreen(this);
}

bool GotoLineWindow::lineForText(const QString& text, qint64& line)
{
    bool ok = false;
    const qint64 typed = text.trimmed().toLongLong(&ok);
    if (!ok || typed == std::numeric_limits<qint64>::min())
        return false;
    line = typed - 1;
    return true;
}

void GotoLineWindow::okButton_Pressed()
{
    mainWindow* window = mainWindow::existingInstance();
    const qint64 lineCount = window && window->fileSource ? window->fileSource->lineCount() : 0;
    qint64 line = 0;
    if (!lineForText(mCombo->currentText(), line) || !window || !window->gotoLine(line)) {
        showRefusal(lineCount);
        return;
    }
    clearRefusal();
}

void GotoLineWindow::showRefusal(qint64 lineCount)
{
    mMessage->setText(lineCount > 0 ? kNotALineMessage.arg(lineCount) : kNoLinesMessage);
    mMessage->show();
    setFixedSize(kDesignSize.width(), kHeightWithMessage);
    // The next try starts over the refused entry.
    mCombo->lineEdit()->selectAll();
    mCombo->setFocus(Qt::OtherFocusReason);
}

void GotoLineWindow::clearRefusal()
{
    if (mMessage->isHidden())
        return;
    mMessage->hide();
    mMessage->clear();
    setFixedSize(kDesignSize);
}

void GotoLineWindow::cancelButton_Pressed()
{
    hide();
    close();
}

void GotoLineWindow::keyPressEvent(QKeyEvent* event)
{
    guardedEvent("GotoLineWindow::keyPressEvent", [&] {
        if (event->key() == Qt::Key_Escape) {
            cancelButton_Pressed();
            return;
        }
        QWidget::keyPressEvent(event);
    });
}
