/*
 * Hashes a byte range with one libcrypto call and spells the digest as hex, keeping no state
 * between calls.
 */
#include "sequencer/document/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace Quorel::Core::Sequencer
{

Sha256::Digest Sha256::digest (const void* data, size_t size)
{
    Digest result {};
    unsigned int length = 0;

    // A length other than 32 also throws, so callers get a full digest or none.
    if (EVP_Digest (data, size, result.data(), &length, EVP_sha256(), nullptr) != 1 || length != result.size())
        throw std::runtime_error ("SHA-256 is not available");

    return result;
}

std::string Sha256::hexDigest (const void* data, size_t size)
{
    std::string text (2 * sizeof (Digest), '\0');
    writeHex (digest (data, size), text.data());
    return text;
}

// Adds no terminating NUL; out needs room for all 64 characters.
void Sha256::writeHex (const Digest& digest, char* out) noexcept
{
    static constexpr char digits[] = "0123456789abcdef";

    for (auto byte : digest)
    {
        *out++ = digits[byte >> 4];
        *out++ = digits[byte & 15];
    }
}

} // namespace Quorel::Core::Sequencer
