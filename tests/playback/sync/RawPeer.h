#pragma once

#include "playback/sync/SyncChannel.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace Quorel::Sync::Testing
{

/** One end of a live-sync connection on a plain POSIX socket, speaking the wire format itself, so a
    test can stop at any step and reset the connection (an RST, as a crashed or hostile peer gives).
*/
class RawPeer
{
public:
    using Bytes = std::vector<std::uint8_t>;
    static constexpr size_t nonceSize = 32;

    /** Connects to 127.0.0.1 at the port. */
    explicit RawPeer (int port)
    {
        handle = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons ((std::uint16_t) port);
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        connected = handle >= 0 && ::connect (handle, (const sockaddr*) &address, sizeof (address)) == 0;
    }

    /** Takes over an accepted socket. */
    static RawPeer adopt (int acceptedHandle) { return RawPeer (acceptedHandle, true); }

    RawPeer (RawPeer&& other) noexcept : handle (other.handle), connected (other.connected) { other.handle = -1; }
    RawPeer& operator= (RawPeer&&) = delete;

    ~RawPeer()
    {
        if (handle >= 0)
            ::close (handle);
    }

    bool isConnected() const noexcept { return connected; }

    bool sendBytes (const void* data, size_t size)
    {
        return ::send (handle, data, size, MSG_NOSIGNAL) == (ssize_t) size;
    }

    bool sendFrame (const Bytes& payload)
    {
        Bytes frame (SyncChannel::headerSize + payload.size());
        const std::uint32_t fields[] = {SyncChannel::magic, (std::uint32_t) payload.size()};
        std::memcpy (frame.data(), fields, sizeof (fields));
        std::copy (payload.begin(), payload.end(), frame.begin() + SyncChannel::headerSize);
        return sendBytes (frame.data(), frame.size());
    }

    /** The next frame's payload; nothing when the connection ends or the time runs out. */
    std::optional<Bytes> readFrame (int timeoutMs = 2000)
    {
        std::uint8_t header[SyncChannel::headerSize];

        if (!readExactly (header, sizeof (header), timeoutMs))
            return std::nullopt;

        const auto length = SyncChannel::parseHeader (header, SyncChannel::maxPayloadSize);

        if (!length.has_value())
            return std::nullopt;

        Bytes payload (*length);

        if (*length > 0 && !readExactly (payload.data(), payload.size(), timeoutMs))
            return std::nullopt;

        return payload;
    }

    /** The follower's first frame: a fresh nonce. */
    bool sendNonce()
    {
        nonce.resize (nonceSize);
        RAND_bytes (nonce.data(), (int) nonceSize);
        return sendFrame (nonce);
    }

    /** Reads the leader's nonce and proof; true when the proof is right for the secret. */
    bool readLeaderProof (const SyncChannel::Secret& secret)
    {
        const auto answer = readFrame();

        if (!answer.has_value() || answer->size() != 2 * nonceSize)
            return false;

        otherNonce.assign (answer->begin(), answer->begin() + nonceSize);
        return Bytes (answer->begin() + nonceSize, answer->end()) == proof (secret, "leader", nonce, otherNonce);
    }

    bool sendFollowerProof (const SyncChannel::Secret& secret)
    {
        return sendFrame (proof (secret, "follower", nonce, otherNonce));
    }

    /** The whole follower side of the handshake. */
    bool proveAsFollower (const SyncChannel::Secret& secret)
    {
        return sendNonce() && readLeaderProof (secret) && sendFollowerProof (secret);
    }

    /** The whole leader side of the handshake: reads the nonce, answers, and checks the reply. */
    bool proveAsLeader (const SyncChannel::Secret& secret)
    {
        const auto hello = readFrame();

        if (!hello.has_value() || hello->size() != nonceSize)
            return false;

        otherNonce = *hello;
        nonce.resize (nonceSize);
        RAND_bytes (nonce.data(), (int) nonceSize);
        auto answer = nonce;
        const auto leaderProof = proof (secret, "leader", otherNonce, nonce);
        answer.insert (answer.end(), leaderProof.begin(), leaderProof.end());

        if (!sendFrame (answer))
            return false;

        const auto reply = readFrame();
        return reply.has_value() && *reply == proof (secret, "follower", otherNonce, nonce);
    }

    /** Ends the connection with a reset instead of an orderly close. */
    void reset()
    {
        if (handle < 0)
            return;

        const linger abort {1, 0};
        ::setsockopt (handle, SOL_SOCKET, SO_LINGER, &abort, sizeof (abort));
        ::close (handle);
        handle = -1;
        connected = false;
    }

private:
    RawPeer (int acceptedHandle, bool) : handle (acceptedHandle), connected (acceptedHandle >= 0) {}

    static Bytes proof (const SyncChannel::Secret& secret, const char* role, const Bytes& followerNonce,
                        const Bytes& leaderNonce)
    {
        // The role's name, zero-padded to 16 bytes.
        Bytes message (16, 0);
        std::memcpy (message.data(), role, std::min<size_t> (std::strlen (role), 16));
        message.insert (message.end(), followerNonce.begin(), followerNonce.end());
        message.insert (message.end(), leaderNonce.begin(), leaderNonce.end());

        Bytes result (32);
        unsigned int length = 0;
        HMAC (EVP_sha256(), secret.data(), (int) secret.size(), message.data(), message.size(), result.data(), &length);
        return result;
    }

    bool readExactly (std::uint8_t* destination, size_t size, int timeoutMs)
    {
        size_t done = 0;

        while (done < size)
        {
            pollfd ready {handle, POLLIN, 0};

            if (::poll (&ready, 1, timeoutMs) <= 0)
                return false;

            const auto got = ::recv (handle, destination + done, size - done, 0);

            if (got <= 0)
                return false;

            done += (size_t) got;
        }

        return true;
    }

    int handle = -1;
    bool connected = false;
    Bytes nonce, otherNonce;
};

} // namespace Quorel::Sync::Testing
