#pragma once

#include "actions/SystemCallActionTreeNode.h"

#include <QWidget>

class QLineEdit;
class QProgressBar;
class QPushButton;

// The modal window shown while a post-run system command runs: the command, an animated bar and
// Cancel (also Escape or closing the window), which stops the command and everything it started.
// The command runs on a worker, so the application keeps drawing and answering while it runs.
class SystemCommandProgress : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Running System Command...");
    static inline const QString kCancelCaption = QStringLiteral("Cancel");
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 128;
    // A command that ends within this time shows no window at all.
    static constexpr int kQuietMs = 250;

    explicit SystemCommandProgress(const QString& command);
    ~SystemCommandProgress() override;

    // Runs the command on a worker and returns what it gave; shows the window modally while it runs.
    // A cancelled command ends with its error line ("The system command was cancelled").
    static SystemCallActionTreeNode::CallOutcome runCommand(const QString& command, const QString& filePath,
                                                            const SystemCallActionTreeNode::Inputs& inputs);

    QPushButton* cancelButton() const { return mCancelButton; }
    QLineEdit* commandTextField() const { return mCommandTextField; }
    QProgressBar* progressBar() const { return mProgressBar; }

    void cancelButton_Pressed();
    // The worker is done: the window closes.
    void commandFinished();
    bool cancelRequested() const { return mCancelRequested; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* mCancelButton;
    QLineEdit* mCommandTextField;
    QProgressBar* mProgressBar;
    bool mFinished = false;
    bool mCancelRequested = false;
};
