#pragma once

#include "logview/LineScrollBar.h"
#include "logview/LogLineSource.h"
#include "platform/BackgroundJob.h"
#include "platform/Color.h"

#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class DynamicBuffer;
class LogSummaryCanvas;
class LogSummaryCanvasOverlay;
class LogViewCanvas;
class MainMenuBar;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QToolButton;
class ZoomCanvas;

// The log viewer: the first window. It holds the open file, the whole-file search and the list
// of analysis windows opened from it; its canvases read its state through it.
class mainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit mainWindow(QWidget* parent = nullptr);
    ~mainWindow() override;

    static inline const QString kTitle = QStringLiteral("Skelvane");
    static inline const QString kLogOption = QStringLiteral("--log=");
    static inline const QString kRgxOption = QStringLiteral("--rgx=");

    // The one main window; created (not yet shown) on first use. Closing it ends it.
    static mainWindow* instance();
    // The window that exists, or none.
    static mainWindow* existingInstance();

    // Opens an analysis window on the given window's file, loading the analysis at the path when
    // it is not empty. Start-up installs the analysis window here; returns the window it opened.
    static std::function<QWidget*(mainWindow&, const QString&)> openRegexWindowHook;

    // Help ▸ About and Edit ▸ Preferences, set by start-up and by the library of each window.
    static std::function<void(QWidget*)> aboutWindowHook;
    static std::function<void(QWidget*)> preferencesWindowHook;

    static const QString kNeedsFileMessage;
    static const QString kTitlePrefix;
    static inline const QString kSearchLowMemoryMessage =
        QStringLiteral("The search was stopped because memory ran low (%1 MB left); its hits were "
                       "dropped. A narrower pattern finds fewer lines and needs less.");

    // State the canvases read.
    bool currentlyResizing = false;
    qint64 currentSearchIdx = -1;
    std::shared_ptr<DynamicBuffer> fileBuffer;
    std::shared_ptr<LogLineSource> fileSource;
    QString filePath;
    // The hit lines of the last search, ascending: a line number per hit.
    std::vector<qint64> searchResultList;
    // Every analysis window opened from here; one that has closed stays on it, empty.
    QList<QPointer<QWidget>> openRegexWindowList;

    bool isSearchHit(qint64 line) const;
    // Pixels at the log view's right edge that other controls lie over, so no text goes there.
    int logViewCoveredRight() const;

    // Controls.
    LogSummaryCanvas* LogSummaryCanvas1() const { return mSummary; }
    LogSummaryCanvasOverlay* LogSummaryCanvasOverlay1() const { return mOverlay; }
    QCheckBox* wrapCheckBox() const { return mWrap; }
    QCheckBox* lineNumberCheckBox() const { return mLineNums; }
    QCheckBox* lineOverviewCheckBox() const { return mOverview; }
    QCheckBox* searchCheckBox() const { return mSearch; }
    QLineEdit* logSearchField() const { return mSearchField; }
    QToolButton* searchNxtButton() const { return mSearchNext; }
    QToolButton* searchPrvButton() const { return mSearchPrevious; }
    QToolButton* searchApplyButton() const { return mSearchApply; }
    LogViewCanvas* LogViewCanvas1() const { return mLogView; }
    QScrollBar* HScrollBar() const { return mHScroll; }
    ZoomCanvas* zoomCanvas() const { return mZoom; }
    QToolButton* stepDownButton() const { return mStepDown; }
    LineScrollBar* VScrollBar() const { return mVScroll; }
    QToolButton* stepUp() const { return mStepUp; }
    QProgressBar* progressBar() const { return mProgress; }
    QPushButton* cancelButton() const { return mCancel; }
    QWidget* contentArea() const { return mContent; }

    // Start-up: preferences, the view font, then the command line (the program name first).
    void Event_Opening(const QStringList& arguments);
    // Takes the "--log=" and "--rgx=" values of the command line: each option counts wherever it
    // stands, and its value is the rest of its argument. Every other argument is ignored.
    void processCommandLine(const QStringList& arguments);
    const QString& commandLineLogPath() const { return mCommandLineLogPath; }
    const QString& commandLineRgxPath() const { return mCommandLineRgxPath; }
    QFont logViewFont() const;
    void HelpAbout_Action() { _HelpAbout_Action(); }
    void FileQuit_Action() { _FileQuit_Action(); }
    void Event_Resizing();
    void Event_Resized();
    void cleanUp();
    // Asks each analysis window with work not saved what becomes of it, before any closes; false
    // when one was cancelled (or failed to save), and then every one stays as it was.
    bool settleUnsavedAnalyses();

    // Menu handlers.
    bool _FileQuit_Action();
    bool _FontMenuItem_Action() { return false; }
    bool _HelpAbout_Action();
    bool _LinuxThemeMenuItem_Action() { return false; }
    bool _NewRegexMenuItem_Action();
    bool _openFileMenuItem_Action(qint64 index);
    bool _PreferencesEditMenuItem_Action();
    bool _reloadMenuItem_Action();

    // Opening and reloading: the index is built on a worker; the file shows when it is done.
    void openFile(const QString& path);
    void reloadFile();
    void openRegexWin(const QString& path);
    bool isOpening() const;
    // Cancels an index build or a search that is running.
    void cancelBackgroundWork();
    // Waits for the running index build or search (tests and the benchmark).
    void waitForBackgroundWork();

    // Navigation.
    bool gotoLine(qint64 line);
    void scrollDownOne();
    void scrollUpOne();
    void stepDownButton_Pressed();
    void stepUp_Pressed();
    bool LogViewCanvas1_KeyDown(const QString& key);
    void VScrollBar_ValueChanged();
    void HScrollBar_ValueChanged();

    // Search.
    void searchApplyButton_Pressed();
    void searchNxtButton_Pressed();
    void searchPrvButton_Pressed();
    qint64 findSearchResultNearLineNum(qint64 line) const;
    bool isSearching() const;
    // Where the search reads the bytes still free (MemoryLimit::availableBytes unless a test sets
    // it); a search is stopped once they fall below MemoryLimit::stopBelow of what was free at its
    // start.
    void setMemorySource(std::function<qint64()> source) { mFreeMemory = std::move(source); }

    // View options.
    void wrapCheckBox_ValueChanged();
    void lineNumberCheckBox_ValueChanged();
    void lineOverviewCheckBox_ValueChanged();
    void searchCheckBox_ValueChanged();

    // Font and colours of the log view.
    Color getBackColor() const;
    QString getFontName() const;
    qint64 getFontSize() const;
    Color getForeColor() const;
    void setColor(Color fore, Color back);
    void setFont(const QString& name, qint64 size);

    // Shows a failure on the UI thread, once per distinct text until the next open.
    void reportError(const QString& message);
    // Shows the first failed read of the open file; later ones until the next open stay quiet.
    void reportReadError(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void openPendingAnalysis();
    void bindMenuHandlers(MainMenuBar* menuBar);
    void layoutControls();
    void fileReady(std::shared_ptr<DynamicBuffer> buffer, std::shared_ptr<LogLineSource> source,
                   const QString& path, bool reload);
    void resetViewForFile();
    void startProgress(const QString& text);
    void updateProgress();
    void stopProgress();
    void stopSearchForLowMemory(qint64 availableBytes);
    void setSearchHits(std::vector<qint64> hits);
    void setVScrollValue(qint64 value);

    QWidget* mContent = nullptr;
    LogSummaryCanvas* mSummary = nullptr;
    LogSummaryCanvasOverlay* mOverlay = nullptr;
    QCheckBox* mWrap = nullptr;
    QCheckBox* mLineNums = nullptr;
    QCheckBox* mOverview = nullptr;
    QCheckBox* mSearch = nullptr;
    QLineEdit* mSearchField = nullptr;
    QToolButton* mSearchNext = nullptr;
    QToolButton* mSearchPrevious = nullptr;
    QToolButton* mSearchApply = nullptr;
    LogViewCanvas* mLogView = nullptr;
    QScrollBar* mHScroll = nullptr;
    ZoomCanvas* mZoom = nullptr;
    QToolButton* mStepDown = nullptr;
    LineScrollBar* mVScroll = nullptr;
    QToolButton* mStepUp = nullptr;
    QProgressBar* mProgress = nullptr;
    QPushButton* mCancel = nullptr;

    std::unique_ptr<BackgroundJob> mOpenJob;
    std::unique_ptr<BackgroundJob> mSearchJob;
    QTimer mProgressTimer;
    std::function<qint64()> mFreeMemory;
    qint64 mSearchStopBelow = 0;
    QTimer mResizeEndTimer;
    QStringList mReportedErrors;
    bool mOpened = false;
    // The questions of a close are being asked: a second close waits for their answers.
    bool mSettlingAnalyses = false;
    bool mReadErrorReported = false;
    QString mCommandLineLogPath;
    QString mCommandLineRgxPath;
    QString mPendingRgxPath;
    // The scroll value that showing the current hit left (a hit near the end cannot reach the top).
    qint64 mShownHitScrollValue = -1;
};
