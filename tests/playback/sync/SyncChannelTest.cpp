/*
 * Exercises a framed, authenticated channel over real loopback sockets: header parsing, the
 * handshake, direct and queued sends, and how a channel ends when its peer stalls, resets or gives
 * a wrong proof. Tests that need two ordinary ends take them from SocketPair; RawPeer and
 * RawListener play one end where the connection must be reset. Calls that wait for the other side
 * run in std::async, so that one test can drive both ends. A refused frame or proof should close
 * the channel as well as fail the call, which is why isOpen is checked besides the return value.
 */
#include "playback/sync/SyncChannel.h"
#include "tests/playback/sync/RawListener.h"
#include "tests/playback/sync/RawPeer.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace Quorel::Sync
{
namespace
{
/** A listener on 127.0.0.1 and the two ends of one accepted connection. */
struct SocketPair
{
    SocketPair()
    {
        EXPECT_TRUE (listener.createListener (0, "127.0.0.1"));
        // Waiting for a connection blocks, so it runs on another thread while this one connects.
        // Port 0 lets the system pick a free port, which getBoundPort then gives.
        auto accepted = std::async (std::launch::async, [this] { return listener.waitForNextConnection(); });
        client = SyncChannel::connect (listener.getBoundPort(), 1000);
        // get() waits for the accepted socket, a raw pointer the caller owns, and the channel
        // takes it over.
        server = std::make_unique<SyncChannel> (std::unique_ptr<juce::StreamingSocket> (accepted.get()));
    }

    juce::StreamingSocket listener;
    std::unique_ptr<SyncChannel> client, server;
};

TEST (SyncChannel, ParsesOnlyFramesWithinTheCap)
{
    struct Row
    {
        const char* name;
        std::uint8_t header[8];
        std::optional<std::uint32_t> expected;
    };

    // The magic comes first, then the length with its lowest byte first, so 100, 0, 0, 0 reads as
    // 100. The cap is inclusive: 100 passes and 101 is refused. The fourth length has its top bit
    // set, so a signed 32-bit comparison would take it for a negative number below the cap.
    const Row rows[] {
        {"empty payload", {0xef, 0xbe, 0xad, 0xde, 0, 0, 0, 0}, 0u},
        {"at the cap", {0xef, 0xbe, 0xad, 0xde, 100, 0, 0, 0}, 100u},
        {"over the cap", {0xef, 0xbe, 0xad, 0xde, 101, 0, 0, 0}, std::nullopt},
        {"two gigabytes announced", {0xef, 0xbe, 0xad, 0xde, 0, 0, 0, 0x80}, std::nullopt},
        {"wrong magic", {0xde, 0xad, 0xbe, 0xef, 4, 0, 0, 0}, std::nullopt},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (SyncChannel::parseHeader (row.header, 100), row.expected);
    }
}

TEST (SyncChannel, CarriesFramesBothWaysAfterTheProof)
{
    SocketPair pair;
    ASSERT_NE (pair.client, nullptr);
    const auto secret = SyncChannel::makeSecret();

    // Each side waits for the other's frames during the handshake, so the two calls need separate
    // threads.
    auto leader = std::async (std::launch::async, [&] { return pair.server->authenticateAsLeader (secret); });
    EXPECT_TRUE (pair.client->authenticateAsFollower (secret));
    EXPECT_TRUE (leader.get());

    const std::string hello = "hello";
    ASSERT_TRUE (pair.client->sendFrame (hello.data(), hello.size()));
    const auto received = pair.server->readFrame (SyncChannel::maxPayloadSize, 1000);
    ASSERT_TRUE (received.has_value());
    EXPECT_EQ (received->toString(), "hello");

    // An empty frame must arrive as a value of size 0, because no value at all means that the read
    // failed.
    ASSERT_TRUE (pair.server->sendFrame (nullptr, 0));
    const auto empty = pair.client->readFrame (SyncChannel::maxPayloadSize, 1000);
    ASSERT_TRUE (empty.has_value());
    EXPECT_EQ (empty->getSize(), 0u);
}

TEST (SyncChannel, CarriesAPayloadLargerThanOneSend)
{
    SocketPair pair;
    ASSERT_NE (pair.client, nullptr);

    std::string payload (3 * 1024 * 1024, 'x');
    // A letter every 4099 bytes makes lost or shifted pieces show, which a uniform payload would
    // hide: offset 0 gets 'a' and offset 4099 gets 'r', as 4099 % 26 is 17.
    for (size_t i = 0; i < payload.size(); i += 4099)
        payload[i] = (char) ('a' + i % 26);

    // The payload is more than the socket takes at once, so something must read while this thread
    // sends.
    auto reader =
        std::async (std::launch::async, [&] { return pair.server->readFrame (SyncChannel::maxPayloadSize, 5000); });
    ASSERT_TRUE (pair.client->sendFrame (payload.data(), payload.size()));
    const auto received = reader.get();
    ASSERT_TRUE (received.has_value());
    EXPECT_EQ (received->toString().toStdString(), payload);
}

/** A payload of 3 MB, more than a socket whose reader does not read takes at once. */
std::shared_ptr<const juce::MemoryBlock> largePayload (char fill)
{
    const std::string text (3 * 1024 * 1024, fill);
    return std::make_shared<const juce::MemoryBlock> (text.data(), text.size());
}

/** Flushes until nothing is queued or the flush fails; false when the time runs out first. */
bool flushUntilSent (SyncChannel& channel, int timeoutMs = 20000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // A failed flush also leaves the loop and gives true, so true alone does not show that the
    // frames went out; callers check isOpen to tell the two apart.
    while (channel.flush() && channel.hasQueuedFrames())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    return true;
}

// A flush hands over what the socket takes and returns; the rest goes out at later flushes, frame
// after frame. A frame queued while another is under way waits, and a newer one replaces it.
TEST (SyncChannel, QueuedFramesGoOutAcrossFlushesAndTheNewestReplacesOneWaiting)
{
    SocketPair pair;
    ASSERT_NE (pair.client, nullptr);

    ASSERT_TRUE (pair.server->queueFrame (largePayload ('a')));
    ASSERT_TRUE (pair.server->flush());
    EXPECT_TRUE (pair.server->hasQueuedFrames()) << "a flush that returns has not waited for the reader";

    // 'a' is partly sent and must be finished, or the reader would lose its place in the stream.
    // 'b' has not begun, so 'c' can replace it.
    ASSERT_TRUE (pair.server->queueFrame (largePayload ('b')));
    ASSERT_TRUE (pair.server->queueFrame (largePayload ('c')));

    auto reader = std::async (std::launch::async,
                              [&]
                              {
                                  std::string firsts;
                                  while (auto frame = pair.client->readFrame (SyncChannel::maxPayloadSize, 5000))
                                  {
                                      const auto text = frame->toString();
                                      EXPECT_EQ (text.length(), 3 * 1024 * 1024);
                                      firsts += text.substring (0, 1).toStdString();
                                  }
                                  return firsts;
                              });

    EXPECT_TRUE (flushUntilSent (*pair.server));
    EXPECT_TRUE (pair.server->isOpen());
    // Ends the reader's loop, which otherwise would wait 5 s for another frame.
    pair.server->close();
    EXPECT_EQ (reader.get(), "ac");
}

TEST (SyncChannel, APeerThatTakesNothingIsDroppedAtTheStallLimit)
{
    SocketPair pair;
    ASSERT_NE (pair.client, nullptr);

    ASSERT_TRUE (pair.server->queueFrame (largePayload ('a')));
    // Nobody reads here, so true means that flush gave up by itself; false would mean that the 20
    // s ran out first.
    EXPECT_TRUE (flushUntilSent (*pair.server));
    EXPECT_FALSE (pair.server->isOpen());
    EXPECT_FALSE (pair.server->hasQueuedFrames());
    EXPECT_FALSE (pair.server->queueFrame (largePayload ('b')));
}

TEST (SyncChannel, EitherEndRefusesAWrongSecret)
{
    SocketPair pair;
    ASSERT_NE (pair.client, nullptr);

    // Each makeSecret call gives a different secret. The leader proves itself first, so the
    // follower refuses that proof, and the leader must then return false as well.
    auto leader =
        std::async (std::launch::async, [&] { return pair.server->authenticateAsLeader (SyncChannel::makeSecret()); });
    EXPECT_FALSE (pair.client->authenticateAsFollower (SyncChannel::makeSecret()));
    EXPECT_FALSE (leader.get());
    EXPECT_FALSE (pair.client->isOpen());
}

TEST (SyncChannel, RefusesAnOversizedFrameBeforeReadingIt)
{
    SocketPair pair;
    ASSERT_NE (pair.client, nullptr);

    // A raw header announcing 2 GiB, then nothing: the reader must give up at once, not wait for
    // (or reserve) the announced bytes.
    const std::uint8_t header[] {0xef, 0xbe, 0xad, 0xde, 0, 0, 0, 0x80};
    auto raw = std::make_unique<juce::StreamingSocket>();
    juce::StreamingSocket listener;
    ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
    auto accepted = std::async (std::launch::async, [&] { return listener.waitForNextConnection(); });
    ASSERT_TRUE (raw->connect ("127.0.0.1", listener.getBoundPort(), 1000));
    SyncChannel reader {std::unique_ptr<juce::StreamingSocket> (accepted.get())};
    ASSERT_EQ (raw->write (header, sizeof (header)), (int) sizeof (header));

    EXPECT_FALSE (reader.readFrame (SyncChannel::maxPayloadSize, 1000).has_value());
    // After a refused header nothing tells where the next frame starts, so the channel cannot go
    // on.
    EXPECT_FALSE (reader.isOpen());
}

TEST (SyncChannel, APeerThatResetsEndsTheChannelWithoutASignal)
{
    // A write into a reset connection raises SIGPIPE unless it is told not to; the signal would end
    // this test process, as it would end a host.
    const auto secret = SyncChannel::makeSecret();
    const std::string payload (1000, 'x');

    {
        SCOPED_TRACE ("the follower writes after its leader reset");
        Testing::RawListener listener;
        auto leader = std::async (std::launch::async,
                                  [&]
                                  {
                                      auto peer = listener.accept();
                                      const bool proved = peer.has_value() && peer->proveAsLeader (secret);
                                      if (peer.has_value())
                                          peer->reset();
                                      return proved;
                                  });
        auto follower = SyncChannel::connect (listener.port, 1000);
        ASSERT_NE (follower, nullptr);
        EXPECT_TRUE (follower->authenticateAsFollower (secret));
        // The reset comes before the leader's task returns, so the writes below start only after
        // it.
        EXPECT_TRUE (leader.get());

        bool sent = true;
        // A write may still be accepted locally before the reset is noticed, so the loop goes on
        // until one fails, 100 at most.
        for (int i = 0; i < 100 && sent; ++i)
            sent = follower->sendFrame (payload.data(), payload.size());

        EXPECT_FALSE (sent);
        EXPECT_FALSE (follower->isOpen());
    }

    {
        SCOPED_TRACE ("the leader answers a follower that sent its nonce and reset");
        juce::StreamingSocket listener;
        ASSERT_TRUE (listener.createListener (0, "127.0.0.1"));
        auto accepted = std::async (std::launch::async, [&] { return listener.waitForNextConnection(); });
        Testing::RawPeer peer (listener.getBoundPort());
        ASSERT_TRUE (peer.isConnected());
        SyncChannel leader {std::unique_ptr<juce::StreamingSocket> (accepted.get())};
        ASSERT_TRUE (peer.sendNonce());
        peer.reset();

        // The reset can show when the leader reads the nonce or when it writes its answer; the
        // call must fail in both cases.
        EXPECT_FALSE (leader.authenticateAsLeader (secret));
        EXPECT_FALSE (leader.sendFrame (payload.data(), payload.size()));
    }
}

TEST (SyncChannel, ASecretReadsBackFromItsText)
{
    const auto secret = SyncChannel::makeSecret();
    const auto text = SyncChannel::toText (secret);
    EXPECT_EQ (text.length(), 64);
    EXPECT_EQ (SyncChannel::fromText (text), secret);

    // Bad text must give no value, not a shortened or zero-filled secret.
    for (const auto* bad : {"", "abc", "zz00000000000000000000000000000000000000000000000000000000000000"})
        EXPECT_FALSE (SyncChannel::fromText (bad).has_value()) << bad;
}

// The follower side is driven by hand: a nonce, then a last proof that is not the follower's. The
// leader's own proof sent back (a reflection) and a short proof are refused as well as random bytes.
TEST (SyncChannel, TheLeaderRefusesAFollowerWhoseProofIsWrong)
{
    constexpr size_t nonceSize = 32, proofSize = 32;

    for (const auto* kind : {"random bytes", "the leader's own proof", "a short proof"})
    {
        SCOPED_TRACE (kind);
        SocketPair pair;
        ASSERT_NE (pair.client, nullptr);
        const auto secret = SyncChannel::makeSecret();
        auto leader = std::async (std::launch::async, [&] { return pair.server->authenticateAsLeader (secret); });

        std::array<std::uint8_t, nonceSize> nonce {};
        nonce.fill (7);
        ASSERT_TRUE (pair.client->sendFrame (nonce.data(), nonce.size()));
        // The answer is the leader's nonce followed by its proof, 64 bytes, and the cap allows
        // exactly that.
        const auto answer = pair.client->readFrame (nonceSize + proofSize, 1000);
        ASSERT_TRUE (answer.has_value());
        ASSERT_EQ (answer->getSize(), nonceSize + proofSize);

        // This fill stays as it is in the first case. The short proof has 31 bytes, so the leader
        // must refuse by length too.
        std::vector<std::uint8_t> proof (proofSize, 0x5a);
        // Copies bytes 32 to 63 of the answer. That proof is made with the right secret and the
        // same nonces, so only the role name in the hashed message keeps it from passing as the
        // follower's.
        if (juce::String (kind) == "the leader's own proof")
            std::memcpy (proof.data(), static_cast<const std::uint8_t*> (answer->getData()) + nonceSize, proofSize);
        else if (juce::String (kind) == "a short proof")
            proof.resize (proofSize - 1);
        ASSERT_TRUE (pair.client->sendFrame (proof.data(), proof.size()));

        EXPECT_FALSE (leader.get());
        EXPECT_FALSE (pair.server->isOpen());
        EXPECT_FALSE (pair.client->readFrame (SyncChannel::maxPayloadSize, 1000).has_value()) << "the leader hung up";
    }
}

} // namespace
} // namespace Quorel::Sync
