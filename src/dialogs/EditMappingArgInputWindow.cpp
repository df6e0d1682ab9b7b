#include "dialogs/EditMappingArgInputWindow.h"

#include "platform/Pcre2Regex.h"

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

const QString kNoGroupsBecause =
    QStringLiteral("The search pattern does not compile, so no groups are offered: ");

} // namespace

const DialogSpec EditMappingArgInputWindow::kSpec{"EditMappingArgInputWindow", "Edit Mapping Argument Number",
                                                  QSize(425, 161), kControls};

EditMappingArgInputWindow::EditMappingArgInputWindow(std::shared_ptr<OperationDescriptor> descriptor,
                                                     QString patternText)
    : ArgumentDialog(std::move(descriptor), kSpec), regexStr(std::move(patternText))
{
}

void EditMappingArgInputWindow::Event_Opening()
{
    int groups = 0;
    try {
        groups = Pcre2Regex::compile(regexStr)->captureCount();
    } catch (const RegexException& failure) {
        helpTextArea()->appendPlainText(QStringLiteral("\n") + kNoGroupsBecause + failure.message());
        return;
    }
    QComboBox* box = mappingArgComboBox();
    for (int group = 1; group <= groups; ++group)
        box->addItem(QStringLiteral("$") + QString::number(group));
    // Adding rows to an empty box chooses the first; the box opens with its empty text.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

void EditMappingArgInputWindow::populateOpDesc()
{
    record().amount = mappingArgComboBox()->currentText();
}
