#pragma once

#include "Exceptions.h"

namespace XmlSerialization {

// The serializer's own failures. The number tells what went wrong; getClassName() names the
// class (for some numbers the property) the failure concerns.
class SerializationException : public ::SerializationException
{
public:
    enum Number : int {
        NotSerializable = 1001,
        MissingProperty = 1002,
        WrongRoot = 1003,
        MissingTypeInfo = 1015,
        UnknownClass = 1016,
        NoFactory = 1020,
        // Failures of damaged or hostile input and of object graphs that cannot be written.
        MalformedXml = 1101,
        DocumentTooLarge = 1102,
        NestingTooDeep = 1103,
        CycleInObjectGraph = 1104,
        BadNumber = 1105,
        ClassDoesNotFit = 1106,
        BadDate = 1107,
        UnwritableText = 1108,
        FactoryGaveNoObject = 1109,
    };

    SerializationException(QString className, int errorNumber, QString message)
        : ::SerializationException(std::move(message), errorNumber), mClassName(std::move(className))
    {
    }

    const QString& getClassName() const noexcept { return mClassName; }

private:
    QString mClassName;
};

}
