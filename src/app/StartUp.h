#pragma once

#include <QString>

// What the program tells when it cannot start: without a graphical session Qt would abort with a
// word about a broken installation, so the program ends with kStartFailedStatus and says why on
// standard error.
namespace StartUp {

inline const QString kNeedsGraphicalSession =
    QStringLiteral("Skelvane needs a graphical session (X11 or Wayland).");
constexpr int kStartFailedStatus = 2;

} // namespace StartUp
