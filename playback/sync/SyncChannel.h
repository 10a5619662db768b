#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Quorel::Sync
{

/** Framed messages over one loopback TCP socket, opened by a mutual proof of a shared secret.

    A frame is 0xdeadbeef and the payload length, both unsigned 32-bit little-endian, then the
    payload. The announced length is checked against a cap before anything is allocated, so a
    peer cannot make the reader reserve more than the cap.

    Before any message, the two ends prove that they know the leader's secret without sending it:
    the follower sends a random nonce, the leader answers with its own nonce and an HMAC-SHA256 of
    both under the secret, and the follower answers with its own HMAC. Either end closes the socket
    when the other's proof does not match.

    One thread reads and any thread writes: writes are serialised here. No write raises SIGPIPE, so a
    peer that resets the connection only ends it.

    sendFrame waits for a slow peer, up to the stall limit. queueFrame and flush never wait: flush
    hands the socket what it takes now and keeps the rest for the next flush, so a caller that must
    not block (the leader's message thread) flushes again later.
*/
class SyncChannel
{
public:
    static constexpr std::uint32_t magic = 0xdeadbeef;

    /** The largest payload taken from an authenticated peer. */
    static constexpr std::uint32_t maxPayloadSize = 16 * 1024 * 1024;

    static constexpr int headerSize = 8;
    static constexpr size_t secretSize = 32;
    static constexpr int handshakeTimeoutMs = 2000;

    /** How long a write waits for a peer that takes no bytes. */
    static constexpr int maxStallMs = 2000;

    using Secret = std::array<std::uint8_t, secretSize>;

    /** Takes over a connected socket. */
    explicit SyncChannel (std::unique_ptr<juce::StreamingSocket> socket);
    ~SyncChannel();

    /** Connects to 127.0.0.1 at the port; nothing when it does not connect within the time. */
    static std::unique_ptr<SyncChannel> connect (int port, int timeoutMs);

    /** The follower's and the leader's half of the proof; false closes the channel. */
    bool authenticateAsFollower (const Secret& leaderSecret);
    bool authenticateAsLeader (const Secret& ownSecret);

    bool sendFrame (const void* data, size_t size);

    /** Queues the payload's frame for flush(). Each queued frame supersedes the ones before it: a frame
        not yet begun is replaced, one partly sent is finished first. False when the channel is
        closed or the payload is over the cap.
    */
    bool queueFrame (std::shared_ptr<const juce::MemoryBlock> payload);

    /** Sends what the socket takes now of the queued frames, without waiting. False when the
        connection failed, or when the peer took no byte for maxStallMs while a frame waited; the
        channel is closed then.
    */
    bool flush();

    /** A queued frame is not wholly sent yet. */
    bool hasQueuedFrames();

    /** The next payload of at most maxSize bytes; nothing when the socket closes, the time runs out,
        or the header is not a frame within the cap (the channel is closed then). A timeout of -1
        waits until data arrives or close() is called.
    */
    std::optional<juce::MemoryBlock> readFrame (std::uint32_t maxSize, int timeoutMs);

    /** The payload length a header announces, when it starts with the magic number and the length
        is within maxSize.
    */
    static std::optional<std::uint32_t> parseHeader (const std::uint8_t* header, std::uint32_t maxSize) noexcept;

    /** A fresh random secret, and its text form in the registry. */
    static Secret makeSecret();
    static juce::String toText (const Secret& secret);
    static std::optional<Secret> fromText (const juce::String& text);

    /** Unblocks a pending read; the channel stays closed. */
    void close();
    bool isOpen() const;

private:
    bool readExactly (void* destination, int size, int timeoutMs);
    bool writeAll (const void* data, size_t size);

    /** Bytes sent, 0 when the socket takes none now, -1 when the connection failed. Never waits. */
    int sendSome (const char* bytes, size_t size);

    /** The queued frames' bytes that the socket takes now; false when the connection failed or stalled. */
    bool sendQueued();

    struct QueuedFrame
    {
        std::array<std::uint8_t, headerSize> header {};
        std::shared_ptr<const juce::MemoryBlock> payload;
        size_t sent = 0;
    };

    std::unique_ptr<juce::StreamingSocket> socket;
    std::mutex writeLock;
    std::atomic<bool> closed {false};

    // Guarded by writeLock.
    std::optional<QueuedFrame> sending;
    std::shared_ptr<const juce::MemoryBlock> waiting;
    std::optional<juce::uint32> stalledSince;
};

} // namespace Quorel::Sync
