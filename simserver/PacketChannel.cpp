/*
 * Reads and writes TDS packets on one socket, either plain or through an in-memory TLS session.
 * readMessage joins packets until the end-of-message bit, pulling bytes through readExactly, which
 * reads the socket directly or via SSL_read. send splits a payload into packets that sendSealed
 * writes plain or encrypted. attentionArrived and receive share the held_ queue, so messages read
 * while looking for a cancel are handed out later by receive. Any socket or TLS failure sets
 * closed_, after which readMessage returns nullopt.
 */
#include "PacketChannel.h"

#include <algorithm>
#include <cerrno>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace simserver {

namespace {
// Each packet starts with 8 header bytes: type, status, a big-endian length that includes the
// header, spid, packet id and a zero byte.
constexpr std::size_t headerSize = 8;
constexpr std::uint8_t endOfMessage = 0x01;
} // namespace

// A TLS session over memory buffers: encrypted bytes go in and out through them, so the
// handshake can travel inside TDS packets and the records after it straight on the socket.
struct PacketChannel::Tls {
    SSL *ssl = nullptr;
    BIO *in = nullptr;  // encrypted bytes from the client
    BIO *out = nullptr; // encrypted bytes for the client
    ~Tls() { SSL_free(ssl); } // frees both buffers
};

PacketChannel::PacketChannel(int socket) : socket_(socket) {}

PacketChannel::~PacketChannel() { ::close(socket_); }

bool PacketChannel::receiveRaw(std::uint8_t *into, std::size_t count, std::size_t &got)
{
    // Returns as soon as any bytes arrive, possibly fewer than count. A result of 0 (peer closed)
    // or any error other than EINTR marks the channel closed.
    for (;;) {
        const ssize_t n = ::recv(socket_, into, count, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        got = static_cast<std::size_t>(n);
        return true;
    }
}

bool PacketChannel::sendRaw(const std::uint8_t *data, std::size_t size)
{
    std::size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL makes writing to a closed peer return an error instead of raising SIGPIPE.
        // Partial sends loop until every byte is out.
        const ssize_t n = ::send(socket_, data + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            closed_ = true;
            return false;
        }
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool PacketChannel::drainTls()
{
    std::uint8_t buffer[16384];
    int n;
    // SSL_write leaves its records in the out buffer; they are copied to the socket until BIO_read
    // reports nothing left.
    while ((n = BIO_read(tls_->out, buffer, sizeof buffer)) > 0)
        if (!sendRaw(buffer, std::size_t(n)))
            return false;
    return true;
}

bool PacketChannel::sendSealed(const std::uint8_t *data, std::size_t size)
{
    if (!tls_)
        return sendRaw(data, size);
    if (SSL_write(tls_->ssl, data, int(size)) <= 0) {
        closed_ = true;
        return false;
    }
    return drainTls();
}

bool PacketChannel::readExactly(std::uint8_t *into, std::size_t count)
{
    while (count > 0) {
        if (!tls_) {
            std::size_t got = 0;
            if (!receiveRaw(into, count, got))
                return false;
            into += got;
            count -= got;
            continue;
        }
        const int n = SSL_read(tls_->ssl, into, int(count));
        if (n > 0) {
            into += n;
            count -= std::size_t(n);
            continue;
        }
        // WANT_READ means the in buffer holds no complete record yet. Up to 16384 raw bytes are
        // fed from the socket, then SSL_read is retried. Other errors close the channel.
        if (SSL_get_error(tls_->ssl, n) != SSL_ERROR_WANT_READ) {
            closed_ = true;
            return false;
        }
        std::uint8_t sealed[16384];
        std::size_t got = 0;
        if (!receiveRaw(sealed, sizeof sealed, got))
            return false;
        BIO_write(tls_->in, sealed, int(got));
    }
    return true;
}

bool PacketChannel::startTls(ssl_ctx_st *context)
{
    auto tls = std::make_unique<Tls>();
    tls->ssl = SSL_new(context);
    tls->in = BIO_new(BIO_s_mem());
    tls->out = BIO_new(BIO_s_mem());
    if (!tls->ssl || !tls->in || !tls->out) {
        BIO_free(tls->in);
        BIO_free(tls->out);
        return false;
    }
    SSL_set_bio(tls->ssl, tls->in, tls->out);
    SSL_set_accept_state(tls->ssl);
    // tls_ stays null during the loop, so send and readMessage move plain PRELOGIN packets. Each
    // flight SSL leaves in out is wrapped in one, and each client reply's payload is fed to in.
    // tls_ is set only on success, so a failed handshake leaves the channel unencrypted.
    for (;;) {
        const int rc = SSL_do_handshake(tls->ssl);
        Bytes flight(std::size_t(BIO_ctrl_pending(tls->out)));
        if (!flight.empty()) {
            BIO_read(tls->out, flight.data(), int(flight.size()));
            send(packet::prelogin, flight);
        }
        if (rc == 1)
            break;
        if (SSL_get_error(tls->ssl, rc) != SSL_ERROR_WANT_READ || closed_)
            return false;
        const std::optional<Message> records = readMessage();
        if (!records)
            return false;
        BIO_write(tls->in, records->payload.data(), int(records->payload.size()));
    }
    tls_ = std::move(tls);
    return true;
}

void PacketChannel::stopTls() { tls_.reset(); }

std::optional<Message> PacketChannel::readMessage()
{
    Message message;
    for (;;) {
        std::uint8_t header[headerSize];
        if (closed_ || !readExactly(header, headerSize))
            return std::nullopt;
        // A length of 0x0010 means 8 payload bytes. Anything under 8 cannot hold its own header
        // and closes the channel.
        const std::size_t length = (header[2] << 8) | header[3];
        if (length < headerSize) {
            closed_ = true;
            return std::nullopt;
        }
        message.type = header[0];
        // Payloads of successive packets are appended; the message type is that of the latest
        // packet.
        const std::size_t start = message.payload.size();
        message.payload.resize(start + length - headerSize);
        if (!readExactly(message.payload.data() + start, length - headerSize))
            return std::nullopt;
        if (header[1] & endOfMessage)
            return message;
    }
}

std::optional<Message> PacketChannel::receive()
{
    if (!held_.empty()) {
        Message message = std::move(held_.front());
        held_.pop_front();
        return message;
    }
    return readMessage();
}

bool PacketChannel::attentionArrived()
{
    while (!attention_ && !closed_) {
        pollfd watch{socket_, POLLIN, 0};
        // Bytes already decrypted inside SSL do not show up on the socket, so poll alone would
        // miss them. Once anything is readable, readMessage blocks until that whole message is in.
        const bool decrypted = tls_ && SSL_pending(tls_->ssl) > 0;
        if (!decrypted && ::poll(&watch, 1, 0) <= 0)
            break;
        std::optional<Message> message = readMessage();
        if (!message)
            break;
        if (message->type == packet::attention)
            attention_ = true;
        else
            held_.push_back(std::move(*message));
    }
    return attention_ || closed_;
}

void PacketChannel::send(std::uint8_t type, const Bytes &payload)
{
    // With the default 4096 each packet carries up to 4088 bytes. A 10000-byte payload goes out as
    // 4088, 4088 and 1824, with end-of-message set only on the last. An empty payload still sends
    // one header-only packet, because the loop runs once.
    const std::size_t room = packetSize_ - headerSize;
    std::size_t offset = 0;
    do {
        const std::size_t chunk = std::min(room, payload.size() - offset);
        const bool last = offset + chunk == payload.size();
        Bytes packet;
        packet.reserve(headerSize + chunk);
        const std::size_t length = headerSize + chunk;
        packet.insert(packet.end(), {type, static_cast<std::uint8_t>(last ? endOfMessage : 0),
                                     static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length & 0xFF),
                                     static_cast<std::uint8_t>(spid_ >> 8), static_cast<std::uint8_t>(spid_ & 0xFF),
                                     nextPacketId_++, 0});
        packet.insert(packet.end(), payload.begin() + offset, payload.begin() + offset + chunk);
        // Remaining packets are dropped after a failed send; the lower layer has already set
        // closed_.
        if (!sendSealed(packet.data(), packet.size()))
            return;
        offset += chunk;
    } while (offset < payload.size());
}

} // namespace simserver
