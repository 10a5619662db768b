/*
 * Checks Sha256::hexDigest first against fixed digests, then against JUCE's SHA256 over prefixes
 * of one pseudo-random buffer.
 */
#include "sequencer/document/Sha256.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <random>

namespace Quorel::Core::Sequencer
{
namespace
{

TEST (Sha256Test, KnownDigests)
{
    EXPECT_EQ (Sha256::hexDigest ("", 0), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ (Sha256::hexDigest ("abc", 3), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    // At 56 bytes, the 0x80 marker and 8-byte length no longer fit in 64, so padding spills into a
    // second block.
    const std::string twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ (Sha256::hexDigest (twoBlocks.data(), twoBlocks.size()),
               "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST (Sha256Test, AgreesWithTheFrameworkDigestAtEveryTailLength)
{
    // The fixed seed gives the same bytes on each run, so a failure can be reproduced.
    std::mt19937 random (7);
    // Must be at least as long as the largest entry in sizes, or the digests read past the end.
    std::string data (70000, '\0');
    for (auto& c : data)
        c = static_cast<char> (random());

    // Every tail length around one and two blocks, then some long inputs.
    std::vector<size_t> sizes;
    for (size_t size = 0; size <= 200; ++size)
        sizes.push_back (size);
    sizes.insert (sizes.end(), {1000, 4095, 4096, 65536, 70000});

    for (auto size : sizes)
    {
        SCOPED_TRACE (size);
        EXPECT_EQ (Sha256::hexDigest (data.data(), size), juce::SHA256 (data.data(), size).toHexString().toStdString());
    }
}

} // namespace
} // namespace Quorel::Core::Sequencer
