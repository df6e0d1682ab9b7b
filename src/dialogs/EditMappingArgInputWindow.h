#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>

// Chooses the capture group a top-level mapping node works on: it offers "$1" to "$n" for the n
// parenthesised stretches of the pattern's text and takes any typed text. OK writes the box's text
// into `amount`; the record is not read.
class EditMappingArgInputWindow : public ArgumentDialog
{
    Q_OBJECT
public:
    static const DialogSpec kSpec;

    EditMappingArgInputWindow(std::shared_ptr<OperationDescriptor> descriptor, QString patternText);

    // The number of entries offered: how many times a search for \(.*?\) finds a match in the
    // text, each search going on after the last match. The text is read as characters, not as a
    // pattern: a non-capturing group counts, nested groups count once up to the first ")", and a
    // pattern that does not compile is counted all the same.
    static int groupEntryCount(QStringView patternText);

    // The pattern text whose groups are offered.
    QString regexStr;

    QLabel* Label1() const { return control<QLabel>("Label1"); }
    QPlainTextEdit* helpTextArea() const { return control<QPlainTextEdit>("helpTextArea"); }
    QComboBox* mappingArgComboBox() const { return control<QComboBox>("mappingArgComboBox"); }

    void populateOpDesc() override;

protected:
    void Event_Opening() override;
};
