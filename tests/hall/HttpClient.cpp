/*
 * Blocking HTTP and WebSocket clients for the tests, built on Boost.Beast's asynchronous
 * operations, each run to its end on a context of the connection's own by RunStep, so tests stay
 * on one thread while a deadline bounds each step. HttpClient keeps one keep-alive connection
 * between calls and opens it again once when the hall has closed it. RawConnection is a plain
 * socket from a chosen address, for sending any bytes and watching what comes back or whether the
 * hall closes. LiveClient opens a WebSocket and reads messages under a time limit of each call.
 */
#include "HttpClient.h"

#include <arpa/inet.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

const auto kConnectTime = std::chrono::seconds(5);
const auto kAnswerTime = std::chrono::seconds(20);

} // namespace

// Runs one asynchronous step on the context to its end: the stream's
// deadline bounds it.
template <class Start> beast::error_code RunStep(net::io_context& io, Start start)
{
    beast::error_code result;
    // The handler keeps only the error and ignores any byte count. restart is needed because the
    // context stopped when its previous run ran out of work; run then returns once this step
    // completes or the stream's expiry cancels it.
    start([&result](beast::error_code fault, auto&&...) { result = fault; });
    io.restart();
    io.run();
    return result;
}

struct HttpConnection {
    net::io_context io;
    beast::tcp_stream stream{io};
    beast::flat_buffer buffer;

    template <class Start> beast::error_code Step(Start start)
    {
        return RunStep(io, start);
    }
};

std::string HttpReply::Header(const std::string& name) const
{
    // Header names compare without regard to case, as HTTP requires; the first match wins, and ""
    // means absent.
    for (const auto& [key, value] : headers)
        if (beast::iequals(key, name))
            return value;
    return "";
}

HttpClient::HttpClient(int port, std::string host) : port(port), host(std::move(host)) {}

HttpClient::~HttpClient() = default;

HttpReply HttpClient::Send(const std::string& method, const std::string& target,
                           const std::string& body, const Headers& headers)
{
    // 11 is HTTP/1.1. A method Beast does not know is sent with its own text, so tests can send
    // any method.
    http::request<http::string_body> request(http::string_to_verb(method), target, 11);
    if (request.method() == http::verb::unknown)
        request.method_string(method);
    request.set(http::field::host, host + ":" + std::to_string(port));
    // insert, not set, so a default header and a call's header of the same name are both sent.
    for (const auto& [name, value] : defaultHeaders)
        request.insert(name, value);
    for (const auto& [name, value] : headers)
        request.insert(name, value);
    request.body() = body;
    // prepare_payload sets Content-Length, 0 for an empty POST; other methods without a body send
    // none.
    if (!body.empty() || method == "POST" || method == "PUT")
        request.prepare_payload();
    // A connection the hall closed since the last answer is opened again,
    // once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Noted before connecting: only a failure on a kept connection is tried again, as when the
        // hall closed it while idle; a fresh connection that fails gives an empty reply at once.
        const bool reused = connection != nullptr;
        if (!connection) {
            connection = std::make_unique<HttpConnection>();
            connection->stream.expires_after(kConnectTime);
            const tcp::endpoint hall(net::ip::make_address(host),
                                     static_cast<unsigned short>(port));
            if (connection->Step(
                    [&](auto done) { connection->stream.async_connect(hall, done); })) {
                connection.reset();
                return {};
            }
        }
        connection->stream.expires_after(kAnswerTime);
        http::response_parser<http::string_body> parser;
        // Answers over 64 MiB (67108864 bytes) fail the read and so give an empty reply.
        parser.body_limit(64 << 20);
        // A HEAD answer has headers but no body; skip keeps the parser from waiting for one.
        if (request.method() == http::verb::head)
            parser.skip(true);
        const beast::error_code fault = connection->Step(
            [&](auto done) { http::async_write(connection->stream, request, done); });
        // The read happens only after a good write; the buffer stays with the connection, since
        // bytes past this answer belong to the next.
        const beast::error_code readFault = fault ? fault : connection->Step([&](auto done) {
            http::async_read(connection->stream, connection->buffer, parser, done);
        });
        if (readFault) {
            connection.reset();
            if (reused)
                continue;
            return {};
        }
        HttpReply reply;
        reply.status = parser.get().result_int();
        reply.body = parser.get().body();
        for (const auto& field : parser.get())
            reply.headers.emplace_back(std::string(field.name_string()),
                                       std::string(field.value()));
        // An answer that is not keep-alive drops the connection, so the next Send connects anew.
        if (!parser.get().keep_alive())
            connection.reset();
        return reply;
    }
    return {};
}

RawConnection::RawConnection(int port, const std::string& from)
{
    socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in here{}, hall{};
    here.sin_family = hall.sin_family = AF_INET;
    inet_pton(AF_INET, from.c_str(), &here.sin_addr);
    hall.sin_port = htons(static_cast<uint16_t>(port));
    hall.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket >= 0 && (bind(socket, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0 ||
                        connect(socket, reinterpret_cast<sockaddr*>(&hall), sizeof hall) != 0)) {
        close(socket);
        socket = -1;
    }
}

RawConnection::~RawConnection()
{
    if (socket >= 0)
        close(socket);
}

bool RawConnection::Send(const std::string& bytes)
{
    size_t sent = 0;
    while (socket >= 0 && sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error, not a SIGPIPE that
        // would end the test; the loop covers partial sends.
        const ssize_t now = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (now <= 0)
            return false;
        sent += static_cast<size_t>(now);
    }
    return socket >= 0;
}

// Reads what comes until `enough` says so, the hall closes, or the time is
// over; true when the hall closed the connection.
template <class Enough>
static bool ReadFor(int socket, std::string* received, double seconds, Enough enough)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (socket >= 0 && !enough()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd ready = {socket, POLLIN, 0};
        if (poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char bytes[65536];
        const ssize_t got = recv(socket, bytes, sizeof bytes, 0);
        // 0 is an orderly close; an error counts as closed too.
        if (got <= 0)
            return true;
        received->append(bytes, static_cast<size_t>(got));
    }
    return false;
}

bool RawConnection::AwaitClose(double seconds)
{
    return ReadFor(socket, &received, seconds, [] { return false; });
}

bool RawConnection::AwaitText(const std::string& text, double seconds)
{
    // received keeps bytes across calls, so text that came before this call already counts.
    ReadFor(socket, &received, seconds,
            [this, &text] { return received.find(text) != std::string::npos; });
    return received.find(text) != std::string::npos;
}

struct LiveConnection {
    net::io_context io;
    beast::websocket::stream<beast::tcp_stream> socket{io};
    beast::flat_buffer buffer;

    template <class Start> beast::error_code Step(Start start)
    {
        return RunStep(io, start);
    }
};

LiveClient::LiveClient(int port, const std::string& target, const Headers& headers)
    : port(port), target(target), headers(headers), connection(std::make_unique<LiveConnection>())
{
}

LiveClient::~LiveClient() = default;

int LiveClient::Open(std::string* body)
{
    auto& socket = connection->socket;
    auto& lowest = beast::get_lowest_layer(socket);
    lowest.expires_after(kConnectTime);
    const tcp::endpoint hall(net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port));
    if (connection->Step([&](auto done) { lowest.async_connect(hall, done); }))
        return 0;
    lowest.expires_after(kAnswerTime);
    socket.set_option(
        beast::websocket::stream_base::decorator([this](beast::websocket::request_type& request) {
            for (const auto& [name, value] : headers)
                request.set(name, value);
        }));
    beast::websocket::response_type answer;
    const beast::error_code fault = connection->Step([&](auto done) {
        socket.async_handshake(answer, "127.0.0.1:" + std::to_string(port), target, done);
    });
    // After the handshake the stream has no expiry of its own, so later reads end only by Read's
    // timer.
    lowest.expires_never();
    if (body)
        *body = answer.body();
    // A handshake that failed although the answer was 101 counts as no connection, 0; otherwise
    // the answer's status: 101 when open, or the status the hall refused with, with its body in
    // *body.
    if (fault && answer.result_int() == 101)
        return 0;
    return answer.result_int();
}

bool LiveClient::SendBinary(const std::string& bytes)
{
    connection->socket.binary(true);
    return !connection->Step(
        [&](auto done) { connection->socket.async_write(net::buffer(bytes), done); });
}

bool LiveClient::SendText(const std::string& text)
{
    connection->socket.text(true);
    return !connection->Step(
        [&](auto done) { connection->socket.async_write(net::buffer(text), done); });
}

bool LiveClient::Read(std::string* message, bool* binary, double seconds)
{
    auto& socket = connection->socket;
    // The timer shares the read's context: firing first, it cancels the socket, so the read ends
    // with an error and late is set; if the read ends first it cancels the timer, whose handler
    // then does nothing. run returns once both handlers have run.
    net::steady_timer deadline(connection->io);
    deadline.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds)));
    bool late = false;
    deadline.async_wait([&](beast::error_code fault) {
        if (!fault) {
            late = true;
            beast::get_lowest_layer(socket).cancel();
        }
    });
    beast::error_code fault;
    socket.async_read(connection->buffer, [&](beast::error_code read, size_t) {
        fault = read;
        deadline.cancel();
    });
    connection->io.restart();
    connection->io.run();
    if (fault) {
        // closed is set only when the read failed before the time was up, as when the hall closed
        // the connection; a timed-out read leaves it false.
        closed = !late;
        return false;
    }
    *message = beast::buffers_to_string(connection->buffer.data());
    connection->buffer.consume(connection->buffer.size());
    *binary = socket.got_binary();
    return true;
}
