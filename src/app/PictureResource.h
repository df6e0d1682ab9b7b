#pragma once

#include <QPixmap>
#include <QString>

// One picture of the application's resources, loaded by name on first use and kept for the rest of
// the process; a load that found nothing is tried again at the next call.
class PictureResource
{
public:
    // name without extension; the picture is looked up as ":/pictures/<name>.png" unless
    // folder names another place (tests).
    explicit PictureResource(QString name, QString folder = QStringLiteral(":/pictures"));

    QPixmap get();
    int loadCount() const { return mLoads; }

private:
    QString mPath;
    QPixmap mCached;
    int mLoads = 0;
};
