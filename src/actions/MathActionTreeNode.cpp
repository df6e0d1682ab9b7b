#include "actions/MathActionTreeNode.h"

#include "actions/BitwiseActionTreeNode.h"
#include "actions/NumberText.h"
#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"
#include "script/ScriptValue.h"
#include "vars/VariableTable.h"

#include <QLocale>
#include <cmath>

namespace {

constexpr qsizetype kLongestPlainNumber = 63;
constexpr double kTwoTo64 = 18446744073709551616.0;

bool isCode(const QString& base, const char* code)
{
    return base.compare(QLatin1String(code), Qt::CaseInsensitive) == 0;
}

// A floating-point result written in an integer base, by the equations' rule: what does not fit
// 64 bits is an error, a negative value keeps its two's-complement form.
quint64 toUnsigned(double value)
{
    return ScriptValue::ofDouble(value).convertedExactlyTo(ScriptType::UInt64).u;
}

} // namespace

namespace {
QLatin1String sourcePrefix(bool floating)
{
    return floating ? QLatin1String("mathScriptResDouble = ") : QLatin1String("mathScriptRes = ");
}
} // namespace

QString MathActionTreeNode::buildSource(const QString& equation, const QString& valueText, bool floating)
{
    QString body = equation;
    body.replace(QLatin1String("$x"), valueText, Qt::CaseInsensitive);
    return sourcePrefix(floating) + body;
}

int MathActionTreeNode::equationColumn(const QString& equation, const QString& valueText, bool floating,
                                       int sourceColumn)
{
    // Walks the equation and its source together, "$x" for "$x" as buildSource replaces them.
    const qsizetype offset = qsizetype(sourceColumn) - 1 - sourcePrefix(floating).size();
    if (offset < 0)
        return 1;
    qsizetype at = 0; // in the equation
    qsizetype in = 0; // in the source's body
    while (at < equation.size()) {
        const bool variable =
            QStringView(equation).mid(at, 2).compare(QLatin1String("$x"), Qt::CaseInsensitive) == 0;
        const qsizetype width = variable ? valueText.size() : 1;
        if (offset < in + width)
            return int(at + 1);
        in += width;
        at += variable ? 2 : 1;
    }
    return int(equation.size() + 1 + (offset - in));
}

bool MathActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                   VariableTable* variables, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    try {
        const auto& record = descriptorOf(command);
        const bool floatIn = isCode(record->inputBase, "f");
        const bool floatOut = isCode(record->outputBase, "f");
        // A pair with one "f" side evaluates in floating point and converts at the end, so the
        // result crosses between the two fields instead of reading the one nobody assigned.
        const bool floating = floatIn || floatOut;
        QString valueText;
        if (floatIn) {
            const double number = NumberText::parseDouble(value);
            valueText = NumberText::plainDouble(number);
            // The script reads digits without a point only up to 64 bits, and no number longer than
            // 63 characters: such a value goes in with an exponent instead.
            if (valueText.size() > kLongestPlainNumber ||
                (!valueText.contains(QLatin1Char('.')) && std::fabs(number) >= kTwoTo64))
                valueText = QString::number(number, 'e', QLocale::FloatingPointShortest);
            if (number < 0)
                valueText = QLatin1Char('(') + valueText + QLatin1Char(')');
        } else {
            valueText = QString::number(BitwiseActionTreeNode::readByBase(value, record->inputBase));
        }
        // Only the run's kill flag is read from the table: an equation, script text that may never end,
        // stops on Cancel, and none starts while the flag is up.
        const Result result = runEquation(
            buildSource(record->amount, valueText, floating), variables ? variables->killFlag() : nullptr,
            [&](int column) { return equationColumn(record->amount, valueText, floating, column); });
        if (floatOut) {
            output = NumberText::formatDouble(result.mathScriptResDouble, record->outputFormat);
        } else {
            const quint64 integer = floating ? toUnsigned(result.mathScriptResDouble) : result.mathScriptRes;
            QString text;
            if (BitwiseActionTreeNode::writeByBase(integer, record->outputBase, record->truncationSize, text))
                output = text;
        }
    } catch (const CancelledException&) {
        // The engine's own words would name a script line of the source the equation was put into.
        throw CancelledException(QStringLiteral("The equation was cancelled") +
                                 QStringLiteral(" encountered while trying to apply math equation to: ") +
                                 value);
    } catch (RuntimeException& e) {
        e.setMessage(e.message() + QStringLiteral(" encountered while trying to apply math equation to: ") +
                     value);
        throw;
    } catch (const std::exception& e) {
        throw ScriptException(QString::fromUtf8(e.what()) +
                              QStringLiteral(" encountered while trying to apply math equation to: ") +
                              value);
    }
    return true;
}
