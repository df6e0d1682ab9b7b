// Shows the results viewer on fixture result lines (nested colours, long lines, markup) the way an
// analysis window's results pane holds it, with its "Wrap" box and "Results: N" label.
// Usage: skelvane_resultsview [--wrap] [--find=PATTERN [--steps=N]] [--html] [--lines=N] [--long=N]
// (--long adds one line of N letters.)
#include "results/widgets/ResultsView.h"
#include "app/widgets/HtmlExperiment.h"
#include "platform/widgets/AnchorLayout.h"
#include "results/ResultFixtures.h"
#include "results/widgets/ResultsSummarySearchContainer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    bool wrap = false;
    bool html = false;
    QString find;
    int steps = 1;
    int extra = 40;
    qsizetype longLine = 0;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (argument == QLatin1String("--wrap"))
            wrap = true;
        else if (argument == QLatin1String("--html"))
            html = true;
        else if (argument.startsWith(QLatin1String("--find=")))
            find = argument.mid(7);
        else if (argument.startsWith(QLatin1String("--steps=")))
            steps = argument.mid(8).toInt();
        else if (argument.startsWith(QLatin1String("--lines=")))
            extra = argument.mid(8).toInt();
        else if (argument.startsWith(QLatin1String("--long=")))
            longLine = argument.mid(7).toLongLong();
    }

    LineList lines = ResultFixtures::fixtureLines();
    for (int i = 0; i < extra; ++i) {
        auto line = ResultFixtures::makeLine(
            300 + i, QStringLiteral("2024-01-05 10:%1:00 %2 worker %3 finished "
                                    "batch %4 in %5 ms")
                         .arg(10 + i % 50)
                         .arg(i % 5 == 0 ? QStringLiteral("ERROR") : QStringLiteral("INFO "))
                         .arg(i % 8)
                         .arg(7000 + i)
                         .arg(37 * i % 1000));
        ResultFixtures::colour(*line, 20, 24, ResultFixtures::kFore,
                               i % 5 == 0 ? ResultFixtures::kRed : ResultFixtures::kGreen);
        const qint64 batch = line->lineText.indexOf(QLatin1String("batch ")) + 6;
        ResultFixtures::colourBoth(*line, batch, batch + 3, ResultFixtures::kBlue, ResultFixtures::kYellow);
        lines.append(line);
    }

    if (longLine > 0)
        lines.append(ResultFixtures::makeLine(900, QString(longLine, QLatin1Char('a'))));

    QWidget pane;
    pane.setWindowTitle(QStringLiteral("Results viewer"));
    pane.resize(560, 540);
    auto* layout = new AnchorLayout(&pane, QSize(560, 540));
    auto* wrapBox = new QCheckBox(QStringLiteral("Wrap"), &pane);
    wrapBox->setChecked(wrap);
    layout->place(wrapBox, 490, 0, 70, 20,
                  AnchorLayout::Locks(AnchorLayout::LockTop | AnchorLayout::LockRight));
    auto* count = new QLabel(&pane);
    layout->place(count, 0, 20, 300, 20, AnchorLayout::kLeftTop);
    auto* view = new ResultsView(&pane);
    layout->place(view, 0, 40, ResultsView::kDesignWidth, ResultsView::kDesignHeight,
                  AnchorLayout::kAllEdges);
    view->setFileViewLink({[] { return true; }, [](qint64) { return true; }});
    view->setResultLines(lines);
    view->setWrap(wrap);
    count->setText(QStringLiteral("Results: %1").arg(view->resultCount()));
    QObject::connect(wrapBox, &QCheckBox::toggled, view, &ResultsView::setWrap);
    pane.show();

    QTimer::singleShot(200, view, [=] {
        if (!find.isEmpty()) {
            view->findBar()->resultsSearchField()->setText(find);
            for (int i = 0; i < steps; ++i)
                view->findBar()->resultsSearchField_KeyDown(QStringLiteral("\r"));
        }
        if (html)
            view->viewer()->generateAndDisplayHtml(view->viewer()->getLineList())->resize(760, 420);
    });
    return QApplication::exec();
}
