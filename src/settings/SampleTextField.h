#pragma once

#include <QLineEdit>
#include <QString>

// The read-only sample text of the font choices. It holds the pending font name and size as
// given, which a QFont cannot (a size of 0 stands for the default size, a name may be one that no
// installed font has), and draws itself in the font they make.
class SampleTextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit SampleTextField(QWidget* parent = nullptr);

    QString FontName() const { return mFontName; }
    void setFontName(const QString& name);
    // Points; 0 is the default size.
    float FontSize() const { return mFontSize; }
    void setFontSize(float size);
    // The size as a whole number of points, cut toward zero; a size past the 64-bit range (a huge
    // stored size comes back through the float a little larger) gives the range's end.
    qint64 wholePoints() const;

private:
    void applyFont();

    QString mFontName = QStringLiteral("System");
    float mFontSize = 0;
};
