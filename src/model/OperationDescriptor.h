#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <memory>

class VariableTable;

// The arguments of one action. Shared by reference between the mapping-tree item, the action node
// and every command the node records, so an edit in the argument dialog reaches all of them.
class OperationDescriptor
{
public:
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

    QString amount;
    QString inputBase;
    QString outputBase;
    QString outputFormat;
    qint64 truncationSize = -1;
    // Kept for the dialogs that read it; never written into the text form.
    VariableTable* varTable = nullptr;
};

Q_DECLARE_METATYPE(std::shared_ptr<OperationDescriptor>)
