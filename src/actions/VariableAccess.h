#pragma once

#include <QString>
#include <QStringView>

class VariableTable;

// How value actions read their argument texts against the run's variable table.
class VariableAccess
{
public:
    // A text beginning "$" is a variable name, replaced by the variable's value; any other text is
    // returned as it is. Throws VariableNotFoundException for an unknown name and NilObjectException
    // when a name must be looked up and there is no table.
    static QString checkForVar(VariableTable* variables, const QString& text);
    // The same, answering text itself when it names no variable and otherwise the value, kept in
    // storage. Commands run on several threads at once: a copy of an argument text would count on
    // the record's shared text from all of them.
    static const QString& resolve(VariableTable* variables, const QString& text, QString& storage)
    {
        // Most argument texts name no variable: they are told apart here, without a call.
        if (!namesVariable(text))
            return text;
        storage = checkForVar(variables, text);
        return storage;
    }
    // Whether the text is a variable name: it begins with "$".
    static bool namesVariable(QStringView text) { return !text.isEmpty() && text.front() == u'$'; }

    // Reads an unsigned 64-bit amount through the table: a "$" variable (which may name another),
    // "&d", "&b", "&h" or "&o" followed by digits of that radix, or plain decimal digits.
    // NilObjectException when there is no table.
    static quint64 getAsUInt64(VariableTable* variables, const QString& text);

    // first followed by second, built from their characters without copying either text.
    static QString join(QStringView first, QStringView second);
};
