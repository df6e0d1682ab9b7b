#include "settings/SampleTextField.h"

#include "app/FontUtils.h"

#include <QPalette>

namespace {
// Sizes beyond this would only make the sample unreadable inside its field.
constexpr float kLargestShownSize = 400;
} // namespace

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

void SampleTextField::applyFont()
{
    QFont font = FontUtils::fontFor(mFontName, 0);
    if (mFontSize > 0)
        font.setPointSizeF(double(qMin(mFontSize, kLargestShownSize)));
    setFont(font);
}
