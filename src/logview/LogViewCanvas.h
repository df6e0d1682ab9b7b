#pragma once

#include "platform/widgets/DeferredRelayout.h"

#include "logview/LogViewLayout.h"
#include "platform/Color.h"

#include <QPointer>
#include <QWidget>

class GotoLineWindow;
class QAction;
class QMenu;
class mainWindow;

// The main window's view of the open log file: rows of text with line numbers, word wrap, tabs
// as spaces, a horizontal offset and tinted search hits. Each frame is laid out by relayout()
// before it is painted; paintEvent only draws what the layout left.
class LogViewCanvas : public QWidget
{
    Q_OBJECT

public:
    LogViewCanvas(mainWindow* owner, QWidget* parent);
    ~LogViewCanvas() override;

    // Font and measurement.
    QString fontName;
    qint64 fontSize = 0;
    qint64 lineSpacing = 5;
    double lineHeight = 0;
    double textWidth = 0;
    QString tabSpaces = QStringLiteral("    ");

    // Measurements of the last frame.
    qint64 possibleDisplayableLines = 0;
    qint64 possibleDisplayLineWidth = 0;
    qint64 lineNumberWidth = 40;
    QList<LogLine> lineDescList;
    QList<LineXYBounds> displayedLineBounds;
    qint64 currentMidStep = 0;

    // Scroll position.
    qint64 currentVScrollValue = 0;
    qint64 currentHScrollValue = 0;

    // Contextual menu.
    qint64 contextualMenuX = 0;
    qint64 contextualMenuY = 0;
    QPointer<GotoLineWindow> gotoLineWindow;

    Color foreColor{0, 0, 0};
    Color backColor{255, 255, 255};

    // The menu's captions, in their order.
    static const QStringList& contextualMenuCaptions();

    void Event_Opening();
    bool Event_ConstructContextualMenu(QMenu* base, qint64 x, qint64 y);
    bool Event_ContextualMenuItemSelected(QAction* item);
    void Event_DoublePressed(qint64 x, qint64 y);
    bool Event_MouseWheel(qint64 x, qint64 y, qint64 deltaX, qint64 deltaY);

    void decrementMicroStart();
    Color getBackColor() const;
    QString getFontName() const { return fontName; }
    qint64 getFontSize() const { return fontSize; }
    Color getForeColor() const;
    const LineXYBounds* getLineForXY(double x, double y) const;
    qint64 getMicroStart() const { return microStart; }
    qint64 getPossibleDisplayableLines() const { return possibleDisplayableLines; }
    void incrementMicroStart() { ++microStart; }
    void processChange();
    void recalculatePaintProperties();
    // A file was opened or reread: what the view keeps of the old text is dropped.
    void fileTextChanged();
    void resetMicroStart() { microStart = 0; }
    void setColor(Color fore, Color back);
    void setFont(const QString& name, qint64 size);
    void setPossibleDisplayableLines(qint64 lines) { possibleDisplayableLines = lines; }

    // Asks for a frame: the layout runs once before the next paint, however often this is called.
    void Refresh();
    // Lays out the frame now: fetches the visible lines, updates the measurements and the
    // vertical scroll bar's maximum.
    void relayout();
    // The font the view measures and draws with.
    QFont viewFont() const;
    const LogViewFrame& frame() const { return mFrame; }
    // Shows the go-to-line dialog, making a new one when the last was closed.
    GotoLineWindow* showGotoLineWindow();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    mainWindow* mOwner;
    qint64 microStart = 0;
    LogViewFrame mFrame;
    DeferredRelayout mRelayout;
    // The drawn advances of the view's font, kept while the font and the tab text stay.
    const WrapMeasure& wrapMeasure();
    WrapMeasure mMeasure;
    QString mMeasureFor;
    // The pieces of the last wrapped top line, so a huge line is walked once and only as far as shown.
    WrapIndex mTopLineWrap;
    // The file's last lines while wrapping, read again only when the file or the count changes.
    const QList<LogLine>& tailLines(LogLineSource& source, qint64 lineCount, qint64 count);
    QList<LogLine> mTail;
    const LogLineSource* mTailSource = nullptr;
    qint64 mTailLineCount = -1;
};
