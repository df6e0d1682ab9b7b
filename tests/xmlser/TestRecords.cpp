/*
 * Describes the test record classes to the reflection registry, naming each property and attaching
 * the attributes that steer the serializer. The records range from plain values and lists to
 * nested objects, renamed and ordered properties, and objects made by a factory method. A single
 * function does all of it and must run before a test relies on the class info of these records.
 */
#include "TestRecords.h"

#include "xmlser/SerializeAttributes.h"

#include <mutex>

using namespace XmlSerialization;

// Any test may call this, in any order. The flag lets the body run once, and a call from another
// thread waits until the running one has finished, so no caller returns to a half-filled registry.
void registerTestRecords()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Reflection::ClassBuilder<Leaf>(QStringLiteral("Leaf"))
            .property(QStringLiteral("label"), &Leaf::label)
            .property(QStringLiteral("weight"), &Leaf::weight)
            .commit();
        // The inherited label and weight are listed again next to shiny. In C++ the type of
        // &SpecialLeaf::label is a pointer to a member of Leaf, so the builder has to accept
        // members of a base class.
        Reflection::ClassBuilder<SpecialLeaf>(QStringLiteral("SpecialLeaf"))
            .property(QStringLiteral("label"), &SpecialLeaf::label)
            .property(QStringLiteral("shiny"), &SpecialLeaf::shiny)
            .property(QStringLiteral("weight"), &SpecialLeaf::weight)
            .commit();
        // Favourite and spare have the same type, but only favourite asks for class info, so the
        // pair shows what that attribute changes. Likewise branches, dates, leaves and tags name
        // their array elements while colours, flags and numbers do not.
        Reflection::ClassBuilder<Tree>(QStringLiteral("Tree"))
            .property(QStringLiteral("active"), &Tree::active)
            .property(QStringLiteral("big"), &Tree::big)
            .property(QStringLiteral("branches"), &Tree::branches,
                      {SerializeArrayElementName(QStringLiteral("Tree"))})
            .property(QStringLiteral("child"), &Tree::child)
            .property(QStringLiteral("colour"), &Tree::colour)
            .property(QStringLiteral("colours"), &Tree::colours)
            .property(QStringLiteral("created"), &Tree::created)
            .property(QStringLiteral("dates"), &Tree::dates,
                      {SerializeArrayElementName(QStringLiteral("Date"))})
            .property(QStringLiteral("favourite"), &Tree::favourite, {SerializeClassInfo()})
            .property(QStringLiteral("flags"), &Tree::flags)
            .property(QStringLiteral("leaves"), &Tree::leaves,
                      {SerializeClassInfo(), SerializeArrayElementName(QStringLiteral("Leaf"))})
            .property(QStringLiteral("name"), &Tree::name)
            .property(QStringLiteral("numbers"), &Tree::numbers)
            .property(QStringLiteral("ratio"), &Tree::ratio)
            .property(QStringLiteral("scale"), &Tree::scale)
            .property(QStringLiteral("shape"), &Tree::shape)
            .property(QStringLiteral("small"), &Tree::small)
            .property(QStringLiteral("spare"), &Tree::spare)
            .property(QStringLiteral("tags"), &Tree::tags, {SerializeArrayElementName(QStringLiteral("Tag"))})
            .property(QStringLiteral("unsupported"), &Tree::unsupported)
            .commit();
        // Stubborn has no default constructor, so the builder must also compile for a type it
        // cannot create without arguments.
        Reflection::ClassBuilder<Stubborn>(QStringLiteral("Stubborn"))
            .property(QStringLiteral("value"), &Stubborn::value)
            .commit();
        Reflection::ClassBuilder<StubbornHolder>(QStringLiteral("StubbornHolder"))
            .property(QStringLiteral("inner"), &StubbornHolder::inner)
            .commit();
        // The order attributes are alpha 3, gamma -1, delta 1 and epsilon -5, with none on beta.
        // Sorted upwards they give epsilon, gamma, delta, alpha, which differs from the order of
        // registration, so a test can tell the two apart. The factory name MAKELEAF differs from
        // the method makeLeaf only in case, so madeItems reaches its factory only if names are
        // matched without regard to case.
        Reflection::ClassBuilder<Settings>(QStringLiteral("Test.Settings"))
            .property(QStringLiteral("alpha"), &Settings::alpha, {SerializeOrder(3)})
            .property(QStringLiteral("beta"), &Settings::beta)
            .property(QStringLiteral("gamma"), &Settings::gamma, {SerializeOrder(-1)})
            .property(QStringLiteral("delta"), &Settings::delta, {SerializeOrder(1)})
            .property(QStringLiteral("epsilon"), &Settings::epsilon,
                      {SerializeOrder(-5), SerializeRequired(), {QStringLiteral("SomethingElse"), 7}})
            .property(QStringLiteral("renamed"), &Settings::renamed,
                      {SerializeRename(QStringLiteral("Label"))})
            .property(QStringLiteral("hidden"), &Settings::hidden, {{QStringLiteral("serializeignore"), {}}})
            .property(
                QStringLiteral("made"), &Settings::made,
                {SerializeCustomFactory(QStringLiteral("makeLeaf")), SerializeRename(QStringLiteral("Made"))})
            .property(QStringLiteral("madeItems"), &Settings::madeItems,
                      {SerializeCustomFactory(QStringLiteral("MAKELEAF")), SerializeClassInfo()})
            .privateProperty(QStringLiteral("factoryCalls"), &Settings::factoryCalls)
            .method<Leaf>(QStringLiteral("makeLeaf"),
                          [](Settings& owner, const QString& className) -> std::shared_ptr<Leaf> {
                              // Logs each requested class name, in call order, so a test can see
                              // how often the factory ran and what it was asked for.
                              owner.factoryCalls.push_back(className);
                              // Returns the subclass through a pointer to Leaf. Any other name,
                              // even an empty or unknown one, falls through to a plain Leaf, so
                              // the factory never returns null.
                              if (className == QLatin1String("SpecialLeaf"))
                                  return std::make_shared<SpecialLeaf>();
                              auto leaf = std::make_shared<Leaf>();
                              // Marks the leaf as made here, since a Leaf created directly starts
                              // with an empty label.
                              leaf->label = QStringLiteral("from factory");
                              return leaf;
                          })
            .commit();
        // Both children and inner hold further NotingRecords, so records of this class can nest to
        // several levels, through a list as well as through a single object.
        Reflection::ClassBuilder<NotingRecord>(QStringLiteral("NotingRecord"))
            .property(QStringLiteral("name"), &NotingRecord::name)
            .property(QStringLiteral("children"), &NotingRecord::children,
                      {SerializeArrayElementName(QStringLiteral("NotingRecord"))})
            .property(QStringLiteral("inner"), &NotingRecord::inner,
                      {SerializeRename(QStringLiteral("Inner"))})
            .commit();
        // Committed without a single property, so the class is known to the registry but has
        // nothing to save.
        Reflection::ClassBuilder<NoProperties>(QStringLiteral("NoProperties")).commit();
        Reflection::ClassBuilder<NothingHolder>(QStringLiteral("NothingHolder"))
            .property(QStringLiteral("nothing"), &NothingHolder::nothing, {SerializeClassInfo()})
            .commit();
    });
}
