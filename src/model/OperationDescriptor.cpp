/*
 * Holds the arguments of one action, converts them to and from one comma-separated line, and
 * caches what the amount and output base read as. Writing goes through escapeField and reading
 * through splitFields, so the two must follow the same backslash rule. The cached forms make a
 * linked list with the newest at its head: prepareAnew adds to it without a lock, and the list is
 * freed only with the descriptor, so references handed out by prepared() last as long as it does.
 */
#include "model/OperationDescriptor.h"

#include "model/ActionTreeNode.h"
#include "platform/Exceptions.h"

namespace {

bool isFloatBase(const QString& base)
{
    return base.compare(QLatin1String("f"), Qt::CaseInsensitive) == 0;
}

} // namespace

// mPrepared is left out on purpose and starts as null in the copy: the list has one owner, and two
// would delete the same forms.
OperationDescriptor::OperationDescriptor(const OperationDescriptor& other)
    : amount(other.amount), inputBase(other.inputBase), outputBase(other.outputBase),
      outputFormat(other.outputFormat), truncationSize(other.truncationSize), varTable(other.varTable)
{
}

// The forms already made stay in the list. If an assigned field brings another buffer, isFor no
// longer matches and the next prepared() makes a new form.
OperationDescriptor& OperationDescriptor::operator=(const OperationDescriptor& other)
{
    amount = other.amount;
    inputBase = other.inputBase;
    outputBase = other.outputBase;
    outputFormat = other.outputFormat;
    truncationSize = other.truncationSize;
    varTable = other.varTable;
    return *this;
}

OperationDescriptor::~OperationDescriptor()
{
    // One form after another, not a chain of destructors as deep as the record's edits.
    std::unique_ptr<Prepared> form(mPrepared.load(std::memory_order_acquire));
    // The move takes previous out of the old form before that form is deleted, so its destructor
    // has nothing left to follow.
    while (form)
        form = std::move(form->previous);
}

// The two readings of the amount are independent. "-5" gives amountWhole only,
// 18446744073709551615 gives amountDigits only as it exceeds the signed range, "12" gives both,
// and "abc" neither.
OperationDescriptor::Prepared::Prepared(const OperationDescriptor& record)
    : amount(record.amount), outputBase(record.outputBase)
{
    try {
        amountWhole = parseInt64(amount);
    } catch (const InvalidArgumentException&) {
        // The command reads the amount again and fails as it always did.
    }
    if (quint64 digits = 0; readDigits(amount, digits))
        amountDigits = digits;
    if (ActionTreeNode::sameTextNoCase(outputBase, u"Left"))
        outputSide = Left;
    else if (ActionTreeNode::sameTextNoCase(outputBase, u"Right"))
        outputSide = Right;
}

const OperationDescriptor::Prepared& OperationDescriptor::prepareAnew() const
{
    Prepared* seen = mPrepared.load(std::memory_order_acquire);
    for (;;) {
        // Checked on every round: another thread may have published a fitting form since
        // prepared() looked, or just before the exchange below failed, which reloads seen.
        if (seen && seen->isFor(*this))
            return *seen;
        auto made = std::make_unique<Prepared>(*this);
        // The older form is linked before the new one is published, so no thread can see a head
        // whose list is incomplete.
        made->previous.reset(seen);
        if (mPrepared.compare_exchange_strong(seen, made.get(), std::memory_order_acq_rel,
                                              std::memory_order_acquire))
            return *made.release();
        // Another thread's form came first and now holds the one seen before.
        (void)made->previous.release();
    }
}

// Only runs that the reader could misread are doubled: "a\b" stays as it is, a field ending in one
// backslash ends in two, and one backslash before a comma becomes three, two for itself and one
// marking the comma.
QString OperationDescriptor::escapeField(const QString& field)
{
    // A run of backslashes before a comma or at the end is doubled so that the reader can tell
    // it from the backslash that marks a literal comma.
    QString out;
    out.reserve(field.size() + 4);
    qsizetype i = 0;
    while (i < field.size()) {
        if (field[i] == QLatin1Char('\\')) {
            qsizetype run = 0;
            while (i + run < field.size() && field[i + run] == QLatin1Char('\\'))
                ++run;
            const bool beforeCommaOrEnd = i + run == field.size() || field[i + run] == QLatin1Char(',');
            out.append(QString(beforeCommaOrEnd ? run * 2 : run, QLatin1Char('\\')));
            i += run;
        } else if (field[i] == QLatin1Char(',')) {
            out.append(QLatin1String("\\,"));
            ++i;
        } else {
            out.append(field[i]);
            ++i;
        }
    }
    return out;
}

QStringList OperationDescriptor::splitFields(const QString& text)
{
    QStringList fields;
    QString current;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            qsizetype run = 0;
            while (i + run < text.size() && text[i + run] == QLatin1Char('\\'))
                ++run;
            const qsizetype next = i + run;
            if (next == text.size()) {
                current.append(QString(run / 2, QLatin1Char('\\')));
            } else if (text[next] == QLatin1Char(',')) {
                current.append(QString(run / 2, QLatin1Char('\\')));
                // Three backslashes before a comma give one backslash and a literal comma; two
                // give one backslash and end the field.
                if (run % 2 == 1) {
                    current.append(QLatin1Char(','));
                } else {
                    fields.append(current);
                    current.clear();
                }
                i = next + 1;
                continue;
            } else {
                // Before any other character a run stands for itself, matching escapeField, which
                // leaves such runs undoubled.
                current.append(QString(run, QLatin1Char('\\')));
            }
            i = next;
        } else if (c == QLatin1Char(',')) {
            fields.append(current);
            current.clear();
            ++i;
        } else {
            current.append(c);
            ++i;
        }
    }
    // Added even when empty, so the result has at least one field and setFromString may read
    // fields[0] without a check.
    fields.append(current);
    return fields;
}

QString OperationDescriptor::getAsString() const
{
    // Only one of the two settings is written: the format for base "f" or "F", the truncation size
    // otherwise. A record of 5, 10, 16 and -1 reads "5,10,16,-1".
    QString last = isFloatBase(outputBase) ? escapeField(outputFormat) : QString::number(truncationSize);
    return escapeField(amount) + QLatin1Char(',') + escapeField(inputBase) + QLatin1Char(',') +
           escapeField(outputBase) + QLatin1Char(',') + last;
}

qint64 OperationDescriptor::parseInt64(const QString& text)
{
    bool ok = false;
    qsizetype i = 0;
    if (!text.isEmpty() && (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')))
        i = 1;
    // False for an empty text and for a lone sign, which then raise the exception below.
    bool digitsOnly = i < text.size();
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < QLatin1Char('0') || text[k] > QLatin1Char('9'))
            digitsOnly = false;
    // Up to 18 digits cannot overflow: read them directly, as a command reads its amount per hit.
    if (digitsOnly && text.size() - i <= 18) {
        qint64 direct = 0;
        for (qsizetype k = i; k < text.size(); ++k)
            direct = direct * 10 + (text[k].unicode() - '0');
        return text[0] == QLatin1Char('-') ? -direct : direct;
    }
    // Longer texts go through toLongLong, which clears ok on overflow. If digitsOnly is false, ok
    // keeps its initial false.
    const qint64 value = digitsOnly ? text.toLongLong(&ok, 10) : 0;
    if (!ok)
        throw InvalidArgumentException(QStringLiteral("\"%1\" is not a whole decimal number").arg(text));
    return value;
}

bool OperationDescriptor::readDigits(QStringView text, quint64& value)
{
    if (text.isEmpty())
        return false;
    quint64 read = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Tests before multiplying, so read cannot wrap. With read at 1844674407370955161, a digit
        // 5 still fits and gives the largest 64-bit value, while a 6 is refused. On failure value
        // is left untouched.
        if (u < '0' || u > '9' || read > (~quint64(0) - (u - '0')) / 10)
            return false;
        read = read * 10 + (u - '0');
    }
    value = read;
    return true;
}

void OperationDescriptor::setFromString(const QString& text)
{
    const QStringList fields = splitFields(text);
    const qsizetype n = fields.size();
    amount = fields[0];
    if (n < 2)
        throw OutOfBoundsException(
            QStringLiteral("Argument text \"%1\" has no comma: an argument record needs at least two fields")
                .arg(text));
    inputBase = fields[1];
    // The last two fields are counted from the end, so surplus commas belong to the input base:
    // "5,1,2,16,-1" gives amount 5, input base "1,2", output base 16 and truncation size -1.
    for (qsizetype i = 2; i <= n - 3; ++i)
        inputBase += QLatin1Char(',') + fields[i];
    outputBase = fields[n - 2];
    // Must follow the assignment of outputBase, which decides how the last field is read. The
    // setting that is not read keeps its earlier value.
    if (isFloatBase(outputBase))
        outputFormat = fields[n - 1];
    else
        truncationSize = parseInt64(fields[n - 1]);
}

// The variable table and the prepared forms do not count: two records with equal texts and sizes
// are the same whichever table they point to.
bool OperationDescriptor::sameFields(const OperationDescriptor& other) const
{
    return amount == other.amount && inputBase == other.inputBase && outputBase == other.outputBase &&
           outputFormat == other.outputFormat && truncationSize == other.truncationSize;
}
