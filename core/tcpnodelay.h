// Nagle's delay off for every TCP connection this program opens, once installed.
//
// Qt's HTTP client writes a request's headers and its body in separate pieces and leaves
// TCP_NODELAY off, with no way to set it per request: the body's first and last pieces
// then wait for the server's delayed acknowledgement of the piece before, several
// milliseconds a request, which makes an upload of many photos a third slower than the
// wire. This file defines the process's own connect(), which sets TCP_NODELAY on stream
// sockets to IPv4 and IPv6 addresses once install() has been called and hands over to
// the C library's; other sockets (local, datagram), and every socket before install(),
// pass unchanged. Being the executable's definition, the Qt libraries' calls reach it.
//
// The same connections keep little unsent data in the kernel (TCP_NOTSENT_LOWAT): Qt
// counts an upload's bytes as sent once the kernel has taken them, so with megabytes
// waiting in a send buffer a slow line's upload would show no progress for half a minute
// and meet the transfer timeout while it is still sending.
#pragma once

namespace TcpNoDelay {
// Turns the delay off for the connections opened from now on, in every thread. The
// client's start-up calls it; calling it also makes the linker take this file's connect()
// from the static application library. Does nothing where connect() is not replaced.
void install();
}  // namespace TcpNoDelay
