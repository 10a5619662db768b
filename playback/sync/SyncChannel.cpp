/*
 * Carries length-prefixed frames over a loopback socket once both ends have proved that they hold
 * the same secret. Outgoing bytes take one of two paths, both ending in sendSome: sendFrame loops
 * until the whole frame is out, while queueFrame stores a frame that flush sends piece by piece.
 * Incoming bytes pass through readExactly twice per frame, for the header and then for the
 * payload. The closed flag ties the threads together: the read and write loops poll it, and
 * close() sets it before it waits for the write lock.
 */
#include "playback/sync/SyncChannel.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if JUCE_WINDOWS
#include <winsock2.h>
#else
#include <sys/socket.h>
#include <sys/types.h>
#endif

namespace Quorel::Sync
{
namespace
{
constexpr size_t nonceSize = 32;
constexpr size_t proofSize = 32;
constexpr const char* loopback = "127.0.0.1";

using Proof = std::array<std::uint8_t, proofSize>;

/** HMAC-SHA256 under the secret of the role's name and both nonces. */
Proof makeProof (const SyncChannel::Secret& secret, const char* role, const std::uint8_t* followerNonce,
                 const std::uint8_t* leaderNonce)
{
    // The layout is 80 bytes: 16 for the role, 32 for the follower's nonce, 32 for the leader's.
    // strncpy fills the rest of the role's field with zeros, so both ends hash the same bytes. The
    // role makes the two proofs differ although the secret and nonces are the same.
    std::array<std::uint8_t, 16 + 2 * nonceSize> message {};
    std::strncpy (reinterpret_cast<char*> (message.data()), role, 16);
    std::memcpy (message.data() + 16, followerNonce, nonceSize);
    std::memcpy (message.data() + 16 + nonceSize, leaderNonce, nonceSize);

    Proof proof {};
    unsigned int length = 0;
    HMAC (EVP_sha256(), secret.data(), static_cast<int> (secret.size()), message.data(), message.size(), proof.data(),
          &length);
    return proof;
}

std::array<std::uint8_t, SyncChannel::headerSize> makeHeader (size_t payloadSize)
{
    std::array<std::uint8_t, SyncChannel::headerSize> header {};
    // Both fields are little-endian on any host. A payload of 300 bytes (0x12C) gives the length
    // bytes 2C 01 00 00.
    const std::uint32_t fields[] = {juce::ByteOrder::swapIfBigEndian (SyncChannel::magic),
                                    juce::ByteOrder::swapIfBigEndian (static_cast<std::uint32_t> (payloadSize))};
    std::memcpy (header.data(), fields, header.size());
    return header;
}

// CRYPTO_memcmp takes the same time wherever the bytes differ, so the timing does not tell how
// much of a proof was right.
bool sameProof (const std::uint8_t* a, const Proof& b) { return CRYPTO_memcmp (a, b.data(), proofSize) == 0; }

void randomBytes (std::uint8_t* destination, size_t size)
{
    // Throws rather than return, since the buffer would otherwise go on as a predictable nonce or
    // secret.
    if (RAND_bytes (destination, static_cast<int> (size)) != 1)
        throw std::runtime_error ("no random bytes");
}
} // namespace

SyncChannel::SyncChannel (std::unique_ptr<juce::StreamingSocket> socketToUse) : socket (std::move (socketToUse))
{
#if JUCE_MAC || JUCE_IOS
    // No send flag there: the socket itself is told not to raise the signal.
    const int on = 1;
    ::setsockopt (socket->getRawSocketHandle(), SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof (on));
#endif
}

SyncChannel::~SyncChannel() { close(); }

std::unique_ptr<SyncChannel> SyncChannel::connect (int port, int timeoutMs)
{
    if (port <= 0 || port > 65535)
        return nullptr;

    auto socket = std::make_unique<juce::StreamingSocket>();

    if (!socket->connect (loopback, port, timeoutMs))
        return nullptr;

    return std::make_unique<SyncChannel> (std::move (socket));
}

bool SyncChannel::authenticateAsFollower (const Secret& leaderSecret)
{
    std::array<std::uint8_t, nonceSize> followerNonce {};
    randomBytes (followerNonce.data(), followerNonce.size());

    if (!sendFrame (followerNonce.data(), followerNonce.size()))
        return false;

    const auto answer = readFrame (nonceSize + proofSize, handshakeTimeoutMs);

    // readFrame accepts a shorter payload than its cap, so the exact size is checked before the
    // nonce (bytes 0 to 31) and the proof (bytes 32 to 63) are read.
    if (!answer.has_value() || answer->getSize() != nonceSize + proofSize)
    {
        close();
        return false;
    }

    const auto* leaderNonce = static_cast<const std::uint8_t*> (answer->getData());

    if (!sameProof (leaderNonce + nonceSize, makeProof (leaderSecret, "leader", followerNonce.data(), leaderNonce)))
    {
        close();
        return false;
    }

    // Made only after the leader's proof has matched. Returning true means that this proof was
    // sent, not that the leader accepted it: a refusal shows later as a closed connection.
    const auto proof = makeProof (leaderSecret, "follower", followerNonce.data(), leaderNonce);
    return sendFrame (proof.data(), proof.size());
}

bool SyncChannel::authenticateAsLeader (const Secret& ownSecret)
{
    const auto hello = readFrame (nonceSize, handshakeTimeoutMs);

    if (!hello.has_value() || hello->getSize() != nonceSize)
    {
        close();
        return false;
    }

    const auto* followerNonce = static_cast<const std::uint8_t*> (hello->getData());
    std::array<std::uint8_t, nonceSize + proofSize> answer {};
    randomBytes (answer.data(), nonceSize);
    // The leader's nonce already lies at the front of the answer, so the proof covers exactly the
    // bytes that are sent.
    const auto proof = makeProof (ownSecret, "leader", followerNonce, answer.data());
    std::memcpy (answer.data() + nonceSize, proof.data(), proofSize);

    if (!sendFrame (answer.data(), answer.size()))
        return false;

    const auto reply = readFrame (proofSize, handshakeTimeoutMs);

    if (!reply.has_value() || reply->getSize() != proofSize
        || !sameProof (static_cast<const std::uint8_t*> (reply->getData()),
                       makeProof (ownSecret, "follower", followerNonce, answer.data())))
    {
        close();
        return false;
    }

    return true;
}

bool SyncChannel::sendFrame (const void* data, size_t size)
{
    if (closed.load() || size > maxPayloadSize)
        return false;

    const auto header = makeHeader (size);

    bool written = false;
    {
        // Header and payload go out under one lock; otherwise another thread's frame could land
        // between them and the reader would lose the frame boundary.
        const std::lock_guard<std::mutex> lock (writeLock);
        written = writeAll (header.data(), headerSize) && writeAll (data, size);
    }

    // A failed send ends the connection; closed outside the write lock, which close() takes.
    if (!written)
        close();
    return written;
}

bool SyncChannel::queueFrame (std::shared_ptr<const juce::MemoryBlock> payload)
{
    if (closed.load() || payload == nullptr || payload->getSize() > maxPayloadSize)
        return false;

    const std::lock_guard<std::mutex> lock (writeLock);

    // The first frame holds the sending slot until it is wholly out, and later ones share the
    // single waiting slot. With A in sending, queueing B and then C drops B: the peer gets A, then
    // C.
    if (sending.has_value())
        waiting = std::move (payload);
    else
        sending = QueuedFrame {makeHeader (payload->getSize()), std::move (payload)};

    return true;
}

bool SyncChannel::flush()
{
    if (closed.load())
        return false;

    bool sent = false;
    {
        const std::lock_guard<std::mutex> lock (writeLock);
        sent = sendQueued();
    }

    if (!sent)
        close();
    return sent;
}

bool SyncChannel::hasQueuedFrames()
{
    const std::lock_guard<std::mutex> lock (writeLock);
    return sending.has_value();
}

// The caller holds writeLock. True means either that everything went out or that the socket is
// full and the stall limit has not passed; hasQueuedFrames tells the two apart.
bool SyncChannel::sendQueued()
{
    constexpr auto headerBytes = static_cast<size_t> (headerSize);

    while (sending.has_value())
    {
        if (closed.load())
            return false;

        auto& frame = *sending;
        const auto total = headerBytes + frame.payload->getSize();

        if (frame.sent < total)
        {
            // The sent count runs over header and payload together. For a payload of 100 bytes,
            // total is 108: at 5 the last 3 header bytes are offered, at 58 the payload from
            // offset 50 with 50 bytes left.
            const auto* bytes = frame.sent < headerBytes
                                    ? reinterpret_cast<const char*> (frame.header.data()) + frame.sent
                                    : static_cast<const char*> (frame.payload->getData()) + (frame.sent - headerBytes);
            const auto size = frame.sent < headerBytes ? headerBytes - frame.sent : total - frame.sent;
            const auto sent = sendSome (bytes, size);

            if (sent < 0)
                return false;

            if (sent == 0)
            {
                // The stall is timed across flushes, from the first that found the peer's buffer full.
                const auto now = juce::Time::getMillisecondCounter();

                if (!stalledSince.has_value())
                    stalledSince = now;

                // Unsigned subtraction stays right when the millisecond counter wraps. A stall
                // that began at 1000 is tolerated at 2900 (1900 ms) and fails at 3001 (2001 ms).
                return now - *stalledSince <= static_cast<juce::uint32> (maxStallMs);
            }

            stalledSince.reset();
            frame.sent += static_cast<size_t> (sent);
            continue;
        }

        // Ends the life of the object that frame refers to and releases this channel's share of
        // the payload, so frame must not be used below. A waiting frame then starts at 0 in the
        // same flush.
        sending.reset();

        if (waiting != nullptr)
        {
            const auto size = waiting->getSize();
            sending = QueuedFrame {makeHeader (size), std::move (waiting)};
            waiting = nullptr;
        }
    }

    return true;
}

bool SyncChannel::writeAll (const void* data, size_t size)
{
    // One send may take only part of a large payload, or none while the peer's buffer is full (an
    // accepted socket does not block); a peer that takes nothing for a while loses the connection.
    // The wait is a short sleep: the framework's readiness wait shares the reading thread's lock.
    const auto* bytes = static_cast<const char*> (data);
    int stalledMs = 0;

    while (size > 0)
    {
        // close() sets the flag and then waits for the write lock held around this loop, so
        // checking here lets a stalled write give way at once.
        if (closed.load())
            return false;

        const auto sent = sendSome (bytes, size);

        // Counts empty attempts in a row, each followed by a sleep of about 1 ms. Any progress
        // resets the count, so a slow peer that keeps taking bytes is not dropped.
        if (sent < 0 || (sent == 0 && ++stalledMs > maxStallMs))
            return false;

        if (sent == 0)
        {
            juce::Thread::sleep (1);
            continue;
        }

        stalledMs = 0;
        bytes += sent;
        size -= static_cast<size_t> (sent);
    }

    return true;
}

int SyncChannel::sendSome (const char* bytes, size_t size)
{
    const auto handle = socket->getRawSocketHandle();

    if (handle < 0)
        return -1;

    // At most 1 MiB is offered per call, which also keeps the size within an int. Callers must
    // advance by the returned count, since a send may take less.
    const auto chunk = static_cast<int> (std::min<size_t> (size, 1 << 20));

    // The framework's write sends without the no-signal flag: a peer that resets the connection
    // would raise SIGPIPE, which ends the whole process (the host, for a plug-in). A connected
    // client socket blocks, so each send says not to wait.
#if JUCE_WINDOWS
    const auto sent = ::send (static_cast<SOCKET> (handle), bytes, chunk, 0);

    if (sent == SOCKET_ERROR)
        return ::WSAGetLastError() == WSAEWOULDBLOCK ? 0 : -1;
#else
#if JUCE_MAC || JUCE_IOS
    constexpr int flags = MSG_DONTWAIT;
#else
    constexpr int flags = MSG_NOSIGNAL | MSG_DONTWAIT;
#endif
    ssize_t sent = 0;

    do
    {
        // EINTR means a signal arrived before any byte was taken, so the send is repeated instead
        // of being counted as a failure.
        sent = ::send (handle, bytes, static_cast<size_t> (chunk), flags);
    } while (sent < 0 && errno == EINTR);

    if (sent < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
#endif

    return static_cast<int> (sent);
}

std::optional<std::uint32_t> SyncChannel::parseHeader (const std::uint8_t* header, std::uint32_t maxSize) noexcept
{
    if (juce::ByteOrder::littleEndianInt (header) != magic)
        return std::nullopt;

    const auto length = juce::ByteOrder::littleEndianInt (header + 4);

    // The limit is inclusive: with a maxSize of 64, a length of 64 passes and 65 does not. A
    // length of 0 is a valid empty frame.
    if (length > maxSize)
        return std::nullopt;

    return length;
}

bool SyncChannel::readExactly (void* destination, int size, int timeoutMs)
{
    auto* bytes = static_cast<char*> (destination);
    int done = 0;
    // A negative timeout makes this deadline the present moment, but the loop then never consults
    // it.
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (juce::jmax (0, timeoutMs));

    while (done < size)
    {
        if (closed.load())
            return false;

        // Short waits, so that close() is noticed while nothing arrives.
        int wait = 100;

        if (timeoutMs >= 0)
        {
            const auto now = juce::Time::getMillisecondCounter();

            if (now >= deadline)
                return false;

            // The last wait shrinks to the time left: with 30 ms to go it waits 30, not 100.
            wait = juce::jmin (wait, static_cast<int> (deadline - now));
        }

        const auto ready = socket->waitUntilReady (true, wait);

        if (ready < 0)
            return false;

        if (ready == 0)
            continue;

        // Asks for no more than the missing bytes, so the start of a following frame stays in the
        // socket for the next read.
        const auto got = socket->read (bytes + done, size - done, false);

        // A socket that is ready but yields nothing has been ended by the peer.
        if (got <= 0)
            return false;

        done += got;
    }

    return true;
}

std::optional<juce::MemoryBlock> SyncChannel::readFrame (std::uint32_t maxSize, int timeoutMs)
{
    std::uint8_t header[headerSize];

    // After a timeout, part of a header may already be consumed and the frame boundary lost, so
    // the channel closes instead of allowing another try.
    if (!readExactly (header, headerSize, timeoutMs))
    {
        close();
        return std::nullopt;
    }

    const auto length = parseHeader (header, juce::jmin (maxSize, maxPayloadSize));

    if (!length.has_value())
    {
        close();
        return std::nullopt;
    }

    juce::MemoryBlock payload (*length);

    // A frame once begun comes whole; a peer that stalls in the middle loses the connection.
    if (*length > 0 && !readExactly (payload.getData(), static_cast<int> (*length), juce::jmax (timeoutMs, 5000)))
    {
        close();
        return std::nullopt;
    }

    return payload;
}

SyncChannel::Secret SyncChannel::makeSecret()
{
    Secret secret {};
    randomBytes (secret.data(), secret.size());
    return secret;
}

juce::String SyncChannel::toText (const Secret& secret)
{
    // A group size of 0 leaves out spaces, giving the 64 digits that fromText requires: bytes 0x0A
    // and 0xFF become "0aff".
    return juce::String::toHexString (secret.data(), static_cast<int> (secret.size()), 0);
}

std::optional<SyncChannel::Secret> SyncChannel::fromText (const juce::String& text)
{
    // The digits are checked up front because the hex conversion below reports no error for other
    // characters.
    if (text.length() != static_cast<int> (2 * secretSize) || !text.containsOnly ("0123456789abcdefABCDEF"))
        return std::nullopt;

    Secret secret {};

    for (size_t i = 0; i < secretSize; ++i)
        secret[i] = static_cast<std::uint8_t> (
            text.substring (static_cast<int> (2 * i), static_cast<int> (2 * i + 2)).getHexValue32());

    return secret;
}

void SyncChannel::close()
{
    // The exchange lets one caller through, so the destructor may call this again after an earlier
    // close. A second caller returns at once, perhaps before the first has closed the socket.
    if (closed.exchange (true))
        return;

    // A send in progress on another thread uses the socket's handle: the handle is closed only
    // once that send is over, so it can never go to whatever reuses the number.
    const std::lock_guard<std::mutex> lock (writeLock);
    socket->close();
    sending.reset();
    waiting = nullptr;
}

bool SyncChannel::isOpen() const { return !closed.load() && socket->isConnected(); }

} // namespace Quorel::Sync
