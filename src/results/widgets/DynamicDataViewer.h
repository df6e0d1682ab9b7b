#pragma once

#include "app/preferenceChangeListener.h"
#include "platform/Color.h"
#include "platform/widgets/DeferredRelayout.h"
#include "results/DynamicDataViewerLineXYBounds.h"
#include "results/ManagedLines.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class HtmlExperiment;
class QPainter;

// The base of the custom-drawn line viewers: font, colours, line metrics, scroll position, the hit
// boxes of the last frame and the contextual-menu click point. A frame is laid out by relayout()
// outside the paint (a request coalesces into one pass per turn of the event loop); doPaint only
// draws what the layout left.
//
// Colours follow the preferences of the current appearance, read at every frame. Colours chosen in
// the font dialog (setColor) take their place until the preferences change. The viewer follows the
// preferences while its window is open and leaves their listeners when the window closes.
class DynamicDataViewer : public QWidget, public preferenceChangeListener
{
    Q_OBJECT

public:
    explicit DynamicDataViewer(QWidget* parent = nullptr);
    ~DynamicDataViewer() override;

    // Registers for preference changes and runs doOpening; once, however often it is called.
    void Event_Opening();
    virtual void doOpening();
    virtual void doPaint(QPainter& painter);
    // Shows the lines' texts in a new window "HTML View of Results"; returns the window.
    virtual HtmlExperiment* generateAndDisplayHtml(const ManagedLines& lines);

    Color getBackColor() const;
    Color getForeColor() const;
    QString getFontName() const { return fontName; }
    qint64 getFontSize() const { return fontSize; }
    // The result line drawn at a point of the canvas by the last frame; none outside every row.
    std::shared_ptr<LineDescriptor> getLineForXY(double x, double y) const;
    virtual ManagedLines getLineList() const { return lineDescList; }
    qint64 getPossibleDisplayableLines() const { return possibleDisplayableLines; }
    void setPossibleDisplayableLines(qint64 lines) { possibleDisplayableLines = lines; }

    void decrementMicroStart();
    void incrementMicroStart() { ++microStart; }
    void resetMicroStart() { microStart = 0; }
    qint64 getMicroStart() const { return microStart; }

    // Re-applies the preferences' view font and drops colours chosen in the font dialog.
    void processChange() override;
    virtual void recalculatePaintProperties();
    // Stores the colours the font dialog chose; they take the place of the preference colours.
    void setColor(Color fore, Color back);
    // Stores the font, measures it and asks for a new frame.
    void setFont(const QString& name, qint64 size);
    // The font the viewer measures and draws with.
    QFont viewFont() const;

    // Asks for a frame: the layout runs once before the next paint, however often this is called.
    void Refresh();
    // Lays out the frame now (and settles a pending request).
    void relayout();

    QString fontName;
    qint64 fontSize = 0;
    Color foreColor;
    Color backColor;
    qint64 lineSpacing = 5;
    double lineHeight = 0;
    double textWidth = 0;
    qint64 possibleDisplayableLines = 0;
    qint64 possibleDisplayLineWidth = 0;
    qint64 lineNumberWidth = 40;
    qint64 currentVScrollValue = 0;
    qint64 currentHScrollValue = 0;
    qint64 currentMidStep = 0;
    bool changeDetected = false;
    QList<DynamicDataViewerLineXYBounds> displayedLineBounds;
    ManagedLines lineDescList;
    qint64 contextualMenuX = 0;
    qint64 contextualMenuY = 0;
    QString tabSpaces = QStringLiteral("    ");

    bool colorsChosen() const { return mColorsChosen; }

signals:
    // The font changed (and was measured): whoever lays out lines by characters lays them out again.
    void fontChanged();

public:
    bool isListening() const { return mListening; }

protected:
    // Shows a new window "HTML View of Results", then builds its page of lines and loads it;
    // returns the window.
    static HtmlExperiment* showHtmlWindow(const std::function<QString()>& page);
    // The frame's layout; the base has nothing to lay out.
    virtual void layoutFrame() {}
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Leaves the preferences' listeners (the window closed) or joins them again (it opened again).
    void stopListening();
    void startListening();

private:
    qint64 microStart = 0;
    bool mOpened = false;
    bool mListening = false;
    bool mColorsChosen = false;
    // The preferences' font as last applied, so a window shown again catches up with a change.
    QString mAppliedPrefsFontName;
    qint64 mAppliedPrefsFontSize = 0;
    DeferredRelayout mRelayout;
    QPointer<QWidget> mWatchedWindow;
};
