#pragma once

#include "platform/widgets/ModalService.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

class QWidget;

// A modal service for tests: every request is recorded and answered at once from queued answers
// (or defaults), so nothing blocks. Install it with ScopedModalService.
class TestModalService : public ModalService
{
public:
    struct ShownWindow
    {
        QPointer<QWidget> window;
        QString title;
    };

    MessageDialogButton showMessage(const MessageDialogRequest& request) override;
    QString getOpenFileName(QWidget* parent, const FileDialogRequest& request) override;
    QString getSaveFileName(QWidget* parent, const FileDialogRequest& request) override;
    bool selectColor(QWidget* parent, Color& color, const QString& prompt, bool withAlpha = false) override;
    // Records the request and makes onColor the open panel's receiver; returns at once.
    void showColorPanel(QWidget* owner, const ColorPanelRequest& request,
                        std::function<void(const Color&)> onColor) override;
    void showModal(QWidget* window) override;
    // Answers like showModal, then runs onClosed: the caller sees the window close at once.
    void openModal(QWidget* window, std::function<void()> onClosed) override;
    void closeColorPanel() override;
    // The user choosing a colour in the open colour panel; false when no panel is open.
    bool chooseInColorPanel(const Color& color);
    bool colorPanelOpen() const { return bool(mColorPanelReceiver); }
    QString clipboardText() override { return clipboard; }
    void setClipboardText(const QString& text) override { clipboard = text; }

    // Run with each message before it is answered, as the user would see it.
    std::function<void(const MessageDialogRequest&)> onShowMessage;
    // Answers, taken front first; an empty queue gives the default (Action, "", cancel).
    std::deque<MessageDialogButton> messageAnswers;
    std::deque<QString> openFileAnswers;
    std::deque<QString> saveFileAnswers;
    // An empty optional means the user cancelled the picker.
    std::deque<std::optional<Color>> colorAnswers;
    // Run while a window "is shown modally" (fill fields, press buttons); then the window is
    // closed unless the answer already closed it. Queued answers are taken front first, one per
    // window; when none is queued, onShowModal answers. A progress window no answer takes is left
    // to close when its work ends.
    std::deque<std::function<void(QWidget*)>> modalAnswers;
    std::function<void(QWidget*)> onShowModal;

    QList<MessageDialogRequest> messages;
    QList<FileDialogRequest> openFileRequests;
    QList<FileDialogRequest> saveFileRequests;
    // The modal colour requests.
    QStringList colorPrompts;
    // Whether each modal colour request offered an opacity control.
    QList<bool> colorAlphaOffered;
    // Each showing of the colour panel, with the window it was shown for.
    QList<ColorPanelRequest> colorPanelRequests;
    QList<QPointer<QWidget>> colorPanelOwners;
    QList<ShownWindow> modalWindows;
    QString clipboard;
    // Every call of closeColorPanel, with a panel open or not.
    int colorPanelCloses = 0;

private:
    std::function<void(const Color&)> mColorPanelReceiver;
};

// Installs a service for the scope of a test and restores the previous one.
class ScopedModalService
{
public:
    explicit ScopedModalService(std::shared_ptr<ModalService> service = std::make_shared<TestModalService>());
    ~ScopedModalService();
    ScopedModalService(const ScopedModalService&) = delete;
    ScopedModalService& operator=(const ScopedModalService&) = delete;

    // The installed double (nullptr when another kind of service was installed).
    TestModalService* operator->() const { return mDouble; }
    TestModalService& get() const { return *mDouble; }

private:
    std::shared_ptr<ModalService> mService;
    std::shared_ptr<ModalService> mPrevious;
    TestModalService* mDouble;
};
