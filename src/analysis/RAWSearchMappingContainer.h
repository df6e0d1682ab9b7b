#pragma once

#include <QWidget>

class DesktopTreeView;
class VariableTable;

// The pane of the selected search's mapping tree. The tree's menu of actions, its drag and drop
// and its node kinds come with the mapping editor; this pane holds the tree and the window's
// variable table that the editor hands to the argument records.
class RAWSearchMappingContainer : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{386, 244};

    explicit RAWSearchMappingContainer(QWidget* parent = nullptr);

    DesktopTreeView* regexActionDetailsTreeView() const { return mTree; }
    void setVariableTable(VariableTable* table) { varTable = table; }

    // Not owned: the analysis window's table, which outlives the pane.
    VariableTable* varTable = nullptr;

private:
    DesktopTreeView* mTree;
};
