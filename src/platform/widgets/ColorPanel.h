#pragma once

#include <QColor>
#include <QRect>
#include <QWidget>
#include <functional>

class QLineEdit;

// The application's colour panel: a small window, not modal, in which the user chooses a colour
// by its saturation and brightness, its hue, its opacity, one of the basic colours or its hex
// text. It has no OK and no Cancel: every change of colour the user makes is reported at once,
// and closing the panel keeps the last one.
class ColorPanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kDefaultSize{230, 415};
    static constexpr int kBasicColorCount = 16;

    explicit ColorPanel(QWidget* parent = nullptr);

    // Shows a colour without reporting it.
    void setColor(const QColor& color);
    QColor color() const { return mColor; }
    // Whether the panel offers an opacity bar; without it every colour chosen is opaque.
    void setAlphaShown(bool shown);
    bool alphaShown() const { return mAlphaShown; }

    // Runs for each colour the user chooses, under the event guard.
    std::function<void(const QColor&)> colorChosen;

    // Where each area lies, for the mouse.
    QRect fieldRect() const;
    QRect hueRect() const;
    QRect alphaRect() const;
    QRect swatchRect(int index) const;
    QRect previewRect() const;
    QLineEdit* hexField() const { return mHex; }
    static QColor basicColor(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class Area { None, Field, Hue, Alpha };

    void pointAt(Area pressed, const QPoint& at);
    // Takes a colour the user made; reports it when it differs from the one shown.
    void choose(const QColor& color);
    void showHex();
    void hexEdited(const QString& text);

    QColor mColor = Qt::white;
    // Kept apart from the colour, so a grey keeps the hue the user had.
    int mHue = 0;
    bool mAlphaShown = false;
    Area mDragging = Area::None;
    QLineEdit* mHex = nullptr;
};
