#pragma once

#include <QWidget>

class DesktopRadioGroup;
class QLabel;
class QPlainTextEdit;

// The pattern, replacement and search-type controls of the selected search. Its own change
// tracking and the rest of its behaviour come with the mapping editor; this pane holds the
// controls the analysis window reads and writes.
class RAWSearchReplaceInputContainer : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{384, 185};
    static inline const QStringList kSearchTypes = {QStringLiteral("PCRE2"), QStringLiteral("RP"),
                                                    QStringLiteral("RP PCRE2")};

    explicit RAWSearchReplaceInputContainer(QWidget* parent = nullptr);

    QPlainTextEdit* regexSearchReplacementTextArea() const { return mReplacement; }
    QPlainTextEdit* regexSearchDetailsTextArea() const { return mPattern; }
    QLabel* Label1() const { return mReplacementLabel; }
    QLabel* Label2() const { return mPatternLabel; }
    DesktopRadioGroup* serachTypeRadioButtons() const { return mSearchType; }

private:
    QPlainTextEdit* mReplacement;
    QPlainTextEdit* mPattern;
    QLabel* mReplacementLabel;
    QLabel* mPatternLabel;
    DesktopRadioGroup* mSearchType;
};
