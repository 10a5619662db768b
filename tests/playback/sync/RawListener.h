#pragma once

#include "tests/playback/sync/RawPeer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>

namespace Quorel::Sync::Testing
{

/** A listener on 127.0.0.1 at a port the system picks, on a plain POSIX socket. */
class RawListener
{
public:
    RawListener()
    {
        handle = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t size = sizeof (address);

        if (::bind (handle, (const sockaddr*) &address, sizeof (address)) == 0 && ::listen (handle, 16) == 0
            && ::getsockname (handle, (sockaddr*) &address, &size) == 0)
            port = ntohs (address.sin_port);
    }

    ~RawListener() { ::close (handle); }

    /** The next connection; waits at most the time. */
    std::optional<RawPeer> accept (int timeoutMs = 2000)
    {
        pollfd ready {handle, POLLIN, 0};

        if (::poll (&ready, 1, timeoutMs) <= 0)
            return std::nullopt;

        return RawPeer::adopt (::accept (handle, nullptr, nullptr));
    }

    int port = -1;

private:
    int handle = -1;
};

} // namespace Quorel::Sync::Testing
