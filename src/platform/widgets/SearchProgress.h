#pragma once

#include <QString>
#include <atomic>
#include <functional>

class QWidget;

// Runs a search of a window's data on another thread so the window stays live: a search still going
// after kShowAfterMs shows a modal "Searching" window whose Cancel ends it. The find bar of the
// results and the table window's search share it.
class SearchProgress
{
public:
    static constexpr int kShowAfterMs = 400;
    static inline const QString kText = QStringLiteral("Searching");
    static inline const QString kCancelCaption = QStringLiteral("Cancel");

    // The work gets the cancel flag to ask; it must hold a share of all it reads, since after a
    // Cancel it may go on until its next look at the flag. The progress window, under owner's
    // window, is named objectName. True when the work ended, whose failure is thrown here; false
    // when it was cancelled or the owner went meanwhile, and its outcome must not be read then.
    static bool run(QWidget* owner, const QString& objectName,
                    std::function<void(const std::atomic<bool>* cancel)> work);
};
