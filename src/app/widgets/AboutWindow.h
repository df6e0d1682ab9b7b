#pragma once

#include <QPointer>
#include <QWidget>

class DesktopCanvas;
class DesktopRectangle;
class QLabel;
class QPainter;
class QTextEdit;

// The About box: the product icon in a framed square, the version text and the agreement terms.
// It exists at most once; instance() returns the open one or builds a new one.
class AboutWindow : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("About Skelvane");
    static inline const QString kAgreementCaption =
        QStringLiteral("By using this application you are agreeing to the following agreement terms");

    static AboutWindow* instance();

    QTextEdit* TextArea1() const { return mTextArea1; }
    QLabel* Label1() const { return mLabel1; }
    QTextEdit* TextArea2() const { return mTextArea2; }
    DesktopRectangle* Rectangle1() const { return mRectangle1; }
    DesktopCanvas* Canvas1() const { return mCanvas1; }

    void Canvas1_Paint(QPainter* painter);

    static QString versionText();
    static QString agreementText();

private:
    AboutWindow();

    QTextEdit* mTextArea1;
    QLabel* mLabel1;
    QTextEdit* mTextArea2;
    DesktopRectangle* mRectangle1;
    DesktopCanvas* mCanvas1;

    static QPointer<AboutWindow> sInstance;
};
