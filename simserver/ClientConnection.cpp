/*
 * Serves one connection. A first PRELOGIN message leads to Tds7Dialect with an encryption answer
 * and perhaps a TLS handshake, and any other first message leads to Tds5Dialect. The login is
 * parsed and checked against the configured password, a session is opened and the packet size is
 * agreed. Each later request is then answered in order until the channel stops delivering
 * messages. A running batch learns of a cancel through a callback that polls the channel for an
 * attention packet.
 */
#include "ClientConnection.h"

#include "Tds5Dialect.h"
#include "Tds7Dialect.h"

#include <algorithm>
#include <memory>

namespace simserver {

namespace {
constexpr std::size_t smallestPacket = 512;
constexpr std::size_t largestPacket = 32767;
constexpr std::size_t defaultPacket = 4096;
} // namespace

ClientConnection::ClientConnection(int socket, Engine &engine, const std::optional<std::string> &password,
                                   std::uint16_t spid, TlsMode tlsMode, const TlsContext *tls)
    : channel_(socket), engine_(engine), password_(password), spid_(spid), tlsMode_(tls ? tlsMode : TlsMode::Off),
      tls_(tls)
{
    channel_.setSpid(spid);
}

void ClientConnection::run()
{
    std::optional<Message> first = channel_.receive();
    if (!first)
        return;
    std::unique_ptr<TdsDialect> dialect;
    if (first->type == packet::prelogin) {
        dialect = std::make_unique<Tds7Dialect>(engine_.persona());
        // Without a certificate nothing is encrypted. With one, the client chooses the login
        // only or the whole session; a server that requires TLS turns away a client without it.
        const std::uint8_t asked = Tds7Dialect::requestedEncryption(first->payload);
        // In Request mode a client asking off or not supported gets its own answer back, and any
        // other client gets on. In Require mode every client except one without encryption support
        // gets required. Any other mode answers not supported.
        std::uint8_t answer = Tds7Dialect::encryptNotSupported;
        if (tlsMode_ == TlsMode::Request)
            answer = asked == Tds7Dialect::encryptOff || asked == Tds7Dialect::encryptNotSupported ? asked
                                                                                                   : Tds7Dialect::encryptOn;
        else if (tlsMode_ == TlsMode::Require)
            answer = asked == Tds7Dialect::encryptNotSupported ? Tds7Dialect::encryptNotSupported
                                                               : Tds7Dialect::encryptRequired;
        channel_.send(packet::reply, Tds7Dialect::preloginReply(answer));
        if (tlsMode_ == TlsMode::Require && answer == Tds7Dialect::encryptNotSupported)
            return;
        // TLS starts for every answer except not supported, off included, so the login record
        // travels encrypted.
        if (answer != Tds7Dialect::encryptNotSupported && !channel_.startTls(tls_->context()))
            return;
        first = channel_.receive();
        if (!first)
            return;
        // With off agreed only the login was encrypted, and the rest of the session goes plain.
        if (answer == Tds7Dialect::encryptOff)
            channel_.stopTls();
    } else {
        dialect = std::make_unique<Tds5Dialect>(engine_.persona());
    }
    const std::optional<LoginRequest> login = dialect->parseLogin(*first);
    if (!login)
        return;
    if (password_ && login->password != *password_) {
        channel_.send(packet::reply, dialect->loginRejected(login->user));
        return;
    }

    const std::unique_ptr<Session> session =
        engine_.openSession(spid_, login->user, login->database.empty() ? "master" : login->database);
    // Zero takes 4096, and other sizes are clamped, so 100 becomes 512 and 65535 becomes 32767.
    // The acceptance is sent before the new size takes effect.
    const std::size_t packetSize =
        login->packetSize == 0 ? defaultPacket : std::clamp(login->packetSize, smallestPacket, largestPacket);
    channel_.send(packet::reply, dialect->loginAccepted(session->database(), packetSize));
    channel_.setPacketSize(packetSize);

    const auto cancelled = [this] { return channel_.attentionArrived(); };
    while (std::optional<Message> message = channel_.receive()) {
        if (message->type == packet::attention) {
            channel_.send(packet::reply, dialect->attentionAcknowledged());
            continue;
        }
        const ClientRequest request = dialect->parseRequest(*message);
        switch (request.kind) {
        case ClientRequest::Kind::Batch: {
            // batchReply receives the database as it stood before the batch ran.
            const std::string database = session->database();
            const BatchOutcome outcome = session->execute(request.text, cancelled);
            // The client discards everything up to the acknowledgement, so a late cancel
            // replaces the results rather than following them.
            if (outcome.cancelled || channel_.attentionArrived()) {
                channel_.clearAttention();
                channel_.send(packet::reply, dialect->attentionAcknowledged());
            } else {
                channel_.send(packet::reply, dialect->batchReply(outcome, database));
            }
            break;
        }
        case ClientRequest::Kind::Housekeeping:
            channel_.send(packet::reply, dialect->housekeepingDone());
            break;
        case ClientRequest::Kind::Refused:
            channel_.send(packet::reply, dialect->refusal(request.error));
            break;
        }
    }
}

} // namespace simserver
