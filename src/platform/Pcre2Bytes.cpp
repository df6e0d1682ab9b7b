#include "platform/Pcre2Bytes.h"

#include "platform/Pcre2Regex.h"

std::shared_ptr<const Pcre2Bytes> Pcre2Bytes::compile(const QString& pattern, uint32_t extraOptions, bool jit)
{
    const QByteArray bytes = pattern.toUtf8();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_8* code =
        pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(bytes.constData()), PCRE2_SIZE(bytes.size()),
                        kBaseOptions | extraOptions, &errorCode, &errorOffset, nullptr);
    if (!code) {
        // Report the offset in characters of the pattern as the user typed it.
        const qsizetype charOffset = QString::fromUtf8(bytes.left(qsizetype(errorOffset))).size();
        throw RegexException(Pcre2Regex::errorText(errorCode) + QStringLiteral(" at offset ") +
                             QString::number(charOffset));
    }
    const bool jitted = jit && pcre2_jit_compile_8(code, PCRE2_JIT_COMPLETE) == 0;
    return std::shared_ptr<const Pcre2Bytes>(new Pcre2Bytes(pattern, code, jitted));
}

int Pcre2Bytes::captureCount() const
{
    uint32_t count = 0;
    pcre2_pattern_info_8(mCode, PCRE2_INFO_CAPTURECOUNT, &count);
    return int(count);
}

Pcre2Bytes::~Pcre2Bytes()
{
    pcre2_code_free_8(mCode);
}

Pcre2BytesMatcher::Pcre2BytesMatcher(std::shared_ptr<const Pcre2Bytes> regex) : mRegex(std::move(regex))
{
    if (!mRegex)
        throw NilObjectException(QStringLiteral("Pcre2BytesMatcher needs a compiled pattern"));
    mData = pcre2_match_data_create_from_pattern_8(mRegex->code(), nullptr);
    mContext = pcre2_match_context_create_8(nullptr);
    if (mRegex->isJitCompiled()) {
        mJitStack = pcre2_jit_stack_create_8(Pcre2Regex::kJitStackStart, Pcre2Regex::kJitStackMax, nullptr);
        pcre2_jit_stack_assign_8(mContext, nullptr, mJitStack);
    }
    mOvector = pcre2_get_ovector_pointer_8(mData);
}

Pcre2BytesMatcher::~Pcre2BytesMatcher()
{
    pcre2_jit_stack_free_8(mJitStack);
    pcre2_match_context_free_8(mContext);
    pcre2_match_data_free_8(mData);
}

bool Pcre2BytesMatcher::match(const char* subject, size_t length, size_t startOffset, uint32_t options)
{
    if (startOffset > length)
        return false;
    const auto* units = reinterpret_cast<PCRE2_SPTR8>(subject);
    const int rc =
        mRegex->isJitCompiled()
            ? pcre2_jit_match_8(mRegex->code(), units, length, startOffset, options, mData, mContext)
            : pcre2_match_8(mRegex->code(), units, length, startOffset, options, mData, mContext);
    if (rc >= 0)
        return true;
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    throw RegexException(Pcre2Regex::errorText(rc));
}
