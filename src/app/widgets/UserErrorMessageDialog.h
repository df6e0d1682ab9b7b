#pragma once

#include <QString>

// The alert that tells the user of one failure: creating it shows a caution box titled "Uh-oh!"
// with the message and one "Ok" button, and returns when the user has dismissed it.
class UserErrorMessageDialog
{
public:
    static inline const QString kTitle = QStringLiteral("Uh-oh!");
    static inline const QString kButtonCaption = QStringLiteral("Ok");

    explicit UserErrorMessageDialog(const QString& message);
};
