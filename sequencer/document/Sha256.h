#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Quorel::Core::Sequencer
{

/** SHA-256 for the digest of the document's binary form.

    Uses the processor's SHA instructions when it has them (an order of magnitude faster than the
    framework's portable code, which would otherwise cap how fast a saved session loads) and the
    framework's implementation otherwise. Both give the same digest.
*/
class Sha256
{
public:
    using Digest = std::array<std::uint8_t, 32>;

    static Digest digest (const void* data, size_t size);

    /** The digest as 64 lowercase hexadecimal characters. */
    static std::string hexDigest (const void* data, size_t size);

    /** Whether the instruction path is used on this machine. */
    static bool usesShaInstructions() noexcept;

    /** The framework's implementation, whatever the machine. */
    static Digest portableDigest (const void* data, size_t size);

    /** Digests bytes that arrive in order, such as a buffer while it is being written: whole
        64-byte blocks as they are ready, then the rest. Only where usesShaInstructions() holds.
    */
    class Stream
    {
    public:
        Stream() noexcept;

        /** Adds bytes whose count is a multiple of 64. */
        void addBlocks (const void* data, size_t size) noexcept;

        /** Adds the last bytes, any number, and gives the digest of all that was added. */
        Digest finish (const void* data, size_t size) noexcept;

    private:
        std::uint32_t state[8];
        std::uint64_t length = 0;
    };
};

} // namespace Quorel::Core::Sequencer
