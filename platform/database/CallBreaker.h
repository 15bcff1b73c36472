#pragma once

#include <memory>
#include <mutex>
#include <vector>

// Ends, from any thread, whatever call a connection's thread is waiting in inside the driver.
//
// FreeTDS never gives up such a call by itself: once its own time-out has fired on a TDS 5.0
// connection it sends a logout and waits for that on a condition only the waiting thread
// could signal, five seconds at a time, forever. What it does notice at once is its socket
// reaching its end while it still waits on it: it marks the connection dead and unwinds. So
// the breaker holds the connection's socket, learned as the driver connects it on the thread
// that logs in, and shuts it down when told to. It holds its own descriptor of the socket, so
// a number the driver has closed and the system has handed out again is never touched.
//
// Cost: one descriptor a connection and a few bytes; nothing at a login but a dup(2).
class CallBreaker {
public:
    CallBreaker() = default;
    ~CallBreaker();
    CallBreaker(const CallBreaker &) = delete;
    CallBreaker &operator=(const CallBreaker &) = delete;

    // While one lives on a thread, the sockets that thread connects belong to `breaker`: put
    // it around the driver's login. At its end the breaker lets go of those the driver has
    // closed meanwhile (it tries a host's addresses side by side and keeps the first to answer).
    class Login {
    public:
        explicit Login(CallBreaker &breaker);
        ~Login();
        Login(const Login &) = delete;
        Login &operator=(const Login &) = delete;

    private:
        CallBreaker &breaker_;
        CallBreaker *previous_;
    };

    // Any thread. Shuts the connection's socket down, and any the login still opens, so the
    // call waiting on it returns with an error at once; the connection is of no further use.
    void breakCall();
    bool broken() const;
    // Lets go of the socket once the driver has closed the connection (or never opened it).
    void release();
    // Whether a socket is held: false when the driver connected none, or this process does
    // not see the sockets the driver connects (see available()).
    bool holdsSocket() const;

    // Whether the driver's connects are seen at all: the executable must export connect().
    static bool available();

    // Called for each socket the thread connects while a Login lives.
    void adopt(int socket);

private:
    // A socket as the driver numbers it, and the breaker's own descriptor of it.
    struct Held {
        int driver;
        int own;
    };
    void keepTheDriversOnly();

    mutable std::mutex lock_;
    std::vector<Held> held_;
    bool broken_ = false;
};
