#include "actions/CaseActionTreeNode.h"

#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SKELVANE_CASE_AVX2 1
#endif

#if defined(SKELVANE_CASE_AVX2)
namespace {

// As the eight-at-a-time rounds of asciiOr, sixteen at a time where the processor has 256-bit
// registers: a log line takes a third of the instructions. The text has sixteen characters or more.
// False when a character past ASCII was seen.
__attribute__((target("avx2"))) bool mapSixteens(const char16_t* in, char16_t* out, qsizetype size,
                                                 char16_t from, char16_t to, int shift)
{
    const __m256i bias = _mm256_set1_epi16(short(0x8000 - from));
    const __m256i limit = _mm256_set1_epi16(short(to - from + 1 - 0x8000));
    const __m256i step = _mm256_set1_epi16(short(shift));
    __m256i seen = _mm256_setzero_si256();
    // A macro, not a lambda: a lambda's body would not get the 256-bit instructions.
#define SKELVANE_MAP16(at)                                                                                   \
    do {                                                                                                     \
        const __m256i chars = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + (at)));              \
        seen = _mm256_or_si256(seen, chars);                                                                 \
        const __m256i inRange = _mm256_cmpgt_epi16(limit, _mm256_add_epi16(chars, bias));                    \
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + (at)),                                          \
                            _mm256_add_epi16(chars, _mm256_and_si256(inRange, step)));                       \
    } while (false)
    qsizetype k = 0;
    for (; k + 32 <= size; k += 32) {
        SKELVANE_MAP16(k);
        SKELVANE_MAP16(k + 16);
    }
    if (k + 16 <= size) {
        SKELVANE_MAP16(k);
        k += 16;
    }
    // The last few as one more group, ending at the text's end; mapped twice, they stay mapped.
    if (k < size)
        SKELVANE_MAP16(size - 16);
#undef SKELVANE_MAP16
    return _mm256_testz_si256(seen, _mm256_set1_epi16(short(0xFF80)));
}

} // namespace
#endif

void CaseActionTreeNode::setValueFromString(const QString& text)
{
    ValueActionTreeNode::setValueFromString(text);
    if (descriptor && descriptor->isDefault())
        setDescriptor(nullptr);
}

bool CaseActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                   VariableTable*, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    // No record is needed, but a value of another type is still a wrong command.
    if (command.value.isValid() &&
        command.value.metaType() != QMetaType::fromType<std::shared_ptr<OperationDescriptor>>())
        throw IllegalCastException(
            QStringLiteral("The value of the %1 command is not an argument record").arg(command.cmd));
    convert(value, output);
    return true;
}

void CaseActionTreeNode::asciiOr(const QString& value, char16_t from, char16_t to, int shift,
                                 QString (*unicode)(QStringView), QString& output)
{
    // One pass that checks and maps eight characters at a time: a whole log line is the usual value.
    // Read through a view: the value may be the output itself.
    const QStringView text = value;
    const char16_t* in = text.utf16();
    const qsizetype size = text.size();
    QString held;
    char16_t* out = reinterpret_cast<char16_t*>(outputRoom(output, size, held, text));
    qsizetype k = 0;
#if defined(SKELVANE_CASE_AVX2)
    if (size >= 16 && __builtin_cpu_supports("avx2")) {
        if (!mapSixteens(in, out, size, from, to, shift))
            output = unicode(text);
        return;
    }
#endif
#if defined(__SSE2__)
    // Maps eight characters at a time and checks them all once at the end: a character past ASCII
    // (rare in a log line) sends the whole text to the Unicode mapping instead.
    const __m128i nonAscii = _mm_set1_epi16(short(0xFF80));
    // A character lies in from..to when c - from, read unsigned, is at most to - from. SSE2 compares
    // signed only: moved by 0x8000, that is c - from + 0x8000 below to - from + 1 - 0x8000.
    const __m128i bias = _mm_set1_epi16(short(0x8000 - from));
    const __m128i limit = _mm_set1_epi16(short(to - from + 1 - 0x8000));
    const __m128i step = _mm_set1_epi16(short(shift));
    __m128i seen = _mm_setzero_si128();
    const auto map8 = [&](qsizetype at) {
        const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
        seen = _mm_or_si128(seen, chars);
        // Lanes below 128 compare as characters; a lane past it fails the check below anyway.
        const __m128i inRange = _mm_cmplt_epi16(_mm_add_epi16(chars, bias), limit);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at),
                         _mm_add_epi16(chars, _mm_and_si128(inRange, step)));
    };
    if (size >= 8) {
        // Sixteen characters a round: a line is mostly several rounds long.
        for (; k + 16 <= size; k += 16) {
            map8(k);
            map8(k + 8);
        }
        if (k + 8 <= size) {
            map8(k);
            k += 8;
        }
        // The last few characters as one more group of eight, ending at the text's end.
        if (k < size)
            map8(size - 8);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(seen, nonAscii), _mm_setzero_si128())) != 0xFFFF)
            output = unicode(text);
        return;
    }
#endif
    const char16_t span = char16_t(to - from);
    for (; k < size; ++k) {
        const char16_t d = in[k];
        if (d >= 0x80) {
            output = unicode(text);
            return;
        }
        // One unsigned compare tells whether d lies in from..to.
        out[k] = char16_t(d + (char16_t(d - from) <= span ? shift : 0));
    }
}
