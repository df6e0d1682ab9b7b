#include "platform/widgets/ColorPanel.h"

#include "platform/widgets/EventGuard.h"

#include <QCloseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <array>

namespace {

constexpr int kMargin = 10;
constexpr int kFieldHeight = 200;
constexpr int kBarHeight = 16;
constexpr int kGap = 8;
constexpr int kSwatchesPerRow = 8;
constexpr int kSwatchHeight = 20;
constexpr int kSwatchGap = 2;
constexpr int kPreviewWidth = 96;
constexpr int kPreviewHeight = 48;
constexpr int kHexHeight = 24;
constexpr int kLastHue = 359;
constexpr int kFull = 255;

constexpr std::array<QRgb, ColorPanel::kBasicColorCount> kBasicColors = {
    0xFF000000, 0xFF404040, 0xFF808080, 0xFFC0C0C0, 0xFFFFFFFF, 0xFF800000, 0xFFFF0000, 0xFFFF8000,
    0xFFFFFF00, 0xFF008000, 0xFF00FF00, 0xFF00FFFF, 0xFF0000FF, 0xFF000080, 0xFF800080, 0xFFFF00FF,
};

int scaled(int offset, int span, int top)
{
    if (span <= 1)
        return 0;
    return std::clamp(offset * top / (span - 1), 0, top);
}

// A grey-and-white board under a colour, so its opacity shows.
void paintBoard(QPainter& painter, const QRect& area)
{
    constexpr int kSquare = 6;
    painter.fillRect(area, Qt::white);
    for (int y = area.top(); y <= area.bottom(); y += kSquare)
        for (int x = area.left(); x <= area.right(); x += kSquare)
            if (((x - area.left()) / kSquare + (y - area.top()) / kSquare) % 2 == 0)
                painter.fillRect(QRect(x, y, kSquare, kSquare).intersected(area), QColor(0xCC, 0xCC, 0xCC));
}

// "#RRGGBB", or "#AARRGGBB" where the opacity is offered; the '#' optional.
bool parseHex(QString text, bool withAlpha, QColor& out)
{
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    if (text.size() != (withAlpha ? 8 : 6))
        return false;
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok)
        return false;
    out = text.size() == 6 ? QColor::fromRgb(QRgb(value | 0xFF000000u)) : QColor::fromRgba(QRgb(value));
    return true;
}

} // namespace

ColorPanel::ColorPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ColorPanel"));
    mHex = new QLineEdit(this);
    mHex->setObjectName(QStringLiteral("hexField"));
    mHex->setMaxLength(9);
    connect(mHex, &QLineEdit::textEdited, this,
            EventGuard::wrap(QStringLiteral("ColorPanel::hexEdited"),
                             [this](const QString& text) { hexEdited(text); }));
    resize(kDefaultSize);
    showHex();
}

QRect ColorPanel::fieldRect() const
{
    return QRect(kMargin, kMargin, width() - 2 * kMargin, kFieldHeight);
}

QRect ColorPanel::hueRect() const
{
    return QRect(kMargin, fieldRect().bottom() + 1 + kGap, width() - 2 * kMargin, kBarHeight);
}

QRect ColorPanel::alphaRect() const
{
    // The opacity bar keeps its place when it is not offered, so nothing else moves.
    return QRect(kMargin, hueRect().bottom() + 1 + kGap, width() - 2 * kMargin, kBarHeight);
}

QRect ColorPanel::swatchRect(int index) const
{
    const int step = (width() - 2 * kMargin + kSwatchGap) / kSwatchesPerRow;
    const int row = index / kSwatchesPerRow;
    const int column = index % kSwatchesPerRow;
    const int top = alphaRect().bottom() + 1 + kGap + 2;
    return QRect(kMargin + column * step, top + row * (kSwatchHeight + kSwatchGap), step - kSwatchGap,
                 kSwatchHeight);
}

QRect ColorPanel::previewRect() const
{
    const int top = swatchRect(kBasicColorCount - 1).bottom() + 1 + kGap + 4;
    return QRect(kMargin, top, kPreviewWidth, kPreviewHeight);
}

QColor ColorPanel::basicColor(int index)
{
    return QColor::fromRgba(kBasicColors.at(size_t(index)));
}

void ColorPanel::setColor(const QColor& color)
{
    mColor = color.isValid() ? color.toRgb() : QColor(Qt::white);
    if (mColor.hsvSaturation() > 0)
        mHue = mColor.hsvHue();
    showHex();
    update();
}

void ColorPanel::setAlphaShown(bool shown)
{
    mAlphaShown = shown;
    showHex();
    update();
}

void ColorPanel::choose(const QColor& color)
{
    QColor chosen = color.toRgb();
    if (!mAlphaShown)
        chosen.setAlpha(kFull);
    if (chosen.rgba() == mColor.rgba()) {
        update();
        return;
    }
    mColor = chosen;
    showHex();
    update();
    EventGuard::run(QStringLiteral("ColorPanel::colorChosen"), [this, chosen] {
        if (colorChosen)
            colorChosen(chosen);
    });
}

void ColorPanel::pointAt(Area pressed, const QPoint& at)
{
    const int saturation = std::max(mColor.hsvSaturation(), 0);
    const int value = mColor.value();
    switch (pressed) {
    case Area::Field: {
        const QRect area = fieldRect();
        choose(QColor::fromHsv(mHue, scaled(at.x() - area.left(), area.width(), kFull),
                               kFull - scaled(at.y() - area.top(), area.height(), kFull), mColor.alpha()));
        break;
    }
    case Area::Hue: {
        const QRect area = hueRect();
        mHue = scaled(at.x() - area.left(), area.width(), kLastHue);
        choose(QColor::fromHsv(mHue, saturation, value, mColor.alpha()));
        break;
    }
    case Area::Alpha: {
        const QRect area = alphaRect();
        QColor faded = mColor;
        faded.setAlpha(scaled(at.x() - area.left(), area.width(), kFull));
        choose(faded);
        break;
    }
    case Area::None:
        break;
    }
}

void ColorPanel::showHex()
{
    if (mHex)
        mHex->setText(mColor.name(mAlphaShown ? QColor::HexArgb : QColor::HexRgb).toUpper());
}

void ColorPanel::hexEdited(const QString& text)
{
    QColor typed;
    if (!parseHex(text.trimmed(), mAlphaShown, typed))
        return;
    if (typed.hsvSaturation() > 0)
        mHue = typed.hsvHue();
    const int cursor = mHex->cursorPosition();
    choose(typed);
    // What the user is typing stays as typed.
    mHex->setText(text);
    mHex->setCursorPosition(cursor);
}

void ColorPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint at = event->position().toPoint();
    if (fieldRect().contains(at))
        mDragging = Area::Field;
    else if (hueRect().contains(at))
        mDragging = Area::Hue;
    else if (mAlphaShown && alphaRect().contains(at))
        mDragging = Area::Alpha;
    else
        mDragging = Area::None;
    if (mDragging != Area::None) {
        pointAt(mDragging, at);
        return;
    }
    for (int i = 0; i < kBasicColorCount; ++i)
        if (swatchRect(i).contains(at)) {
            const QColor basic = basicColor(i);
            if (basic.hsvSaturation() > 0)
                mHue = basic.hsvHue();
            choose(basic);
            return;
        }
}

void ColorPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (mDragging != Area::None && (event->buttons() & Qt::LeftButton))
        pointAt(mDragging, event->position().toPoint());
}

void ColorPanel::mouseReleaseEvent(QMouseEvent* event)
{
    if (mDragging != Area::None && event->button() == Qt::LeftButton) {
        pointAt(mDragging, event->position().toPoint());
        mDragging = Area::None;
    }
}

void ColorPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ColorPanel::closeEvent(QCloseEvent* event)
{
    // Closing keeps the last colour chosen and reports nothing more.
    colorChosen = nullptr;
    QWidget::closeEvent(event);
}

void ColorPanel::resizeEvent(QResizeEvent* event)
{
    const QRect preview = previewRect();
    const int left = preview.right() + 1 + kGap + 2;
    mHex->setGeometry(left, preview.top() + preview.height() - kHexHeight, width() - kMargin - left,
                      kHexHeight);
    QWidget::resizeEvent(event);
}

void ColorPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect field = fieldRect();
    QImage plane(field.size(), QImage::Format_RGB32);
    for (int y = 0; y < plane.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(plane.scanLine(y));
        const int value = kFull - scaled(y, plane.height(), kFull);
        for (int x = 0; x < plane.width(); ++x)
            line[x] = QColor::fromHsv(mHue, scaled(x, plane.width(), kFull), value).rgb();
    }
    painter.drawImage(field.topLeft(), plane);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(field.adjusted(0, 0, -1, -1));
    const int saturation = std::max(mColor.hsvSaturation(), 0);
    const QPoint mark(field.left() + saturation * (field.width() - 1) / kFull,
                      field.top() + (kFull - mColor.value()) * (field.height() - 1) / kFull);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(mColor.value() > 128 ? Qt::black : Qt::white, 1.5));
    painter.drawEllipse(mark, 5, 5);
    painter.setRenderHint(QPainter::Antialiasing, false);

    const QRect hue = hueRect();
    QLinearGradient hues(hue.topLeft(), hue.topRight());
    for (int step = 0; step <= 6; ++step)
        hues.setColorAt(step / 6.0, QColor::fromHsv(std::min(step * 60, kLastHue), kFull, kFull));
    painter.fillRect(hue, hues);
    const int hueAt = hue.left() + mHue * (hue.width() - 1) / kLastHue;
    painter.fillRect(QRect(hueAt - 1, hue.top() - 2, 3, hue.height() + 4), Qt::black);

    if (mAlphaShown) {
        const QRect alpha = alphaRect();
        paintBoard(painter, alpha);
        QColor clear = mColor;
        clear.setAlpha(0);
        QColor solid = mColor;
        solid.setAlpha(kFull);
        QLinearGradient fade(alpha.topLeft(), alpha.topRight());
        fade.setColorAt(0, clear);
        fade.setColorAt(1, solid);
        painter.fillRect(alpha, fade);
        const int alphaAt = alpha.left() + mColor.alpha() * (alpha.width() - 1) / kFull;
        painter.fillRect(QRect(alphaAt - 1, alpha.top() - 2, 3, alpha.height() + 4), Qt::black);
    }

    painter.setPen(QColor(0x80, 0x80, 0x80));
    for (int i = 0; i < kBasicColorCount; ++i) {
        const QRect swatch = swatchRect(i);
        painter.fillRect(swatch, basicColor(i));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
    }

    const QRect preview = previewRect();
    paintBoard(painter, preview);
    painter.fillRect(preview, mColor);
    painter.drawRect(preview.adjusted(0, 0, -1, -1));
}
