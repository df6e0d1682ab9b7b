#pragma once

#include "platform/Color.h"

#include <QSize>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

// What a message box shows: the icon, the texts and up to three buttons. An empty caption means
// the button is not shown; the action button is always shown.
struct MessageDialogRequest
{
    enum class Icon { Note, Caution, Stop, Question };

    Icon icon = Icon::Note;
    QString title;
    QString message;
    QString explanation;
    QString actionCaption = QStringLiteral("OK");
    QString cancelCaption;
    QString alternateCaption;
};

enum class MessageDialogButton { Action, Cancel, Alternate };

// What the colour panel opens on.
struct ColorPanelRequest
{
    Color start;
    QString title;
    // Whether the panel offers a control for the colour's opacity.
    bool withAlpha = false;
    QSize size{230, 415};
};

struct FileDialogRequest
{
    QString caption;
    // A folder, or a folder plus a suggested file name for saving.
    QString initialPath;
    // Qt filter text, e.g. "XML files (*.xml);;All files (*)".
    QString filter;
};

// Every modal interaction of the system goes through the one installed service: message boxes,
// file dialogs, the colour picker, the clipboard and showing a window modally. Tests install a
// double that answers at once, so no test ever runs a blocking modal loop.
class ModalService
{
public:
    virtual ~ModalService() = default;

    // The installed service; the real one unless a test installed another.
    static ModalService& instance();
    // Installs a service and returns the previous one (nullptr restores the real service).
    static std::shared_ptr<ModalService> install(std::shared_ptr<ModalService> service);

    virtual MessageDialogButton showMessage(const MessageDialogRequest& request) = 0;
    // Empty text when the user cancelled.
    virtual QString getOpenFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    virtual QString getSaveFileName(QWidget* parent, const FileDialogRequest& request) = 0;
    // A modal colour choice. Returns false when the user cancelled; color holds the starting colour
    // and receives the choice. withAlpha offers a control for the colour's opacity.
    virtual bool selectColor(QWidget* parent, Color& color, const QString& prompt,
                             bool withAlpha = false) = 0;
    // Opens the application's one colour panel on the request and returns at once. The panel is
    // not modal and stays usable beside the modal window owner: from now on every colour the
    // user chooses there goes to onColor, until the panel is shown again (then to the new
    // onColor) or closed. It has no cancel: closing it keeps the last colour chosen.
    virtual void showColorPanel(QWidget* owner, const ColorPanelRequest& request,
                                std::function<void(const Color&)> onColor) = 0;
    // Shows the window application-modal and returns when it has closed (or been hidden).
    virtual void showModal(QWidget* window) = 0;
    // Shows the window application-modal and returns at once; onClosed runs once, when the window
    // has closed, been hidden or been destroyed. The caller keeps the window alive until then.
    // A service without a non-blocking form runs showModal and then onClosed.
    virtual void openModal(QWidget* window, std::function<void()> onClosed);
    // Closes the colour panel that is open, which then reports no more colours; nothing when none is.
    virtual void closeColorPanel() {}

    virtual QString clipboardText() = 0;
    virtual void setClipboardText(const QString& text) = 0;

    // The plain message box: the text and an OK button.
    void messageBox(const QString& text);
};

// The service that shows real Qt dialogs.
class QtModalService : public ModalService
{
public:
    MessageDialogButton showMessage(const MessageDialogRequest& request) override;
    QString getOpenFileName(QWidget* parent, const FileDialogRequest& request) override;
    QString getSaveFileName(QWidget* parent, const FileDialogRequest& request) override;
    bool selectColor(QWidget* parent, Color& color, const QString& prompt, bool withAlpha = false) override;
    void showColorPanel(QWidget* owner, const ColorPanelRequest& request,
                        std::function<void(const Color&)> onColor) override;
    void showModal(QWidget* window) override;
    void openModal(QWidget* window, std::function<void()> onClosed) override;
    void closeColorPanel() override;
    QString clipboardText() override;
    void setClipboardText(const QString& text) override;
};
