/*
 * Builds the path of a PNG once and has get() check the thread only while nothing is cached; a
 * failed look-up counts in mLoads too.
 */
#include "app/PictureResource.h"

#include "platform/UIThread.h"

#include <QFile>

PictureResource::PictureResource(QString name, QString folder)
    : mPath(folder + QLatin1Char('/') + name + QStringLiteral(".png"))
{
}

QPixmap PictureResource::get()
{
    if (!mCached.isNull())
        return mCached;
    UIThread::check(QStringLiteral("A picture"));
    ++mLoads;
    if (QFile::exists(mPath))
        mCached = QPixmap(mPath);
    return mCached;
}
