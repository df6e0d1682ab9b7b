#pragma once

#include <QWidget>

class DesktopHTMLViewer;

// A plain window showing one HTML page; every caller makes a new one, titles it, shows it and
// loads a page into HTMLViewer1.
class HtmlExperiment : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kDefaultTitle = QStringLiteral("Untitled");

    explicit HtmlExperiment(QWidget* parent = nullptr);

    DesktopHTMLViewer* HTMLViewer1() const;

private:
    DesktopHTMLViewer* mViewer;
};
