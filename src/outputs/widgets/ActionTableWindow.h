#pragma once

#include "outputs/ActionTableModel.h"

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <vector>

class ActionTableWindowMenuBar;
class OutputsHost;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QTextEdit;
class TableCommand;

// The window of one table: the rows in a list, the whole text of a pressed cell below it, a cell
// search above it, and a File menu that shows the table as an HTML page or saves it as CSV or HTML.
// Its analysis window keeps it under its title ("Table: " + the table's name) until it closes.
class ActionTableWindow : public QMainWindow
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Table");
    static inline const QString kSearchCaption = QStringLiteral("Search");
    static inline const QString kNextCaption = QStringLiteral("Next");
    static inline const QString kSaveProposal = QStringLiteral("tableCsv.txt");
    static inline const QString kRecentSearches = QStringLiteral("Recent Searches");
    static inline const QString kClearRecent = QStringLiteral("Clear");
    static inline const QString kBadPatternPrefix = QStringLiteral("The search pattern does not compile: ");
    // A search still going after a moment shows this modal progress window; its Cancel ends it.
    static inline const QString kProgressObjectName = QStringLiteral("tableSearchProgress");
    static constexpr QSize kDesignSize{600, 400};
    static constexpr int kRecentSearchCount = 5;
    // The HTML view shows neither a longer cell whole nor rows past this much cell text: a text view
    // lays out a long cell in a time that grows with the square of its length, and a page with all
    // it holds. Save HTML writes every cell whole.
    static constexpr qsizetype kHtmlViewCellLimit = 8192;
    static constexpr qsizetype kHtmlViewCharLimit = qsizetype(1) << 20;

    explicit ActionTableWindow(OutputsHost* owner, QWidget* parent = nullptr);
    ~ActionTableWindow() override;

    // Table generation: the command's columns (headers, one "*" width each) and the rows. The found
    // cells stay, marked where they were: a found cell is a place, not a text.
    void setTable(const TableCommand& command, TableRows rows);
    // The widths as the list reports them: the entries set ("*" for an equal share) until the user
    // resizes a column, then every column's width in pixels.
    QString ColumnWidths() const { return mColumnWidths; }
    void setColumnWidths(const QString& widths);

    QTableView* resultsListBox() const { return mResultsListBox; }
    ActionTableModel* tableModel() const { return mModel; }
    QTextEdit* overviewTextView() const { return mOverviewTextView; }
    QLineEdit* SearchField1() const { return mSearchField; }
    QLabel* searchLabel() const { return mSearchLabel; }
    QPushButton* findNextButton() const { return mFindNextButton; }
    ActionTableWindowMenuBar* menuBarOfWindow() const { return mMenuBar; }
    QMenu* recentSearchesMenu() const { return mRecentMenu; }
    QStringList recentSearches() const { return mRecent; }

    // Control events.
    bool resultsListBox_CellPressed(int row, int column);
    // The positions found belong to the old order: the search state goes before the rows move.
    bool resultsListBox_ColumnSorted(int column);
    void SearchField1_TextChanged();
    // Return searches (and steps); true when the key was handled here.
    bool SearchField1_KeyDown(int key);
    void findNextButton_Pressed();
    // The cells whose text the search field's pattern matches, in row order, searched on other
    // threads; a pattern that does not compile says so and leaves everything as it was, and so does
    // a search the user cancelled.
    void populateSearchResults();
    // Opens the next found cell for editing (one longer than the list shows is only made current)
    // and shows its text below, wrapping after the last.
    void nextSearch();

    QString generateHtmlString(qsizetype cellLimit = -1, qsizetype textLimit = -1) const;
    bool _GenerateHtmlMenuItem_Action();
    bool _GenerateCSVMenuItem1_Action();
    bool _FileSaveHTML_Action();
    bool _HelpMenu_Action(qint64 index);
    void Event_Closing();

    const std::vector<ActionTableModel::Cell>& searchResults() const { return mSearchResults; }
    qint64 currentSearchIdx = -1;
    OutputsHost* parentRegexWin;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void AddMenuHandlers();
    void searchRequest();
    void clearSearch();
    void rememberSearch(const QString& pattern);
    void fillRecentMenu();
    void applyColumnWidths();
    void userResizedColumn();
    // Asks for a file and writes it; a failure is shown in the error dialog.
    void saveTo(const std::function<void(const QString& path)>& write);

    ActionTableWindowMenuBar* mMenuBar = nullptr;
    ActionTableModel* mModel = nullptr;
    QTableView* mResultsListBox = nullptr;
    QTextEdit* mOverviewTextView = nullptr;
    QLineEdit* mSearchField = nullptr;
    QLabel* mSearchLabel = nullptr;
    QPushButton* mFindNextButton = nullptr;
    QMenu* mRecentMenu = nullptr;
    QStringList mRecent;
    std::vector<ActionTableModel::Cell> mSearchResults;
    QString mColumnWidths;
    int mSortColumn = -1;
    Qt::SortOrder mSortOrder = Qt::AscendingOrder;
    bool mApplyingWidths = false;
    bool mClosingReported = false;
    bool mSearching = false;
};
