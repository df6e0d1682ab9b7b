#include "settings/SettingsLook.h"

#include "app/PreferenceTable.h"
#include "platform/widgets/DarkAppearance.h"
#include "settings/DesktopColorPicker.h"
#include "settings/SampleTextField.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>

namespace {
constexpr int kHeadingPointSize = 15;

// Where the colour panel is asked to open: 230 wide and 415 high.
constexpr int kPanelLeft = 0;
constexpr int kPanelTop = 0;
constexpr int kPanelWidth = 230;
constexpr int kPanelHeight = 415;

// A fixed colour for a role that still greys out while the control is disabled.
void setFixedColour(QPalette& palette, QPalette::ColorRole role, const QColor& colour, const QColor& behind)
{
    palette.setColor(QPalette::Active, role, colour);
    palette.setColor(QPalette::Inactive, role, colour);
    palette.setColor(QPalette::Disabled, role,
                     QColor((colour.red() + 2 * behind.red()) / 3, (colour.green() + 2 * behind.green()) / 3,
                            (colour.blue() + 2 * behind.blue()) / 3));
}
// The field of a font or size box. Qt's editable box takes a typed text that matches a row as a
// choice of that row when Return is pressed or the focus leaves; here only a row chosen from the
// list is a choice, so the field tells the box nothing on those two occasions. Return still goes
// on to the dialog's default button.
class ChosenRowsOnlyField : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
            QLineEdit::keyPressEvent(event);
            return;
        }
        const QSignalBlocker quiet(this);
        QLineEdit::keyPressEvent(event);
    }

    void focusOutEvent(QFocusEvent* event) override
    {
        const QSignalBlocker quiet(this);
        QLineEdit::focusOutEvent(event);
    }
};

} // namespace

namespace SettingsLook {

QComboBox* makeComboBox(QWidget* parent, const QString& name)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    box->setLineEdit(new ChosenRowsOnlyField(box));
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    box->setMaxVisibleItems(20);
    return box;
}

QLabel* makeHeading(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSize(kHeadingPointSize);
    label->setFont(font);
    // Black on a dark window could not be read; there the label keeps the window's text colour.
    if (!DarkAppearance::isDarkMode()) {
        QPalette palette = label->palette();
        setFixedColour(palette, QPalette::WindowText, Qt::black, palette.color(QPalette::Window));
        label->setPalette(palette);
    }
    return label;
}

QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, QColor textColor)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QPalette palette = label->palette();
    setFixedColour(palette, QPalette::WindowText, textColor, palette.color(QPalette::Window));
    label->setPalette(palette);
    return label;
}

QLineEdit* makeTextField(QWidget* parent, const QString& name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::white);
    setFixedColour(palette, QPalette::Text, Qt::black, Qt::white);
    field->setPalette(palette);
    return field;
}

void fillComboBox(QComboBox* box, const QStringList& rows, const QString& text)
{
    const QSignalBlocker quiet(box);
    box->addItems(rows);
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

QStringList sizeRows(const QString& defaultRow, int largest)
{
    QStringList rows{defaultRow};
    for (int size = 1; size <= largest; ++size)
        rows.append(QString::number(size));
    return rows;
}

float sizeOfRow(const QString& row, const QString& defaultRow)
{
    if (row.compare(defaultRow, Qt::CaseInsensitive) == 0)
        return 0;
    return float(PreferenceTable::parseWholeNumber(row).value_or(0));
}

void showChosenFont(const QComboBox* box, SampleTextField* sample, const QString& sampleText)
{
    if (box->currentIndex() < 0)
        return;
    sample->setFontName(box->currentText());
    sample->setText(sampleText);
}

void showChosenSize(const QComboBox* box, SampleTextField* sample, const QString& defaultRow,
                    const QString& sampleText)
{
    if (box->currentIndex() < 0)
        return;
    sample->setFontSize(sizeOfRow(box->currentText(), defaultRow));
    sample->setText(sampleText);
}

void fillSizeMenu(QComboBox* box, qint64 size, const QString& defaultRow, int largest)
{
    fillComboBox(box, sizeRows(defaultRow, largest), size != 0 ? QString::number(size) : defaultRow);
}

void showColorPanel(DesktopColorPicker& picker, const Color& start, const QString& title)
{
    picker.Show(start, title, kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
}

int fittedHeight(const QLabel* label, int designHeight)
{
    return qMax(designHeight, label->fontMetrics().height());
}

} // namespace SettingsLook
