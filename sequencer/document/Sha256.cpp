#include "sequencer/document/Sha256.h"

#include <juce_cryptography/juce_cryptography.h>

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUOREL_SHA256_X86 1
#include <cpuid.h>
#include <immintrin.h>
#else
#define QUOREL_SHA256_X86 0
#endif

namespace Quorel::Core::Sequencer
{
namespace
{

constexpr std::uint32_t initialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                           0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

#if QUOREL_SHA256_X86

alignas (16) constexpr std::uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

bool cpuHasShaInstructions() noexcept
{
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;

    if (__get_cpuid (1, &eax, &ebx, &ecx, &edx) == 0)
        return false;

    const bool ssse3 = (ecx & (1u << 9)) != 0;
    const bool sse41 = (ecx & (1u << 19)) != 0;

    if (__get_cpuid_count (7, 0, &eax, &ebx, &ecx, &edx) == 0)
        return false;

    return ssse3 && sse41 && (ebx & (1u << 29)) != 0;
}

/** Runs the compression function over whole 64-byte blocks, with the SHA extensions. */
__attribute__ ((target ("sha,sse4.1,ssse3"))) void compressBlocks (std::uint32_t state[8], const std::uint8_t* data,
                                                                   size_t numBlocks)
{
    const __m128i byteSwap = _mm_set_epi64x (0x0c0d0e0f08090a0bll, 0x0405060700010203ll);

    // The instructions want the state as ABEF and CDGH.
    __m128i tmp = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (&state[0]));
    __m128i state1 = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (&state[4]));
    tmp = _mm_shuffle_epi32 (tmp, 0xb1);
    state1 = _mm_shuffle_epi32 (state1, 0x1b);
    __m128i state0 = _mm_alignr_epi8 (tmp, state1, 8);
    state1 = _mm_blend_epi16 (state1, tmp, 0xf0);

    const auto* k = reinterpret_cast<const __m128i*> (roundConstants);

    for (size_t block = 0; block < numBlocks; ++block, data += 64)
    {
        const __m128i savedState0 = state0;
        const __m128i savedState1 = state1;

        __m128i words[4];

        for (int i = 0; i < 4; ++i)
            words[i] = _mm_shuffle_epi8 (_mm_loadu_si128 (reinterpret_cast<const __m128i*> (data + 16 * i)), byteSwap);

        for (int group = 0; group < 16; ++group)
        {
            auto& w = words[group % 4];

            if (group >= 4)
            {
                // w[i] = sigma1 (w[i-2]) + w[i-7] + sigma0 (w[i-15]) + w[i-16], four at a time.
                const auto& previous = words[(group + 3) % 4];
                const auto& before = words[(group + 2) % 4];
                w = _mm_sha256msg1_epu32 (w, words[(group + 1) % 4]);
                w = _mm_add_epi32 (w, _mm_alignr_epi8 (previous, before, 4));
                w = _mm_sha256msg2_epu32 (w, previous);
            }

            __m128i message = _mm_add_epi32 (w, _mm_load_si128 (k + group));
            state1 = _mm_sha256rnds2_epu32 (state1, state0, message);
            message = _mm_shuffle_epi32 (message, 0x0e);
            state0 = _mm_sha256rnds2_epu32 (state0, state1, message);
        }

        state0 = _mm_add_epi32 (state0, savedState0);
        state1 = _mm_add_epi32 (state1, savedState1);
    }

    tmp = _mm_shuffle_epi32 (state0, 0x1b);
    state1 = _mm_shuffle_epi32 (state1, 0xb1);
    state0 = _mm_blend_epi16 (tmp, state1, 0xf0);
    state1 = _mm_alignr_epi8 (state1, tmp, 8);

    _mm_storeu_si128 (reinterpret_cast<__m128i*> (&state[0]), state0);
    _mm_storeu_si128 (reinterpret_cast<__m128i*> (&state[4]), state1);
}

#endif

} // namespace

bool Sha256::usesShaInstructions() noexcept
{
#if QUOREL_SHA256_X86
    static const bool available = cpuHasShaInstructions();
    return available;
#else
    return false;
#endif
}

Sha256::Digest Sha256::portableDigest (const void* data, size_t size)
{
    const auto raw = juce::SHA256 (data, size).getRawData();
    Digest result {};
    std::memcpy (result.data(), raw.getData(), result.size());
    return result;
}

Sha256::Digest Sha256::digest (const void* data, size_t size)
{
#if QUOREL_SHA256_X86
    if (usesShaInstructions())
        return Stream().finish (data, size);
#endif

    return portableDigest (data, size);
}

//==============================================================================
Sha256::Stream::Stream() noexcept { std::memcpy (state, initialState, sizeof (state)); }

void Sha256::Stream::addBlocks (const void* data, size_t size) noexcept
{
    jassert (size % 64 == 0);
#if QUOREL_SHA256_X86
    compressBlocks (state, static_cast<const std::uint8_t*> (data), size / 64);
#else
    juce::ignoreUnused (data);
    jassertfalse;
#endif
    length += size;
}

Sha256::Digest Sha256::Stream::finish (const void* data, size_t size) noexcept
{
    const auto* bytes = static_cast<const std::uint8_t*> (data);
    const size_t wholeBytes = size - size % 64;

    if (wholeBytes > 0)
        addBlocks (bytes, wholeBytes);

    // The tail, the 0x80 marker and the bit length, in one or two final blocks.
    std::uint8_t tail[128] {};
    const size_t remaining = size - wholeBytes;
    if (remaining > 0)
        std::memcpy (tail, bytes + wholeBytes, remaining);
    tail[remaining] = 0x80;

    const size_t tailBlocks = remaining + 9 > 64 ? 2 : 1;
    const std::uint64_t bitLength = (length + remaining) * 8;

    for (int i = 0; i < 8; ++i)
        tail[tailBlocks * 64 - 1 - static_cast<size_t> (i)] = static_cast<std::uint8_t> (bitLength >> (8 * i));

#if QUOREL_SHA256_X86
    compressBlocks (state, tail, tailBlocks);
#else
    jassertfalse;
#endif

    Digest result;

    for (size_t i = 0; i < 8; ++i)
        for (size_t j = 0; j < 4; ++j)
            result[4 * i + j] = static_cast<std::uint8_t> (state[i] >> (24 - 8 * j));

    return result;
}

std::string Sha256::hexDigest (const void* data, size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    const auto raw = digest (data, size);
    std::string hex (2 * raw.size(), '0');

    for (size_t i = 0; i < raw.size(); ++i)
    {
        hex[2 * i] = digits[raw[i] >> 4];
        hex[2 * i + 1] = digits[raw[i] & 15];
    }

    return hex;
}

} // namespace Quorel::Core::Sequencer
