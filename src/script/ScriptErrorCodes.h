#pragma once

#include <QString>

// Compiler error codes of the script engine and their texts.
namespace ScriptErrorCodes {
enum Code : int {
    SyntaxError = 1,
    TypeMismatch = 2,
    ParserStackOverflow = 5,
    TooManyParameters = 6,
    NotEnoughParameters = 7,
    IncompatibleParameters = 9,
    UndefinedIdentifier = 11,
    UndefinedOperator = 12,
    LogicNeedsBoolean = 13,
    NotAFunction = 15,
    NotAnArray = 16,
    WholeArrayInExpression = 20,
    ByRefNeedsVariable = 21,
    RedefinedIdentifier = 22,
    MustUseReturnValue = 31,
    SelfInModule = 32,
    MeInModule = 33,
    ReturnValueInSub = 34,
    SuperInModule = 41,
    NextVariableMismatch = 47,
    ArrayBoundsNotInteger = 48,
    ReservedIdentifier = 62,
    UnknownType = 63,
    NewNotAllowed = 66,
    NoReturnValue = 67,
    EndQuoteMissing = 68,
    IfWithoutCondition = 72,
    ReturnNeedsValue = 73,
    ThenExpected = 86,
    UndefinedMember = 87,
    ConstantNeedsConstantValue = 88,
    CaseAfterElse = 90,
    DuplicateMethod = 93,
    MissingEndIf = 95,
    MissingEndSelect = 96,
    MissingNext = 97,
    MissingWend = 98,
    MissingEndTry = 99,
    MissingLoop = 100,
    TooFewParentheses = 101,
    TooManyParentheses = 102,
    NoBlockToContinue = 103,
    NoBlockToExit = 104,
    ConstantCannotChange = 115,
    DeclareNotAllowed = 132,
    PtrDereference = 133,
    ElseIfWithoutCondition = 147,
    PairNotAllowed = 155,
    GetTypeInfoNotAllowed = 156,
    ForWithoutCondition = 157,
    WhileWithoutCondition = 158,
    UnsignedNegativeStep = 159,
    GotoTargetNotFound = 168,
};

// The fixed text of a code, or "Unknown XojoScript Error" for a code without one.
QString text(qint64 code);
// The number of codes that have a text.
int count();
} // namespace ScriptErrorCodes
