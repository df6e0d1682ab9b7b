#include "settings/SampleTextField.h"

#include "app/FontUtils.h"

#include <QPalette>
#include <cmath>
#include <limits>

SampleTextField::SampleTextField(QWidget* parent) : QLineEdit(parent)
{
    setReadOnly(true);
    setFrame(true);
    // The sample is black on white in either appearance, like the other text fields.
    QPalette fixed = palette();
    fixed.setColor(QPalette::Base, Qt::white);
    fixed.setColor(QPalette::Text, Qt::black);
    setPalette(fixed);
    applyFont();
}

void SampleTextField::setFontName(const QString& name)
{
    mFontName = name;
    applyFont();
}

void SampleTextField::setFontSize(float size)
{
    mFontSize = size;
    applyFont();
}

qint64 SampleTextField::wholePoints() const
{
    const double points = std::trunc(double(mFontSize));
    // 2^63 is the first double past the range; the lowest end is exactly -2^63.
    constexpr double kPastTheRange = 9223372036854775808.0;
    if (!(points < kPastTheRange))
        return std::numeric_limits<qint64>::max();
    if (points < -kPastTheRange)
        return std::numeric_limits<qint64>::min();
    return qint64(points);
}

void SampleTextField::applyFont()
{
    QFont font = FontUtils::fontFor(mFontName, 0);
    // Past the largest font the program makes, the font engines measure nonsense.
    if (mFontSize > 0)
        font.setPointSizeF(qMin(double(mFontSize), double(FontUtils::kLargestPointSize)));
    setFont(font);
}
