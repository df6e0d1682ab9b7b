/*
 * A small tool window of fixed size that turns a typed line number into a jump of the log view.
 * The OK button and Return in the edit field both lead to okButton_Pressed, which parses the text
 * through lineForText and hands the 0-based line to the main window. Cancel and Escape both lead
 * to cancelButton_Pressed.
 */
#include "logview/GotoLineWindow.h"

#include "logview/mainWindow.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/WindowPlacement.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

const QString GotoLineWindow::kTitle = QStringLiteral("Goto Line/Mark");

namespace {

// The dialog never grows: it tells the user nothing, whatever is typed.
constexpr QSize kDesignSize{332, 28};

} // namespace

GotoLineWindow::GotoLineWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("GotoLineWindow"));
    setWindowTitle(kTitle);
    // Closing also deletes the window, so a plain pointer to it must not be used after
    // cancelButton_Pressed.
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
    setTabOrder(mOk, mCancel);
    setTabOrder(mCancel, mCombo);

    guardedConnect(mOk, &QPushButton::clicked, this, &GotoLineWindow::okButton_Pressed,
                   QStringLiteral("GotoLineWindow::okButton_Pressed"));
    guardedConnect(mCancel, &QPushButton::clicked, this, &GotoLineWindow::cancelButton_Pressed,
                   QStringLiteral("GotoLineWindow::cancelButton_Pressed"));
    // A plain QWidget does not press its default button on Return as a QDialog does, so the edit
    // field's signal is connected to the same method.
    guardedConnect(mCombo->lineEdit(), &QLineEdit::returnPressed, this, &GotoLineWindow::okButton_Pressed,
                   QStringLiteral("GotoLineWindow::okButton_Pressed"));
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
    qint64 line = 0;
    // A text that is not a number changes nothing and leaves the dialog open.
    if (!lineForText(mCombo->currentText(), line))
        return;
    if (mainWindow* window = mainWindow::existingInstance())
        window->gotoLine(line);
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
