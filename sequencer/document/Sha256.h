#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Quorel::Core::Sequencer
{

/** SHA-256, the digest in front of the document's binary form, computed by OpenSSL's libcrypto. */
class Sha256
{
public:
    using Digest = std::array<std::uint8_t, 32>;

    static Digest digest (const void* data, size_t size);

    /** The digest as 64 lowercase hexadecimal characters. */
    static std::string hexDigest (const void* data, size_t size);

    /** Writes the digest as 64 lowercase hexadecimal characters from out on. */
    static void writeHex (const Digest& digest, char* out) noexcept;
};

} // namespace Quorel::Core::Sequencer
