#pragma once

#include <QString>

// The folders the program reads its own files from.
namespace SpecialFolder {
// The application's resources folder: Resources beside the executable's folder, as Frameworks
// is, or the folder given to setResources.
QString Resources();
// Points Resources elsewhere (tests, which run away from bin/); an empty folder goes back to the
// one beside the executable.
void setResources(const QString& folder);
} // namespace SpecialFolder
