#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

// The floating "Goto Line/Mark" dialog: a line number typed from 1; OK moves the main window's
// log view there and stays open, Cancel closes the dialog. An entry that is no line of the file
// is refused with a message under the field, and the dialog stays open for another try.
class GotoLineWindow : public QWidget
{
    Q_OBJECT

public:
    explicit GotoLineWindow(QWidget* parent = nullptr);

    static const QString kTitle;
    static inline const QString kNotALineMessage =
        QStringLiteral("Not a line: type a whole number from 1 to %1");
    static inline const QString kNoLinesMessage = QStringLiteral("The file has no lines to go to");

    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }
    QComboBox* lineMarkCombo() const { return mCombo; }
    // Why the last entry was refused; hidden while there is nothing to say.
    QLabel* messageLabel() const { return mMessage; }

    void okButton_Pressed();
    void cancelButton_Pressed();

    // The 0-based line of a typed text, or false when the text is not a whole number.
    static bool lineForText(const QString& text, qint64& line);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showRefusal(qint64 lineCount);
    void clearRefusal();

    QPushButton* mOk;
    QPushButton* mCancel;
    QComboBox* mCombo;
    QLabel* mMessage;
};
