/*
 * Registers a class whose properties go through getters and setters, then checks that it can be
 * looked up by type and by name, read and written through its properties, and saved to XML and
 * loaded back. Registration happens on the first call of a shared helper, so each test calls that
 * helper first and can run alone or in any order. The registered class lives in a process-wide
 * registry, which the tests share.
 */
#include "platform/Reflection.h"
#include "xmlser/XmlSerializer.h"

#include <gtest/gtest.h>

namespace {

// A record reached only through accessors, as classes with private state register themselves.
class Account : public Reflection::Reflectable
{
public:
    qint64 getBalance() const { return mBalance; }
    void setBalance(qint64 value) { mBalance = value; }
    QString getId() const { return mId; }
    std::vector<QString> getOwners() const { return mOwners; }
    void setOwners(std::vector<QString> owners) { mOwners = std::move(owners); }
    Color getTint() const { return mTint; }
    void setTint(Color tint) { mTint = tint; }
    // Public so that a test can change it without a setter. The starting value shows after loading
    // whether the id was left alone.
    QString mId = QStringLiteral("fixed");

private:
    qint64 mBalance = 0;
    std::vector<QString> mOwners;
    Color mTint;
};

// Never registered, so it has no class info. It also serves as the wrong kind of object to hand to
// an accessor of Account.
class Other : public Reflection::Reflectable
{
};

std::shared_ptr<const Reflection::ClassInfo> accountClass()
{
    // The static runs the builder once and later calls return the same pointer. The tests address
    // the properties by position: 0 balance, 1 id, 2 owners, 3 tint. A property added here changes
    // the expected count of 4 and may shift those positions.
    static const auto info =
        Reflection::ClassBuilder<Account>(QStringLiteral("Bank.Account"))
            .property<qint64>(QStringLiteral("balance"), &Account::getBalance, &Account::setBalance)
            .property<QString>(QStringLiteral("id"), &Account::getId, nullptr)
            .property<std::vector<QString>>(QStringLiteral("owners"), &Account::getOwners,
                                            &Account::setOwners)
            .property<Color>(QStringLiteral("tint"), &Account::getTint, &Account::setTint)
            .commit();
    return info;
}

} // namespace

TEST(Reflection, RegisteredClassIsFoundByTypeAndNameAndFirstRegistrationStays)
{
    const auto info = accountClass();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->fullName(), QStringLiteral("Bank.Account"));
    EXPECT_EQ(info->name(), QStringLiteral("Account"));
    // Compares pointers, so the registry must hand out the very same object, not an equal copy.
    EXPECT_EQ(Reflection::Registry::instance().findByFullName(QStringLiteral("Bank.Account")), info);
    Account account;
    EXPECT_EQ(Reflection::typeOf(account), info);
    EXPECT_FALSE(Reflection::typeOf(Other()));

    // This second registration lists no properties. Had it replaced the first, the count below
    // would be 0 instead of 4.
    Reflection::ClassBuilder<Account>(QStringLiteral("Bank.Account")).commit();
    EXPECT_EQ(Reflection::Registry::instance().find<Account>()->properties().size(), 4u);
    ASSERT_TRUE(info->hasDefaultConstructor());
    // The cast checks the dynamic type of the created object, which a plain null check would not
    // show.
    EXPECT_TRUE(dynamic_cast<Account*>(info->create().get()));
}

TEST(Reflection, AccessorsReadAndWriteAndRefuseAForeignObject)
{
    const auto info = accountClass();
    const auto& properties = info->properties();
    Account account;
    properties[0].set(account, QVariant::fromValue<qint64>(12));
    EXPECT_EQ(account.getBalance(), 12);
    EXPECT_FALSE(properties[1].canWrite);
    // getOwners returns a copy, so an appended item lasts only if the changed vector is written
    // back through setOwners. Two appends and a count of 2 show that the second did not lose the
    // first.
    properties[2].append(account, QStringLiteral("ann"));
    properties[2].append(account, QStringLiteral("bob"));
    EXPECT_EQ(properties[2].count(account), 2);
    EXPECT_EQ(properties[2].item(account, 1).toString(), QStringLiteral("bob"));
    // With two owners the valid positions are 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(properties[2].item(account, 2), OutOfBoundsException);
    EXPECT_EQ(properties[3].kind, Reflection::Kind::Color);
    Other other;
    EXPECT_THROW(properties[0].get(other), IllegalCastException);
}

TEST(Reflection, AccessorRecordRoundTripsAndReadOnlyPropertiesAreNotSaved)
{
    // Called only for its effect: the class must be registered before the serializer meets an
    // Account.
    accountClass();
    Account account;
    account.setBalance(-40);
    account.setOwners({QStringLiteral("ann")});
    account.setTint(Color(0xFF, 0x80, 0x00, 0x10));
    account.mId = QStringLiteral("changed");
    XmlSerialization::XmlSerializer serializer;
    const QByteArray text = serializer.Serialize(&account, QStringLiteral("Account"))->toXml();
    EXPECT_FALSE(text.contains("<id>"));
    // The four colour arguments appear in order as two hex digits each: FF, 80, 00, 10. All four
    // differ, so a swapped pair would show.
    EXPECT_TRUE(text.contains("<tint>FF800010</tint>"));

    XmlSerialization::XmlSerializer reader;
    const auto back = reader.DeSerializeNew<Account>(QStringLiteral("account"),
                                                     XmlSerialization::XmlDocument::parse(text).get());
    EXPECT_EQ(back->getBalance(), -40);
    EXPECT_EQ(back->getOwners(), std::vector<QString>{QStringLiteral("ann")});
    EXPECT_EQ(back->getTint(), Color(0xFF, 0x80, 0x00, 0x10));
    // The value "changed" was never written, so the new object keeps the one from its initializer.
    EXPECT_EQ(back->mId, QStringLiteral("fixed"));
}
