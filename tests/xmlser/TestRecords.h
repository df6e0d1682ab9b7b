/*
 * Defines the record types that the serializer tests save and load, together with the adapter that
 * lets reflection treat a test-only colour struct as a colour. The types only hold data; their
 * properties become known to reflection when the registration function declared at the end has
 * run. Nested records are held by shared pointers, which start out null.
 */
#pragma once

#include "platform/Reflection.h"
#include "xmlser/UnreadElements.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <vector>

// Records used only by the serializer tests.

struct TestColor
{
    quint8 red = 0, green = 0, blue = 0, alpha = 0;
    bool operator==(const TestColor&) const = default;
};

// This specialization must be seen before any code uses the adapter for TestColor, so it stands
// right after the struct.
template <> struct Reflection::ColorAdapter<TestColor>
{
    static quint32 toRgba(const TestColor& c)
    {
        // Red 1, green 2, blue 3, alpha 4 give 0x01020304. The casts keep the shifts unsigned; a
        // promoted int would turn negative for a red of 0x80 or more.
        return quint32(c.red) << 24 | quint32(c.green) << 16 | quint32(c.blue) << 8 | c.alpha;
    }
    static TestColor fromRgba(quint32 v)
    {
        // Undoes toRgba: each cast keeps the low 8 bits, so 0x01020304 shifted by 16 is 0x0102 and
        // yields green 2.
        return {quint8(v >> 24), quint8(v >> 16), quint8(v >> 8), quint8(v)};
    }
};

// The values have gaps and one is negative, so a value cannot be mistaken for a position: Square
// is second but has the value 3.
enum class Shape { Circle = 0, Square = 3, Star = -2 };

class Leaf : public Reflection::Reflectable
{
public:
    QString label;
    qint64 weight = 0;
};

class SpecialLeaf : public Leaf
{
public:
    bool shiny = false;
};

class Tree : public Reflection::Reflectable
{
public:
    bool active = false;
    qint64 big = 0;
    std::vector<std::shared_ptr<Tree>> branches;
    std::shared_ptr<Tree> child;
    TestColor colour;
    std::vector<TestColor> colours;
    QDateTime created;
    std::vector<QDateTime> dates;
    std::shared_ptr<Leaf> favourite;
    // std::vector<bool> packs its items and hands out proxies, so generic code cannot bind a bool&
    // to one.
    std::vector<bool> flags;
    std::vector<std::shared_ptr<Leaf>> leaves;
    QString name;
    std::vector<qint64> numbers;
    double ratio = 0;
    float scale = 0;
    Shape shape = Shape::Circle;
    qint32 small = 0;
    std::shared_ptr<Leaf> spare;
    std::vector<QString> tags;
    quint16 unsupported = 0;
};

// A class without a constructor that takes no arguments.
class Stubborn : public Reflection::Reflectable
{
public:
    explicit Stubborn(int v) : value(v) {}
    qint64 value;
};

class StubbornHolder : public Reflection::Reflectable
{
public:
    std::shared_ptr<Stubborn> inner;
};

// Exercises attributes, renames and factories.
class Settings : public Reflection::Reflectable
{
public:
    // The numeric defaults all differ, so a field that was not loaded, or was loaded from the
    // wrong element, can be recognised.
    qint64 alpha = 1;
    qint64 beta = 2;
    qint64 gamma = 3;
    qint64 delta = 4;
    qint64 epsilon = 5;
    QString renamed = QStringLiteral("old");
    QString hidden = QStringLiteral("secret");
    std::shared_ptr<Leaf> made;
    std::vector<std::shared_ptr<Leaf>> madeItems;
    // Filled by the registered makeLeaf method, one entry for each call.
    std::vector<QString> factoryCalls;
};

class NoProperties : public Reflection::Reflectable
{
};

class NothingHolder : public Reflection::Reflectable
{
public:
    std::shared_ptr<NoProperties> nothing;
};

// A record that asks which elements of its file were not read.
class NotingRecord : public Reflection::Reflectable, public XmlSerialization::UnreadElements
{
public:
    QString name;
    std::vector<std::shared_ptr<NotingRecord>> children;
    std::shared_ptr<NotingRecord> inner;
};

// Registers the classes above once.
void registerTestRecords();
