#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

// Chooses the capture group a top-level mapping node works on: it offers "$1" to "$n" for the n
// capturing groups that PCRE2 finds in the search pattern (nested, named and non-capturing groups
// and escaped parentheses counted as PCRE2 counts them) and takes any typed text. OK writes the
// box's text into `amount`; the record is not read. A pattern that does not compile offers no
// groups and the help area says why.
class EditMappingArgInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    EditMappingArgInputWindow(std::shared_ptr<OperationDescriptor> descriptor, QString patternText);

    // The pattern text whose groups are offered.
    QString regexStr;

    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QComboBox* mappingArgComboBox() const { return control<QComboBox>("mappingArgComboBox"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
