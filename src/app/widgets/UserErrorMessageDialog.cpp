#include "app/widgets/UserErrorMessageDialog.h"

#include "platform/UIThread.h"
#include "platform/widgets/ModalService.h"

UserErrorMessageDialog::UserErrorMessageDialog(const QString& message)
{
    UIThread::check(QStringLiteral("UserErrorMessageDialog"));
    MessageDialogRequest request;
    request.icon = MessageDialogRequest::Icon::Caution;
    request.actionCaption = kButtonCaption;
    request.message = message;
    request.title = kTitle;
    ModalService::instance().showMessage(request);
}
