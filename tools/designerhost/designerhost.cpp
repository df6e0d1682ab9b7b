// Opens the regex designer alone, so it can be looked at on a real display:
// skelvane_designerhost [--pattern=TEXT] [--example=TEXT] [--cheatsheet] [--dark] [--size=WxH]
// The pattern and example are typed into the designer's areas as a user would enter them.

#include "designer/CheatSheetWindow.h"
#include "designer/ExampleTextArea.h"
#include "designer/RegexDesignerWindow.h"
#include "platform/widgets/DarkAppearance.h"

#include <QApplication>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>

// Options may come in any order, since they are all read before the window is made; one that
// matches no branch is passed over without a message. The dark style and palette are thus set on
// the application before the designer asks for them.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString pattern;
    QString example;
    bool cheatSheet = false;
    // A default QSize is -1 by -1 and so not valid, which tells the test below that no size was
    // given.
    QSize size;
    for (const QString& arg : app.arguments().mid(1)) {
        if (arg.startsWith(QLatin1String("--pattern=")))
            pattern = arg.mid(10);
        else if (arg.startsWith(QLatin1String("--example=")))
            example = arg.mid(10);
        else if (arg == QLatin1String("--cheatsheet"))
            cheatSheet = true;
        else if (arg.startsWith(QLatin1String("--size="))) {
            // "--size=800x600" leaves "800x600" here, split into 800 and 600. With more or fewer
            // than two parts the size stays unset.
            const QStringList parts = arg.mid(7).split(QLatin1Char('x'));
            if (parts.size() == 2)
                size = QSize(parts[0].toInt(), parts[1].toInt());
        } else if (arg == QLatin1String("--dark")) {
            // Fusion draws from the palette, where a native style may ignore some of its colours.
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
            QPalette dark;
            dark.setColor(QPalette::Window, QColor(45, 45, 45));
            dark.setColor(QPalette::WindowText, Qt::white);
            dark.setColor(QPalette::Base, QColor(30, 30, 30));
            dark.setColor(QPalette::Text, Qt::white);
            dark.setColor(QPalette::Button, QColor(60, 60, 60));
            dark.setColor(QPalette::ButtonText, Qt::white);
            QApplication::setPalette(dark);
        }
    }
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    if (size.isValid())
        designer->resize(size);
    designer->exampleTextArea()->setPlainText(example);
    designer->inputTextArea()->setPlainText(pattern);
    if (cheatSheet)
        designer->cheatSheetButton()->click();
    return app.exec();
}
