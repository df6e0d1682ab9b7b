#pragma once

#include <QToolButton>

// A button that draws its icon unscaled in its middle and its caption centred over it, the way
// the swatch buttons show a colour with a word on it. Without an icon it is a plain flat button.
class DesktopBevelButton : public QToolButton
{
    Q_OBJECT
public:
    explicit DesktopBevelButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
