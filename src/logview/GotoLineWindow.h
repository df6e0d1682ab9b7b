#pragma once

#include <QWidget>

class QComboBox;
class QPushButton;

// The floating "Goto Line/Mark" dialog: a line number typed from 1; OK moves the main window's
// log view there and stays open, Cancel closes the dialog. Made with the main window as its
// parent, it stays above that window without holding its input.
class GotoLineWindow : public QWidget
{
    Q_OBJECT

public:
    explicit GotoLineWindow(QWidget* parent = nullptr);

    static const QString kTitle;

    QPushButton* okButton() const { return mOk; }
    QPushButton* cancelButton() const { return mCancel; }
    QComboBox* lineMarkCombo() const { return mCombo; }

    void okButton_Pressed();
    void cancelButton_Pressed();

    // The 0-based line of a typed text, or false when the text is not a whole number.
    static bool lineForText(const QString& text, qint64& line);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* mOk;
    QPushButton* mCancel;
    QComboBox* mCombo;
};
