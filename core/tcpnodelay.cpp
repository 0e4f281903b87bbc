#include "tcpnodelay.h"

#if defined(__linux__)
#include <atomic>

#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
std::atomic<bool> g_installed{false};
// The most a connection leaves unsent in the kernel: Qt counts a byte as sent (upload
// progress, the transfer timeout) once the kernel has taken it, and a send buffer grown
// to megabytes would hide half a minute of a slow line's sending.
const int kUnsentLimit = 128 * 1024;
}  // namespace

void TcpNoDelay::install() {
    g_installed.store(true, std::memory_order_relaxed);
}

extern "C" int connect(int fd, const struct sockaddr* address, socklen_t length) {
    using Connect = int (*)(int, const struct sockaddr*, socklen_t);
    static const Connect libcConnect = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    if (g_installed.load(std::memory_order_relaxed) && address &&
        (address->sa_family == AF_INET || address->sa_family == AF_INET6)) {
        int type = 0;
        socklen_t typeLength = sizeof type;
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) == 0 && type == SOCK_STREAM) {
            const int on = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &kUnsentLimit, sizeof kUnsentLimit);
        }
    }
    if (!libcConnect)
        return static_cast<int>(syscall(SYS_connect, fd, address, length));
    return libcConnect(fd, address, length);
}
#else
void TcpNoDelay::install() {}
#endif
