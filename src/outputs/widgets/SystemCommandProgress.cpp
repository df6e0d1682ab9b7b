/*
 * Runs one command on a worker while the UI thread waits, first silently and then inside a modal
 * window. The window only records why it closed; runCommand decides after the modal call whether
 * the worker must be stopped. Worker and caller share a CommandRun through a shared pointer, and
 * the outcome is read only after the job has ended.
 */
#include "outputs/widgets/SystemCommandProgress.h"

#include "outputs/SystemCommandGeneration.h"
#include "platform/BackgroundJob.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/ModalService.h"
#include "platform/widgets/WindowPlacement.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <chrono>
#include <future>

namespace {

// What the worker and the window share: the command's kill flag and its outcome.
struct CommandRun
{
    // Stays 0 while the command may go on; runCommand stores 1 to stop it.
    std::atomic<qint64> kill{0};
    // Fulfilled after the outcome is written, so a ready future means that the command is over.
    std::promise<void> finished;
    SystemCallActionTreeNode::CallOutcome outcome;
};

} // namespace

SystemCommandProgress::SystemCommandProgress(const QString& command) : QWidget(nullptr, Qt::Window)
{
    UIThread::check(QStringLiteral("SystemCommandProgress"));
    setObjectName(QStringLiteral("SystemCommandProgress"));
    setWindowTitle(kTitle);
    WindowPlacement::setUpFrame(this, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
                                QSize(kWidth, kHeight));
    setFixedSize(kWidth, kHeight);
    auto* layout = new AnchorLayout(this, QSize(kWidth, kHeight));

    mCommandTextField = new QLineEdit(command, this);
    mCommandTextField->setObjectName(QStringLiteral("commandTextField"));
    mCommandTextField->setReadOnly(true);
    // A command longer than the field is shown from its start.
    mCommandTextField->setCursorPosition(0);
    QPalette fieldPalette = mCommandTextField->palette();
    fieldPalette.setColor(QPalette::Base, Qt::white);
    fieldPalette.setColor(QPalette::Text, Qt::black);
    mCommandTextField->setPalette(fieldPalette);
    layout->place(mCommandTextField, 20, 20, 410, 22, AnchorLayout::kLeftTop);

    mProgressBar = new QProgressBar(this);
    mProgressBar->setObjectName(QStringLiteral("progressBar"));
    // An empty range makes Qt draw a busy bar, as no measure of progress is available here.
    mProgressBar->setRange(0, 0);
    mProgressBar->setTextVisible(false);
    mProgressBar->setFocusPolicy(Qt::NoFocus);
    layout->place(mProgressBar, 20, 54, 410, 20, AnchorLayout::kLeftTop);

    mCancelButton = new QPushButton(kCancelCaption, this);
    mCancelButton->setObjectName(QStringLiteral("cancelButton"));
    mCancelButton->setAutoDefault(false);
    layout->place(mCancelButton, 350, 86, 80, 22, AnchorLayout::kLeftTop);
    connect(mCancelButton, &QPushButton::clicked, this,
            EventGuard::wrap(QStringLiteral("SystemCommandProgress::cancelButton_Pressed"),
                             [this] { cancelButton_Pressed(); }));
    WindowPlacement::centerOnMainScreen(this);
}

SystemCommandProgress::~SystemCommandProgress() = default;

void SystemCommandProgress::cancelButton_Pressed()
{
    // Stops nothing by itself: closing the window ends the modal call, and runCommand then sets
    // the kill flag.
    mCancelRequested = true;
    mCancelButton->setEnabled(false);
    close();
}

void SystemCommandProgress::commandFinished()
{
    // Must be set before close(), because closeEvent takes a window that closes unfinished for a
    // cancelled one.
    mFinished = true;
    close();
}

void SystemCommandProgress::closeEvent(QCloseEvent* event)
{
    // However the window goes, the command stops with it.
    if (!mFinished)
        mCancelRequested = true;
    QWidget::closeEvent(event);
}

void SystemCommandProgress::keyPressEvent(QKeyEvent* event)
{
    // A plain QWidget, unlike a QDialog, does not close on Escape by itself.
    if (event->key() == Qt::Key_Escape) {
        EventGuard::run(QStringLiteral("SystemCommandProgress::cancelButton_Pressed"),
                        [this] { cancelButton_Pressed(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

SystemCallActionTreeNode::CallOutcome
SystemCommandProgress::runCommand(const QString& command, const QString& filePath,
                                  const SystemCallActionTreeNode::Inputs& inputs)
{
    UIThread::check(QStringLiteral("SystemCommandProgress::runCommand"));
    auto run = std::make_shared<CommandRun>();
    std::future<void> finished = run->finished.get_future();
    SystemCommandProgress window(command);
    SystemCallActionTreeNode::Inputs own = inputs;
    // The flag is set in a copy, since the caller's inputs are const. It points into the shared
    // run, which the worker's closure keeps alive.
    own.killFlag = &run->kill;
    QPointer<SystemCommandProgress> shown(&window);
    {
        // The worker reads the inputs only while this call waits for it.
        BackgroundJob job(&window, [run, command, filePath, own, shown](BackgroundJob::State&) {
            run->outcome = SystemCommandGeneration::runHere(command, filePath, own);
            run->finished.set_value();
            return std::function<void()>([shown] {
                if (shown)
                    shown->commandFinished();
            });
        });
        // This wait blocks the UI thread, for 250 ms at most. A command of 100 ms returns without
        // a window; one of 2 s gets its window after the first 250 ms.
        if (finished.wait_for(std::chrono::milliseconds(kQuietMs)) != std::future_status::ready) {
            ModalService::instance().showModal(&window);
            // The window closes both when the command ends and when the user cancels. Only a
            // command still unfinished here is told to stop, so a cancel that comes just after the
            // end leaves the finished outcome as it is.
            if (finished.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                run->kill.store(1);
        }
        // Also needed after a cancel: the worker may still be using the inputs and writing the
        // outcome until it has noticed the flag. The wait has no time limit.
        job.wait();
    }
    return std::move(run->outcome);
}
