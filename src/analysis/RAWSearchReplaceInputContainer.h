#pragma once

#include "platform/widgets/DesktopTextArea.h"

#include <QStringList>
#include <QWidget>

class RadioGroup;
class QLabel;
class RegexWindowFast;

// The pattern, replacement and search type of the selected search. An edit of a text shows on the
// Apply button whether the fields differ from the stored search, a choice of search type marks it
// pending; a replacement text hides the mapping tree, which it would override.
class RAWSearchReplaceInputContainer : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{384, 185};
    static inline const QStringList kSearchTypes = {QStringLiteral("PCRE2"), QStringLiteral("RP"),
                                                    QStringLiteral("RP PCRE2")};
    static inline const QString kPatternTooltip = QStringLiteral("Enter regex search here.");
    static inline const QString kReplacementTooltip =
        QStringLiteral("Enter replacement pattern here, operations here negate the mapping actions.");
    static inline const QString kSearchTypeTooltip = QStringLiteral(
        "For searches of the root file, one can choose between: a regular PCRE2 based search; a RipGrep "
        "search or a RipGrep PCRE2 search.  Each has their own pros/cons from a functionality and "
        "performance standpoint.  See documentation for more details.");

    explicit RAWSearchReplaceInputContainer(QWidget* parent = nullptr);

    QPlainTextEdit* regexSearchReplacementTextArea() const { return mReplacement; }
    QPlainTextEdit* regexSearchDetailsTextArea() const { return mPattern; }
    QLabel* Label1() const { return mReplacementLabel; }
    QLabel* Label2() const { return mPatternLabel; }
    RadioGroup* serachTypeRadioButtons() const { return mSearchType; }

    // The controls' handlers, callable directly.
    void regexSearchDetailsTextArea_TextChanged();
    void regexSearchReplacementTextArea_TextChanged();
    void serachTypeRadioButtons_SelectionChanged();

    // Set by the lower-left pane when it opens; nothing reads it.
    bool Resizeable = false;

private:
    RegexWindowFast* analysisWindow() const;

    DesktopTextArea* mReplacement;
    DesktopTextArea* mPattern;
    QLabel* mReplacementLabel;
    QLabel* mPatternLabel;
    RadioGroup* mSearchType;
};
