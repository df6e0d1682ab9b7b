/*
 * Gives failures one base that holds a QString message and hands it out as UTF-8 through what().
 * Handlers pick by type or catch the base for all of them; SerializationException also carries an
 * error number and a subject. Catch by reference and rethrow with a bare throw, since a copy made
 * as the base loses the derived type and its fields.
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The system's failures: every one carries a message for the user. Access through a missing
// object or outside a range raises one of these instead of crashing.
class RuntimeException : public std::exception
{
public:
    explicit RuntimeException(QString message = {}) : mMessage(std::move(message)) {}

    const QString& message() const noexcept { return mMessage; }
    void setMessage(const QString& message)
    {
        mMessage = message;
        // Without this what() would keep returning the old text; a pointer it gave earlier is not
        // valid after this.
        mUtf8.clear();
    }
    // Callers that add context extend the message and rethrow.
    void prependContext(const QString& context) { setMessage(context + mMessage); }

    // Virtual, so code holding a RuntimeException reference still gets the thrown type's name.
    virtual QString className() const { return QStringLiteral("RuntimeException"); }

    const char* what() const noexcept override
    {
        // The converted text is kept in the object because the returned pointer must outlive the
        // call. An empty message converts again each time and gives an empty string, not null.
        if (mUtf8.isEmpty())
            mUtf8 = mMessage.toUtf8();
        return mUtf8.constData();
    }

private:
    QString mMessage;
    mutable QByteArray mUtf8;
};

// The text comes from #Name, so renaming a class changes what className() returns. The expansion
// brings its own closing semicolon, and Base needs a constructor taking a QString.
#define SKELVANE_EXCEPTION(Name, Base)                                                                      \
    class Name : public Base                                                                                \
    {                                                                                                       \
    public:                                                                                                 \
        explicit Name(QString message = {}) : Base(std::move(message)) {}                                   \
        QString className() const override { return QStringLiteral(#Name); }                                \
    };

// These are siblings under one base: a handler for RuntimeException also takes CancelledException,
// so one that treats cancelling apart must come before it.
SKELVANE_EXCEPTION(NilObjectException, RuntimeException)
SKELVANE_EXCEPTION(OutOfBoundsException, RuntimeException)
SKELVANE_EXCEPTION(IllegalCastException, RuntimeException)
SKELVANE_EXCEPTION(TypeMismatchException, RuntimeException)
SKELVANE_EXCEPTION(InvalidArgumentException, RuntimeException)
SKELVANE_EXCEPTION(UnsupportedOperationException, RuntimeException)
SKELVANE_EXCEPTION(KeyNotFoundException, RuntimeException)
SKELVANE_EXCEPTION(VariableNotFoundException, RuntimeException)
SKELVANE_EXCEPTION(MacroNotFoundException, RuntimeException)
SKELVANE_EXCEPTION(MacroProcessingErrorException, RuntimeException)
SKELVANE_EXCEPTION(IOException, RuntimeException)
SKELVANE_EXCEPTION(RegexException, RuntimeException)
SKELVANE_EXCEPTION(DivisionByZeroException, RuntimeException)
SKELVANE_EXCEPTION(StackOverflowException, RuntimeException)
SKELVANE_EXCEPTION(ScriptException, RuntimeException)
SKELVANE_EXCEPTION(CancelledException, RuntimeException)
SKELVANE_EXCEPTION(ThreadAccessingUIException, RuntimeException)
SKELVANE_EXCEPTION(FunctionNotFoundException, RuntimeException)
SKELVANE_EXCEPTION(InvalidVariableName, RuntimeException)
SKELVANE_EXCEPTION(IllegalVariableAccess, RuntimeException)
SKELVANE_EXCEPTION(IllegalGetSetVarFormat, RuntimeException)

// Raised by the XML object writer and reader; the number is the serializer's error code.
class SerializationException : public RuntimeException
{
public:
    explicit SerializationException(QString message = {}, int errorNumber = 0)
        : RuntimeException(std::move(message)), mErrorNumber(errorNumber)
    {
    }
    // subjectClass: the class (for some numbers the property) the failure concerns.
    SerializationException(QString subjectClass, int errorNumber, QString message)
        : RuntimeException(std::move(message)), mErrorNumber(errorNumber), mClassName(std::move(subjectClass))
    {
    }
    int errorNumber() const noexcept { return mErrorNumber; }
    // Empty when the message-first constructor was used; className() names the exception type
    // instead.
    const QString& getClassName() const noexcept { return mClassName; }
    QString className() const override { return QStringLiteral("SerializationException"); }

private:
    int mErrorNumber;
    QString mClassName;
};
