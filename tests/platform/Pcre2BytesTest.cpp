#include "platform/Pcre2Bytes.h"

#include <gtest/gtest.h>

namespace {

// The whole match and group 1 as byte offsets, or "none".
std::string matchOf(const QString& pattern, bool jit, const QByteArray& subject)
{
    const auto regex = Pcre2Bytes::compile(pattern, 0, jit);
    Pcre2BytesMatcher matcher(regex);
    if (!matcher.match(subject.constData(), size_t(subject.size())))
        return "none";
    std::string text = std::to_string(matcher.matchStart()) + "-" + std::to_string(matcher.matchEnd());
    if (regex->captureCount() > 0 && matcher.ovector()[2] != PCRE2_UNSET)
        text += " " + std::to_string(matcher.ovector()[2]) + "-" + std::to_string(matcher.ovector()[3]);
    return text;
}

} // namespace

TEST(Pcre2Bytes, NegatedTypesMatchCharactersBeyondAsciiAsTheInterpreterDoes)
{
    // The JIT must agree with the interpreter, inside and outside classes, quotes and comments.
    const char* patterns[] = {
        R"(user=(\S+))", R"(a\W+(b))", R"(\D+)",        R"((\S{2}))",  R"([a\S]+)",         R"([^\W]+)",
        R"(\Q\S\E(.))",  R"(\\S(.))",  R"(\c\S)",       R"((?#\S)\S)", R"([[:alpha:]\W]+)", R"((*MARK:\S)\S)",
        R"((?<=\W)(.))", R"([]\S]+)",  R"(x(?x)\W#\S)", R"(\C\W+^)",
    };
    const QByteArray subjects[] = {"\xE2\x80\xA8"
                                   "a \xC3\xA9",
                                   "user=jos\xC3\xA9 x",
                                   "a\xE2\x82\xAC\xE2\x82\xAC"
                                   "b",
                                   "\xC3\xA9\xC3\xA9"
                                   "1",
                                   "\\S\xF0\x9F\x98\x80",
                                   "]\xC3\xA9z",
                                   "\x1c\xC3\xA9",
                                   "\xC3"
                                   "ab \xC3\xA9"};
    for (const char* pattern : patterns)
        for (const QByteArray& subject : subjects)
            EXPECT_EQ(matchOf(QString::fromUtf8(pattern), true, subject),
                      matchOf(QString::fromUtf8(pattern), false, subject))
                << pattern << " on " << subject.toHex().constData();
    EXPECT_EQ(matchOf(QStringLiteral(R"(user=(\S+))"), true, "user=jos\xC3\xA9 x"), "0-10 5-10");
}

TEST(Pcre2Bytes, ACompileErrorNamesTheOffsetInThePatternAsTyped)
{
    try {
        Pcre2Bytes::compile(QStringLiteral(R"(é\S(x)"));
        FAIL() << "an open group compiled";
    } catch (const RegexException& e) {
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("at offset 5"))) << e.message().toStdString();
    }
}
