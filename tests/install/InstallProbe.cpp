// Stands in the installed bin/ folder beside the app and tells where the app looks for its
// line-search library, as the app itself works it out, and whether the library lies there.
#include "logfile/RipGrepEngine.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QString library = RipGrepEngine().libraryPath();
    std::printf("%s (%s)\n", qPrintable(library), QFileInfo(library).isFile() ? "found" : "missing");
    return 0;
}
