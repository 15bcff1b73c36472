/*
 * Carries caught Unix signals into the event loop: the handler writes one byte per signal into one
 * end of a socket pair, and a notifier on the other end reads it and emits received with the
 * number.
 */
#include "ProcessSignals.h"

#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int sockets[2] = {-1, -1};

void handle(int signal)
{
    const unsigned char byte = static_cast<unsigned char>(signal);
    // One write of a byte, the number cast to unsigned char, is all the handler does.
    [[maybe_unused]] const ssize_t written = ::write(sockets[0], &byte, 1);
}

} // namespace

ProcessSignals::ProcessSignals(const QList<int> &caught, QObject *parent) : QObject(parent), caught_(caught)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sockets) != 0)
        return;
    notifier_ = new QSocketNotifier(sockets[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(sockets[1], &byte, 1) == 1)
            emit received(int(byte));
    });
    struct sigaction action = {};
    action.sa_handler = handle;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the handler interrupts restart rather than fail with
    // EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : caught_)
        sigaction(signal, &action, nullptr);
}

ProcessSignals::~ProcessSignals()
{
    for (const int signal : caught_)
        std::signal(signal, SIG_DFL);
}
