#include "platform/BlockChecksum.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

quint32 sumOf(const std::string& bytes)
{
    return BlockChecksum::of(bytes.data(), qsizetype(bytes.size()));
}

} // namespace

// Bytes changed in any of the ways a file written over in place changes them give another value:
// one byte anywhere (in a word or in the tail), a letter's case, two words or two bytes swapped, a
// byte more or less (a zero too), and the same bytes moved.
TEST(BlockChecksum, EveryKindOfEditGivesAnotherValue)
{
    const std::string line = "2024-05-01 12:00:00 INFO user=alice ip=10.0.0.1 bytes=5 took=17ms";
    const quint32 sum = sumOf(line);
    EXPECT_EQ(sum, sumOf(std::string(line)));
    for (size_t i = 0; i < line.size(); ++i) {
        for (const int flip : {0x01, 0x20, 0x80}) {
            std::string edited = line;
            edited[i] = char(edited[i] ^ flip);
            EXPECT_NE(sumOf(edited), sum) << "byte " << i << " flip " << flip;
        }
    }
    struct Case
    {
        const char* what;
        std::string edited;
    };
    std::string upper = line;
    upper.replace(upper.find("alice"), 5, "ALICE");
    std::string words = line;
    std::swap_ranges(words.begin(), words.begin() + 8, words.begin() + 8);
    std::string bytes = line;
    std::swap(bytes[1], bytes[2]);
    const Case cases[] = {{"case", upper},
                          {"two words swapped", words},
                          {"two bytes swapped", bytes},
                          {"a zero more", line + std::string(1, '\0')},
                          {"a byte less", line.substr(0, line.size() - 1)},
                          {"moved by one", " " + line.substr(0, line.size() - 1)},
                          {"empty", std::string()}};
    for (const Case& c : cases)
        EXPECT_NE(sumOf(c.edited), sum) << c.what;
    // Runs of zeros of every length are told apart by their length alone.
    std::vector<quint32> zeros;
    for (size_t n = 0; n < 40; ++n)
        zeros.push_back(sumOf(std::string(n, '\0')));
    std::sort(zeros.begin(), zeros.end());
    EXPECT_EQ(std::adjacent_find(zeros.begin(), zeros.end()), zeros.end());
}

// The values spread over all 32 bits: among many texts that differ in one field, few collide.
TEST(BlockChecksum, TextsThatDifferInOneFieldRarelyCollide)
{
    std::vector<quint32> sums;
    for (int n = 0; n < 200000; ++n)
        sums.push_back(sumOf("2024-05-01 12:00:00 INFO request id=" + std::to_string(n) + " done"));
    std::sort(sums.begin(), sums.end());
    const auto distinct = std::unique(sums.begin(), sums.end()) - sums.begin();
    // About n^2 / 2^33 = 5 collisions are expected of a uniform value.
    EXPECT_GT(distinct, 200000 - 40);
}

// A whole block of the file with one byte changed anywhere in it, or two of its 32-byte pieces
// swapped, gives another value.
TEST(BlockChecksum, ABlockWithOneByteChangedAnywhereGivesAnotherValue)
{
    std::string block;
    for (int n = 0; block.size() < 4096; ++n)
        block += "2024-05-01 12:00:00 INFO user=u" + std::to_string(n) + " ok\n";
    block.resize(4096);
    const quint32 sum = sumOf(block);
    for (size_t i = 0; i < block.size(); ++i) {
        std::string edited = block;
        edited[i] = char(edited[i] ^ 0x20);
        ASSERT_NE(sumOf(edited), sum) << "byte " << i;
    }
    std::string swapped = block;
    std::swap_ranges(swapped.begin() + 64, swapped.begin() + 96, swapped.begin() + 1024);
    EXPECT_NE(sumOf(swapped), sum);
}
