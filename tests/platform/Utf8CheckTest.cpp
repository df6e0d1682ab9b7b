#include "platform/Utf8Check.h"

#include <QByteArray>
#include <gtest/gtest.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace {

// Where PCRE2's own check of a UTF-8 subject finds its first fault, or -1.
qint64 pcre2FirstInvalid(const QByteArray& bytes)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>("x"), 1, PCRE2_UTF, &error, &offset, nullptr);
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    const int rc = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(bytes.constData()),
                               PCRE2_SIZE(bytes.size()), 0, 0, data, nullptr);
    const qint64 at =
        rc <= PCRE2_ERROR_UTF8_ERR1 && rc >= PCRE2_ERROR_UTF8_ERR21 ? qint64(pcre2_get_startchar(data)) : -1;
    pcre2_match_data_free(data);
    pcre2_code_free(code);
    return at;
}

} // namespace

TEST(Utf8Check, FindsTheFirstByteThatIsNotUtf8WherePcre2Does)
{
    // Sequences cut short, stray continuation bytes, overlong forms, surrogates, past U+10FFFF,
    // lead bytes PCRE2 never takes, and valid characters of each length, alone and after runs of
    // ASCII long enough for the checks that take sixteen or eight bytes at a time.
    const QByteArray pieces[] = {
        "\xc3\xa9",
        "\xe2\x82\xac",
        "\xf0\x9f\x98\x80",
        "\xf4\x8f\xbf\xbf",
        "\xed\x9f\xbf",
        "\xee\x80\x80",
        "\xc3",
        "\xe2\x82",
        "\xf0\x9f\x98",
        "\x80",
        "\xbf",
        "\xc0\xaf",
        "\xc1\xbf",
        "\xe0\x80\xaf",
        "\xe0\x9f\xbf",
        "\xed\xa0\x80",
        "\xed\xbf\xbf",
        "\xf0\x8f\xbf\xbf",
        "\xf4\x90\x80\x80",
        "\xf5\x80\x80\x80",
        "\xf8\x88\x80\x80\x80",
        "\xfe",
        "\xff",
        "\xe2\x28\xa1",
    };
    for (const QByteArray& piece : pieces) {
        for (const int ascii : {0, 1, 7, 8, 15, 16, 17, 40}) {
            for (const QByteArray& after : {QByteArray(), QByteArray("x"), QByteArray(20, 'y')}) {
                const QByteArray bytes = QByteArray(ascii, 'a') + piece + after;
                EXPECT_EQ(Utf8Check::firstInvalid(bytes.constData(), 0, bytes.size()),
                          pcre2FirstInvalid(bytes))
                    << piece.toHex().constData() << " after " << ascii << " then " << after.size();
            }
        }
    }
    // From a later start, past a fault before it.
    const QByteArray bytes("\xff"
                           "abc\xc3\xa9"
                           "def\xe2\x82"
                           "z");
    EXPECT_EQ(Utf8Check::firstInvalid(bytes.constData(), 1, bytes.size()), 9);
    EXPECT_TRUE(Utf8Check::isValid(bytes.constData() + 1, 8));
}
