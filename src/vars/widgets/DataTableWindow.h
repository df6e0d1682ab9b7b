#pragma once

#include <QString>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QTableWidget;
class VariableTable;

// What the Data Table window needs of the analysis window that opened it.
class DataTableWindowOwner
{
public:
    virtual ~DataTableWindowOwner() = default;
    // The window is closing: the owner forgets it.
    virtual void closeVariableTableWin() = 0;
};

// The "Data Table" window: lists the variables of one analysis window's table and edits the
// "user" ones. The list is a snapshot taken when it is filled; Apply writes the "user" rows into
// the table and Delete removes a variable at once. "script" and "mapping" rows are read-only, and
// a "mapping" variable cannot be deleted here.
class DataTableWindow : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Data Table");
    static inline const QString kNeedsDollar = QStringLiteral("Variable needs to begin with $");
    static inline const QString kJustDollar = QStringLiteral("Variable cant just be a $");
    static inline const QString kHasSpaces = QStringLiteral("Variable cannot have any spaces");
    static inline const QString kAlreadyUsed = QStringLiteral("Variable has already been used");
    static inline const QString kCannotRemoveMapping = QStringLiteral(
        "Cannot remove mapping action variables, please edit the mapping action tree to remove this");
    static inline const QString kBadNamesSummary =
        QStringLiteral("Variables names must be unique and begin with $ e.g. $MyVar");
    enum Column { ScopeColumn = 0, NameColumn = 1, ValueColumn = 2, TypeColumn = 3 };

    explicit DataTableWindow(DataTableWindowOwner* parentRegexWin, QWidget* parent = nullptr);
    ~DataTableWindow() override;

    // Keeps the table and appends one row per variable (the list is not emptied first).
    void setVarTable(std::shared_ptr<VariableTable> table);
    // Empties the list and fills it again from the table; unapplied edits are dropped.
    void refreshVarTable();

    QTableWidget* VarTableListBox() const { return mList; }
    QPushButton* AddButton() const { return mAdd; }
    QPushButton* CloseButton() const { return mClose; }
    QPushButton* DelButton() const { return mDelete; }
    QPushButton* applyButton() const { return mApply; }
    QLabel* errorLabel() const { return mErrorLabel; }
    std::shared_ptr<VariableTable> varTable() const { return mVarTable; }

    // The live check of a Name cell while it is edited: text is the cell's current text.
    void VarTableListBox_CellTextChanged(int row, int column, const QString& text);
    // An edit has ended.
    void VarTableListBox_CellAction(int row, int column);
    void AddButton_Pressed();
    void CloseButton_Pressed();
    void DelButton_Pressed();
    void applyButton_Pressed();

    // The message of the live name check, empty when the name passes.
    static QString nameCheckMessage(const QString& name, const VariableTable* table);
    // Whether Apply takes a name: "$" first, at least two characters, no blank.
    static bool acceptsName(const QString& name);
    static QString badNameDetail(const QString& name);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appendRow(const QString& name, const QString& value, const QString& type);
    void fillFromTable();
    void setColumnWidths();
    QString cellText(int row, int column) const;

    DataTableWindowOwner* mParentRegexWin;
    std::shared_ptr<VariableTable> mVarTable;
    QTableWidget* mList;
    QPushButton* mAdd;
    QPushButton* mClose;
    QPushButton* mDelete;
    QPushButton* mApply;
    QLabel* mErrorLabel;
    bool mClosingReported = false;
};
