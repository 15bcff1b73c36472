#include "CallBreaker.h"

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

CallBreaker::Login::Login(CallBreaker &breaker) : breaker_(breaker), previous_(loggingIn)
{
    loggingIn = &breaker;
}

CallBreaker::Login::~Login()
{
    loggingIn = previous_;
    breaker_.keepTheDriversOnly();
}

void CallBreaker::adopt(int socket)
{
    const int own = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return;
    std::lock_guard locked(lock_);
    held_.push_back({socket, own});
    if (broken_)
        ::shutdown(own, SHUT_RDWR);
}

void CallBreaker::keepTheDriversOnly()
{
    const auto inode = [](int descriptor) {
        struct stat status {};
        return ::fstat(descriptor, &status) == 0 ? status.st_ino : ino_t(0);
    };
    std::lock_guard locked(lock_);
    std::erase_if(held_, [&inode](const Held &held) {
        // The driver's number no longer names this socket: closed, perhaps given out again.
        const bool givenUp = inode(held.driver) != inode(held.own);
        if (givenUp)
            ::close(held.own);
        return givenUp;
    });
}

void CallBreaker::breakCall()
{
    std::lock_guard locked(lock_);
    broken_ = true;
    // Wakes a wait on the socket whatever the connection's state: an established connection
    // reads its end, one still connecting is dissolved.
    for (const Held &held : held_)
        ::shutdown(held.own, SHUT_RDWR);
}

bool CallBreaker::broken() const
{
    std::lock_guard locked(lock_);
    return broken_;
}

void CallBreaker::release()
{
    std::lock_guard locked(lock_);
    for (const Held &held : held_)
        ::close(held.own);
    held_.clear();
}

bool CallBreaker::holdsSocket() const
{
    std::lock_guard locked(lock_);
    return !held_.empty();
}

bool CallBreaker::available()
{
    return dlsym(RTLD_DEFAULT, "connect") == reinterpret_cast<void *>(&connect);
}
