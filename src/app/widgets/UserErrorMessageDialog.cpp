#include "app/widgets/UserErrorMessageDialog.h"

#include "platform/UIThread.h"
#include "platform/widgets/LongTextCut.h"
#include "platform/widgets/ModalService.h"

UserErrorMessageDialog::UserErrorMessageDialog(const QString& message)
{
    UIThread::check(QStringLiteral("UserErrorMessageDialog"));
    MessageDialogRequest request;
    request.icon = MessageDialogRequest::Icon::Caution;
    request.actionCaption = kButtonCaption;
    // A box lays a long line out in minutes; the start of the message and how much is left out.
    request.message = LongTextCut::shown(message);
    request.title = kTitle;
    ModalService::instance().showMessage(request);
}
