#pragma once

#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTextEdit;

// The error window that lists a summary and the first lines of a list of details. Callers fill
// it with setSummary and setDetails, build the text with init, then call ShowModal.
class ErrorMsgDialog : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Oh-oh...!!!");
    static inline const QString kCaption = QStringLiteral("Oh-oh .....!  Issues were encountered:");
    static inline const QString kOkCaption = QStringLiteral("OK");

    explicit ErrorMsgDialog(QWidget* parent = nullptr);

    void setSummary(const QString& summary);
    void setDetails(const QStringList& details);
    // Fills the text area with the summary and the first count detail lines, each followed by an
    // empty line; a count of 0 or less lists none.
    void init(qint64 count);
    // Shows the window application-modal (through the modal service); returns when it has closed.
    void ShowModal();

    QTextEdit* DetailsTextArea() const { return mDetailsTextArea; }
    QLabel* ContextInfoLabel() const { return mContextInfoLabel; }
    QPushButton* OkButton() const { return mOkButton; }

    const QString& errorSummary() const { return mErrorSummary; }
    const QStringList& details() const { return mDetails; }

    void OkButton_Pressed();

private:
    QString mErrorSummary;
    QStringList mDetails;
    QTextEdit* mDetailsTextArea;
    QLabel* mContextInfoLabel;
    QPushButton* mOkButton;
};
