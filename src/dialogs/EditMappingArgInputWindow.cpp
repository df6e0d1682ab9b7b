#include "dialogs/EditMappingArgInputWindow.h"

#include <QComboBox>
#include <QPlainTextEdit>

namespace {

const char* const kHelp =
    "    + Arg Number - select the regex match to use for these actions.                                ";

const ControlSpec kControls[] = {
    {ControlKind::Label, "Label1", "Arg Number", 20, 22, 100, 20, kLockLT, 1},
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 54, 385, 53, kLockLTR, 8},
    {ControlKind::Button, "okButton", "OK", 20, 119, 80, 22, kLockLT, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 132, 119, 80, 22, kLockLT, 10, CancelButton},
    {ControlKind::ComboBox, "mappingArgComboBox", "", 112, 20, 293, 22, kLockLT, 11},
};

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

} // namespace

const DialogSpec EditMappingArgInputWindow::kSpec{"EditMappingArgInputWindow", "Edit Mapping Argument Number",
                                                  QSize(425, 161), kControls};

EditMappingArgInputWindow::EditMappingArgInputWindow(std::shared_ptr<OperationDescriptor> descriptor,
                                                     QString patternText)
    : ArgumentDialog(std::move(descriptor), kSpec), regexStr(std::move(patternText))
{
}

int EditMappingArgInputWindow::groupEntryCount(QStringView patternText)
{
    // The matches of \(.*?\) one after another, the dot taking no line break: each "(" up to the
    // nearest ")" on its line. Where a line break comes first, every "(" before it fails alike, so
    // the search goes on after the break: the count takes one pass over any text.
    int count = 0;
    qsizetype at = 0;
    const qsizetype length = patternText.size();
    while (at < length) {
        const qsizetype open = patternText.indexOf(u'(', at);
        if (open < 0)
            break;
        qsizetype next = open + 1;
        while (next < length && patternText[next] != u')' && !isLineBreak(patternText[next]))
            ++next;
        if (next == length)
            break;
        if (patternText[next] == u')')
            ++count;
        at = next + 1;
    }
    return count;
}

void EditMappingArgInputWindow::Event_Opening()
{
    QComboBox* box = mappingArgComboBox();
    const int groups = groupEntryCount(regexStr);
    QStringList rows;
    rows.reserve(groups);
    for (int group = 1; group <= groups; ++group)
        rows.append(QStringLiteral("$") + QString::number(group));
    box->addItems(rows);
    // Adding rows to an empty box chooses the first; the box opens with its empty text.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

void EditMappingArgInputWindow::populateOpDesc()
{
    record().amount = mappingArgComboBox()->currentText();
}
