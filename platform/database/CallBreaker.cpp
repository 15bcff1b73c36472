#include "CallBreaker.h"

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

thread_local CallBreaker *loggingIn = nullptr;

using ConnectFunction = int (*)(int, const sockaddr *, socklen_t);

ConnectFunction nextConnect()
{
    static const auto next = reinterpret_cast<ConnectFunction>(dlsym(RTLD_NEXT, "connect"));
    return next;
}

} // namespace

// Every connect(2) of the process passes here when the executable exports this symbol (the
// build does, see the platform's CMakeLists); the driver is loaded later by the ODBC driver
// manager and binds to it. Only a thread inside a Login hands its socket over.
extern "C" int connect(int socket, const sockaddr *address, socklen_t length)
{
    const ConnectFunction next = nextConnect();
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const int result = next(socket, address, length);
    if (CallBreaker *breaker = loggingIn;
        breaker && address && (address->sa_family == AF_INET || address->sa_family == AF_INET6)) {
        const int error = errno;
        breaker->adopt(socket);
        errno = error;
    }
    return result;
}

CallBreaker::~CallBreaker()
{
    release();
}

CallBreaker::Login::Login(CallBreaker &breaker) : previous_(loggingIn)
{
    loggingIn = &breaker;
}

CallBreaker::Login::~Login()
{
    loggingIn = previous_;
}

void CallBreaker::adopt(int socket)
{
    const int own = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    std::lock_guard locked(lock_);
    // A socket connected earlier in the same login was given up by the driver.
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = own;
    if (broken_ && socket_ >= 0)
        ::shutdown(socket_, SHUT_RDWR);
}

void CallBreaker::breakCall()
{
    std::lock_guard locked(lock_);
    broken_ = true;
    // Wakes a wait on the socket whatever the connection's state: an established connection
    // reads its end, one still connecting is dissolved.
    if (socket_ >= 0)
        ::shutdown(socket_, SHUT_RDWR);
}

bool CallBreaker::broken() const
{
    std::lock_guard locked(lock_);
    return broken_;
}

void CallBreaker::release()
{
    std::lock_guard locked(lock_);
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
}

bool CallBreaker::holdsSocket() const
{
    std::lock_guard locked(lock_);
    return socket_ >= 0;
}

bool CallBreaker::available()
{
    return dlsym(RTLD_DEFAULT, "connect") == reinterpret_cast<void *>(&connect);
}
