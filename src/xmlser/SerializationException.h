#pragma once

#include "platform/Exceptions.h"

// The numbers of the serializer's failures (SerializationException::errorNumber()).
namespace XmlSerialization::ErrorNumber {

constexpr int NotSerializable = 1001;
constexpr int MissingProperty = 1002;
constexpr int WrongRoot = 1003;
constexpr int MissingTypeInfo = 1015;
constexpr int UnknownClass = 1016;
constexpr int NoFactory = 1020;
// Damaged or hostile input, and object graphs that cannot be written.
constexpr int MalformedXml = 1101;
constexpr int DocumentTooLarge = 1102;
constexpr int NestingTooDeep = 1103;
constexpr int CycleInObjectGraph = 1104;
constexpr int BadNumber = 1105;
constexpr int ClassDoesNotFit = 1106;
constexpr int UnwritableText = 1108;
constexpr int FactoryGaveNoObject = 1109;

} // namespace XmlSerialization::ErrorNumber
