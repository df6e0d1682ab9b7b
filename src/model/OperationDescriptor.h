#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

class VariableTable;

// The arguments of one action. Shared by reference between the mapping-tree item, the action node
// and every command the node records, so an edit in the argument dialog reaches all of them.
class OperationDescriptor
{
public:
    OperationDescriptor() = default;
    // A copy takes the fields; the forms prepared from them stay with the original.
    OperationDescriptor(const OperationDescriptor& other);
    OperationDescriptor& operator=(const OperationDescriptor& other);
    ~OperationDescriptor();

    QString getAmount() const { return amount; }
    QString getInputBase() const { return inputBase; }
    QString getOutputBase() const { return outputBase; }
    QString getOutputFormat() const { return outputFormat; }
    qint64 getTruncationSize() const { return truncationSize; }
    void setAmount(const QString& value) { amount = value; }
    void setInputBase(const QString& value) { inputBase = value; }
    void setOutputBase(const QString& value) { outputBase = value; }
    void setOutputFormat(const QString& value) { outputFormat = value; }
    void setTruncationSize(qint64 value) { truncationSize = value; }
    void setVariableTable(VariableTable* table) { varTable = table; }

    // The comma-separated text form stored in tree texts and saved files. Commas inside a field are
    // written as "\," (with backslash runs before them doubled), so every field reads back intact.
    QString getAsString() const;
    // Reads the text form. Throws OutOfBoundsException for a text without a separator and
    // InvalidArgumentException for a last field that is not a whole number (when it must be one).
    void setFromString(const QString& text);

    // Field-by-field equality, for tests and for telling a default record from a filled one.
    bool sameFields(const OperationDescriptor& other) const;
    bool isDefault() const { return sameFields(OperationDescriptor()); }

    // The text form's field splitting and joining, exposed for the tests of the escape rule.
    static QStringList splitFields(const QString& text);
    static QString escapeField(const QString& field);

    // The strict signed decimal reading used for the last field and for integer arguments.
    static qint64 parseInt64(const QString& text);
    // A text of plain decimal digits (no sign, at least one) that fits 64 bits, read into value.
    static bool readDigits(QStringView text, quint64& value);

    // What commands read of the literal argument texts on every hit, worked out once. It says what a
    // text reads as, never what a variable it names holds: a command reads that itself, each time.
    struct Prepared
    {
        explicit Prepared(const OperationDescriptor& record);
        // Whether the record's fields are still those it was made from.
        bool isFor(const OperationDescriptor& record) const
        {
            const auto same = [](const QString& held, const QString& field) {
                return held.constData() == field.constData() && held.size() == field.size();
            };
            return same(amount, record.amount) && same(outputBase, record.outputBase);
        }

        // The fields it was made from. Held, they share their buffer with the record's fields, so a
        // field that changes in any way is given a buffer of its own and no longer matches.
        QString amount;
        QString outputBase;
        // parseInt64 of the amount, when that reads it.
        std::optional<qint64> amountWhole;
        // readDigits of the amount, when that reads it.
        std::optional<quint64> amountDigits;
        // The output base as a side of the text, letter case ignored.
        enum Side { NoSide, Left, Right } outputSide = NoSide;
        // The form this one replaced, kept while the record lives: another thread may still read it.
        std::unique_ptr<Prepared> previous;
    };
    // The form for the fields as they are now: made by the first command that asks, once, however
    // many threads ask at the same time, and made again after a field changed.
    const Prepared& prepared() const
    {
        const Prepared* form = mPrepared.load(std::memory_order_acquire);
        return form && form->isFor(*this) ? *form : prepareAnew();
    }

    QString amount;
    QString inputBase;
    QString outputBase;
    QString outputFormat;
    qint64 truncationSize = -1;
    // Kept for the dialogs that read it; never written into the text form.
    VariableTable* varTable = nullptr;

private:
    const Prepared& prepareAnew() const;

    mutable std::atomic<Prepared*> mPrepared{nullptr};
};

Q_DECLARE_METATYPE(std::shared_ptr<OperationDescriptor>)
