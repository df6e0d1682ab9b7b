/*
 * Builds the report dialog from a control table and translates between its controls and three
 * texts of the operation record. Event_Opening decodes the record into the name field and the
 * radio groups, and populateOpDesc encodes them back. The record stores words while the groups
 * work with item indexes, so both directions rely on the order of the radio items. Stored words
 * are read without regard to case and written back in the one spelling defined here.
 */
#include "dialogs/reportOperationInputWindow.h"

#include "platform/widgets/RadioGroup.h"

#include <QLineEdit>

namespace {

const char* const kHelp = "Enter the parameters for the report operation. \n"
                          "\n"
                          "+ Report Name:\tThe name of the report into which results will be duplicated.  \n"
                          "\t\t\t\tWhen using command based ordering a heading for results \n"
                          "\t\t\t\tcan be given using \"Report Name::Heading Name\" e.g.\n"
                          "\t\t\t\t\n"
                          "\t\t\t\t\tMy Report::Wiget Type Matches\n"
                          "\t\t\t\t\n"
                          "+ Clear First:\t\tShould any existing results in the report be cleared before\n"
                          "\t\t\t\tadding the results from this operation.\n"
                          "\n"
                          "+ Order:\t\t\tHow should results from this operation be added to the\n"
                          "\t\t\t\treport results.\n"
                          "\n"
                          "\t- By Lines: insert results into existing results by line number order.\n"
                          "\n"
                          "\t- By Commands - Append: keep the results together but insert them  \n"
                          "\t\t\t\t\tafter any existing results.\n"
                          "\n"
                          "\t- By Commands - Prepend: keep the results together but insert them in\n"
                          "\t\t\t\t\tin front of existing report results.\n"
                          "\n"
                          "\t\t\t\t";

// A radio group's items are separated by line breaks and addressed by index from 0: "yes" is 0 and
// "no" is 1 in both yes/no groups. The items of orderTypeButtonGroup must stay in step with
// kOrderWords, or a stored word would select the wrong order.
const ControlSpec kControls[] = {
    {ControlKind::HelpArea, "helpTextArea", kHelp, 20, 156, 495, 359, kLockLTRB, 8, VerticalScrollBar},
    {ControlKind::Button, "okButton", "OK", 20, 521, 80, 22, kLockLB, 9, DefaultButton},
    {ControlKind::Button, "cancelButton", "Cancel", 112, 521, 80, 22, kLockLB, 10, CancelButton},
    {ControlKind::Label, "Label3", "Report Name", 20, 16, 109, 20, kLockLT, 13},
    {ControlKind::TextField, "reportNameTextField", "", 153, 16, 362, 22, kLockLTR, 14},
    {ControlKind::RadioGroup, "clearFirstButtonGroup", "yes\nno", 153, 48, 100, 25, kLockLT, 15, SideBySide},
    {ControlKind::Label, "Label4", "Clear First", 20, 48, 109, 20, kLockLT, 16},
    {ControlKind::Label, "Label5", "Order", 20, 80, 109, 20, kLockLT, 17},
    {ControlKind::RadioGroup, "orderTypeButtonGroup", "By Lines\nBy Commands - Append\nBy Commands - Prepend",
     153, 80, 252, 64, kLockLT, 18},
    {ControlKind::Label, "Label6", "Auto Populate", 296, 48, 109, 20, kLockLT, 19, HiddenControl},
    {ControlKind::RadioGroup, "autoPopButtonGroup", "yes\nno", 415, 48, 100, 25, kLockLT, 20,
     SideBySide | HiddenControl},
};

const QString kYes = QStringLiteral("yes");
const QString kNo = QStringLiteral("no");
// Splits and joins inputBase only; a "::" heading inside the report name stays part of that text.
const QString kSeparator = QStringLiteral("::");
const QString kAuto = QStringLiteral("auto");
const QString kNoAuto = QStringLiteral("no_auto");
// The order words in the order of the radio items.
const QString kOrderWords[] = {QStringLiteral("byLines"), QStringLiteral("byCmdsAppend"),
                               QStringLiteral("byCmdsPrepend")};

// Lets a stored "YES" or "bylines" select the same item as the spelling written here.
bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

const DialogSpec reportOperationInputWindow::kSpec{"reportOperationInputWindow", "Report Operation Arguments",
                                                   QSize(535, 563), kControls};

reportOperationInputWindow::reportOperationInputWindow(std::shared_ptr<OperationDescriptor> descriptor)
    : ArgumentDialog(std::move(descriptor), kSpec)
{
}

void reportOperationInputWindow::Event_Opening()
{
    const OperationDescriptor& source = record();
    reportNameTextField()->setText(source.amount);
    // Anything but "yes", an empty text included, selects "no", so a report is cleared only when
    // the record says so.
    clearFirstButtonGroup()->setSelectedIndex(same(source.outputBase, kYes) ? 0 : 1);
    // For example, "byCmdsAppend::auto" gives the parts "byCmdsAppend" and "auto": order index 1
    // and flag index 0. An empty text gives one empty part, which ends as index 0 with no_auto.
    const QStringList parts = source.inputBase.split(kSeparator);
    const QString orderWord = parts.value(0);
    // A text without a separator has no second part; "byLines" alone is therefore written back as
    // "byLines::no_auto".
    const QString flag = parts.size() >= 2 ? parts.at(1) : kNoAuto;
    // Though hidden, this group is what carries the flag from opening to populateOpDesc, so it has
    // to be set here.
    autoPopButtonGroup()->setSelectedIndex(same(flag, kAuto) ? 0 : 1);
    // Stays 0, "By Lines", when the stored word matches none of the three.
    int order = 0;
    for (int i = 0; i < int(std::size(kOrderWords)); ++i)
        if (same(orderWord, kOrderWords[i]))
            order = i;
    orderTypeButtonGroup()->setSelectedIndex(order);
}

void reportOperationInputWindow::populateOpDesc()
{
    OperationDescriptor& target = record();
    const int order = orderTypeButtonGroup()->selectedIndex();
    // The range test keeps an index outside the word list, such as a negative one, from reading
    // past the array; byLines is taken instead.
    const QString orderWord =
        order >= 0 && order < int(std::size(kOrderWords)) ? kOrderWords[order] : kOrderWords[0];
    // Any index other than 0 gives no_auto, matching how Event_Opening reads an unknown flag.
    const QString suffix = kSeparator + (autoPopButtonGroup()->selectedIndex() == 0 ? kAuto : kNoAuto);
    target.amount = reportNameTextField()->text();
    target.outputBase = clearFirstButtonGroup()->selectedIndex() == 0 ? kYes : kNo;
    // With the third order item selected and the flag at "no", this stores
    // "byCmdsPrepend::no_auto", which the split in Event_Opening takes apart again.
    target.inputBase = orderWord + suffix;
}
