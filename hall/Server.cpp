#include "hall/Server.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <atomic>
#include <chrono>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

#include "hall/Check.h"
#include "hall/LiveSockets.h"
#include "hall/Log.h"

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using namespace std::chrono_literals;

namespace {

// An answer must be taken within this time.
const auto kWriteTime = 30s;
// A connection over its limits gets at most this long for one request.
const auto kCrowdedHeadTime = 2s;
// After a refusal that leaves a body unread, what the client still sends is
// read and dropped this long, so that the refusal reaches it before the
// connection closes.
const auto kLingerTime = 2s;
// A head's bytes and lines at most (431 past them).
const uint32_t kMostHeadBytes = 8192;
const size_t kMostHeadLines = 100;
// Requests served on one connection before it is closed.
const int kMostRequestsAConnection = 1000;
// Connections beyond the limit taken only to answer the page and /healthz.
const int kReserveConnections = 256;
// Of a target that cannot be read, the log keeps this much.
const size_t kMostLoggedPath = 200;
// Accepting is paused this long when the system has no socket to give.
const auto kAcceptPause = 100ms;

} // namespace

class Connection;

struct ServerState {
    ServerState(Front& front, const ConnectionLimits& limits)
        : front(front), limits(limits), acceptor(net::make_strand(io)),
          drainTimer(acceptor.get_executor())
    {
    }

    void Accept();
    void Accepted(beast::error_code fault, tcp::socket socket);
    // Counts a new connection from `peer`: false when there is no room for
    // it at all; *crowded when it is past a limit and gets the reserve.
    bool Open(const std::string& peer, bool* crowded);
    void Closed(Connection* connection, const std::string& peer);
    void Drain();

    Front& front;
    ConnectionLimits limits;
    std::atomic<bool> draining{false};
    std::atomic<bool> finished{false}; // run has returned: nothing more is posted

    std::mutex mutex;
    int open = 0;
    std::map<std::string, int> byAddress;
    std::unordered_map<Connection*, std::weak_ptr<Connection>> connections;

    // Last, so that they go first: the connections the context still holds
    // count themselves out of what is above.
    net::io_context io;
    tcp::acceptor acceptor;
    net::steady_timer drainTimer; // on the acceptor's strand
};

// One client's connection: its requests read, answered and written in turn.
class Connection : public std::enable_shared_from_this<Connection> {
public:
    Connection(ServerState& server, tcp::socket&& socket, std::string peer, bool crowded)
        : server(server), executor(socket.get_executor()), stream(std::move(socket)),
          peer(std::move(peer)), crowded(crowded)
    {
    }
    ~Connection()
    {
        server.Closed(this, peer);
    }

    void Start()
    {
        net::dispatch(executor,
                      beast::bind_front_handler(&Connection::ReadHead, shared_from_this()));
    }

    // The hall is stopping: an idle connection goes now, a busy one after
    // its answer.
    void Drain()
    {
        net::post(executor, [self = shared_from_this()] {
            if (self->upgraded)
                self->upgraded();
            else if (self->waitingForHead)
                self->stream.socket().close();
        });
    }

private:
    void ReadHead()
    {
        if (server.draining)
            return Close();
        head.emplace();
        route = Route();
        head->header_limit(kMostHeadBytes);
        // The routes judge the length a head announces, each by what it takes.
        head->body_limit(std::numeric_limits<uint64_t>::max());
        waitingForHead = true;
        // The head must arrive whole within its time from the first wait, and
        // the body within its own: a client that dribbles is closed.
        const auto headTime = std::chrono::seconds(server.limits.clientSeconds);
        stream.expires_after(crowded ? std::min<std::chrono::seconds>(headTime, kCrowdedHeadTime)
                                     : headTime);
        http::async_read_header(
            stream, buffer, *head,
            beast::bind_front_handler(&Connection::HeadRead, shared_from_this()));
    }

    void HeadRead(beast::error_code fault, size_t)
    {
        waitingForHead = false;
        if (fault == http::error::header_limit)
            return Refuse(Refusal(431, "the request's head is larger than " +
                                           std::to_string(kMostHeadBytes) + " bytes"));
        if (fault == http::error::end_of_stream || fault == beast::error::timeout ||
            fault == net::error::operation_aborted || fault == net::error::connection_reset ||
            fault == net::error::bad_descriptor || fault == http::error::partial_message)
            return Close();
        if (fault)
            return Refuse(Refusal(400, "the request could not be read: " + fault.message()));

        const auto& fields = head->get();
        if (std::distance(fields.begin(), fields.end()) > static_cast<long>(kMostHeadLines))
            return Refuse(Refusal(431, "the request has more than " +
                                           std::to_string(kMostHeadLines) + " header lines"));
        const std::string framing = FramingFault(*head);
        if (!framing.empty())
            return Refuse(Refusal(framing.rfind("Content-Encoding", 0) == 0 ? 415 : 400, framing));

        request = Request();
        request.method = std::string(fields.method_string());
        method = request.method;
        path = std::string(fields.target().substr(0, kMostLoggedPath));
        if (!ReadTarget(std::string_view(fields.target().data(), fields.target().size()),
                        &request.target))
            return Reply(Refusal(400, "the request's address is not valid: bad percent-encoding, "
                                      "or not UTF-8"),
                         BodyComing());
        ReadHeaders(fields);
        path = request.target.path;
        route = FindRoute(request.target.path, server.front.game != nullptr);
        const uint64_t length = head->content_length().value_or(0);
        if (auto refused = Screen(server.front, request, route, BodyComing(), length, crowded))
            return Reply(std::move(*refused), BodyComing());
        if (IsSocket(route))
            return Upgrade();
        if (!TakesBody(route))
            return Go();
        if (beast::iequals(fields[http::field::expect], "100-continue"))
            return Continue();
        ReadBody();
    }

    std::chrono::seconds BodyTime() const
    {
        return std::chrono::seconds(2 * server.limits.clientSeconds);
    }

    bool BodyComing() const
    {
        return head->chunked() || head->content_length().value_or(0) > 0;
    }

    // What in the head's framing the hall does not take, or "": a
    // Transfer-Encoding other than chunked alone (a request the hall would
    // misread where the body ends), or a coded body.
    static std::string FramingFault(const http::request_parser<http::empty_body>& parser)
    {
        const auto& fields = parser.get();
        const auto codings = fields.equal_range(http::field::transfer_encoding);
        for (auto coding = codings.first; coding != codings.second; ++coding)
            if (!beast::iequals(coding->value(), "chunked") || !parser.chunked())
                return "Transfer-Encoding is taken only as chunked";
        if (fields.count(http::field::content_encoding) > 0)
            return "Content-Encoding is not taken: send the replay's bytes as they are";
        return "";
    }

    void ReadHeaders(const http::request<http::empty_body>& fields)
    {
        const auto text = [&fields](http::field field) { return std::string(fields[field]); };
        request.origin = text(http::field::origin);
        request.host = text(http::field::host);
        request.contentType = text(http::field::content_type);
        request.acceptEncoding = text(http::field::accept_encoding);
        request.range = text(http::field::range);
        request.ifRange = text(http::field::if_range);
        request.ifNoneMatch = text(http::field::if_none_match);
        request.client = ClientAddress(fields);
    }

    // The connection's address, or behind a trusted proxy the last address
    // of all the X-Forwarded-For lines taken together: the one the proxy
    // added. A client's own lines come before it.
    std::string ClientAddress(const http::request<http::empty_body>& fields) const
    {
        if (!server.limits.trustProxy)
            return peer;
        std::string last;
        const auto lines = fields.equal_range("X-Forwarded-For");
        for (auto line = lines.first; line != lines.second; ++line) {
            const std::string value(line->value());
            const size_t comma = value.rfind(',');
            std::string address = value.substr(comma == std::string::npos ? 0 : comma + 1);
            address.erase(0, address.find_first_not_of(" \t"));
            address.erase(address.find_last_not_of(" \t") + 1);
            last = address;
        }
        return last.empty() ? peer : last;
    }

    // The connection becomes a live run's WebSocket, which holds its place
    // among the server's connections while it lives.
    void Upgrade()
    {
        if (!boost::beast::websocket::is_upgrade(head->get()) || BodyComing())
            return Reply(Refusal(400, "this address takes a WebSocket"), BodyComing());
        stream.expires_never();
        server.front.metrics.Answered(route.code, 101);
        upgraded = ServeLiveSocket(std::move(stream), head->release(), server.front, route,
                                   std::move(request), shared_from_this());
    }

    void Continue()
    {
        auto going = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                        head->get().version());
        stream.expires_after(kWriteTime);
        http::async_write(stream, *going,
                          [self = shared_from_this(), going](beast::error_code fault, size_t) {
                              if (fault)
                                  return self->Close();
                              self->ReadBody();
                          });
    }

    void ReadBody()
    {
        whole.emplace(std::move(*head));
        whole->body_limit(kLargestReplayFile);
        stream.expires_after(BodyTime());
        http::async_read(stream, buffer, *whole,
                         beast::bind_front_handler(&Connection::BodyRead, shared_from_this()));
    }

    void BodyRead(beast::error_code fault, size_t)
    {
        if (fault == http::error::body_limit)
            return Refuse(Refusal(413, "the body is larger than the longest replay (" +
                                           std::to_string(kLargestReplayFile) + " bytes)"));
        if (fault == beast::error::timeout)
            return Refuse(Refusal(408, "the body did not come whole within " +
                                           std::to_string(BodyTime().count()) + " s"));
        if (fault)
            return Close();
        request.body = std::move(whole->get().body());
        Go();
    }

    void Go()
    {
        Serve(server.front, route, std::move(request),
              [self = shared_from_this()](Outgoing outgoing) {
                  net::post(self->executor, [self, outgoing = std::move(outgoing)]() mutable {
                      self->Write(std::move(outgoing));
                  });
              });
    }

    // A refusal before the body, if any, was read: the connection closes
    // after it, since what follows cannot be told from a request.
    void Reply(Answer answer, bool bodyUnread)
    {
        Outgoing outgoing = Whole(std::move(answer));
        outgoing.close = bodyUnread;
        Write(std::move(outgoing));
    }

    void Refuse(Answer answer)
    {
        Reply(std::move(answer), true);
    }

    void Write(Outgoing outgoing)
    {
        const auto& answer = *outgoing.answer;
        if (outgoing.status >= 500 && !answer.cause.empty())
            Log(std::to_string(outgoing.status) + " for " + method + " " + path + ": " +
                answer.cause);
        server.front.metrics.Answered(route.code, outgoing.status);
        const unsigned version = head ? head->get().version() : 11;
        const bool headOnly = method == "HEAD";
        ++served;
        const bool keepAlive = !outgoing.close && !crowded && head && head->get().keep_alive() &&
                               served < kMostRequestsAConnection && !server.draining;
        lingering = outgoing.close;
        sending = std::move(outgoing);
        response.emplace(static_cast<http::status>(sending.status), version);
        auto& message = *response;
        message.set(http::field::server, "rockjaw-hall");
        message.set(http::field::content_type, answer.type);
        if (answer.retryAfter > 0)
            message.set(http::field::retry_after, std::to_string(answer.retryAfter));
        if (!answer.fileName.empty())
            message.set(http::field::content_disposition,
                        "attachment; filename=\"" + answer.fileName + "\"");
        for (const auto& [name, value] : answer.headers)
            message.set(name, value);
        for (const auto& [name, value] : sending.headers)
            message.set(name, value);
        if (sending.status != 304)
            message.content_length(sending.body.size());
        if (!headOnly)
            message.body() =
                http::span_body<const char>::value_type(sending.body.data(), sending.body.size());
        message.keep_alive(keepAlive);
        stream.expires_after(kWriteTime);
        http::async_write(
            stream, message,
            beast::bind_front_handler(&Connection::Written, shared_from_this(), keepAlive));
    }

    void Written(bool keepAlive, beast::error_code fault, size_t)
    {
        response.reset();
        sending = Outgoing();
        if (fault)
            return Close();
        if (lingering)
            return Linger();
        if (!keepAlive)
            return Close();
        ReadHead();
    }

    // Says the answer is all, then reads and drops what the client still
    // sends for a moment: closing on unread bytes would reset the connection
    // and could take the answer with it.
    void Linger()
    {
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream.expires_after(kLingerTime);
        Drop();
    }

    void Drop()
    {
        buffer.consume(buffer.size());
        stream.async_read_some(buffer.prepare(kMostHeadBytes),
                               [self = shared_from_this()](beast::error_code fault, size_t) {
                                   if (fault)
                                       return self->Close();
                                   self->Drop();
                               });
    }

    void Close()
    {
        beast::error_code ignored;
        stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream.close();
    }

    ServerState& server;
    tcp::socket::executor_type executor; // the connection's strand, also once upgraded
    beast::tcp_stream stream;
    beast::flat_buffer buffer{2 * kMostHeadBytes};
    std::string peer;
    bool crowded;
    bool waitingForHead = false;
    bool lingering = false; // a refusal left what the client sends unread
    int served = 0;
    std::optional<http::request_parser<http::empty_body>> head;
    std::optional<http::request_parser<http::string_body>> whole;
    Request request;          // until it is handed to the routes
    std::string method, path; // of the request being answered
    Route route;
    Outgoing sending;
    std::optional<http::response<http::span_body<const char>>> response;
    std::function<void()> upgraded; // closes the WebSocket it became
};

void ServerState::Accept()
{
    acceptor.async_accept(net::make_strand(io),
                          beast::bind_front_handler(&ServerState::Accepted, this));
}

void ServerState::Accepted(beast::error_code fault, tcp::socket socket)
{
    if (fault == net::error::operation_aborted || !acceptor.is_open())
        return;
    if (fault) {
        // Out of sockets: give the clients' connections a moment to end.
        auto pause = std::make_shared<net::steady_timer>(acceptor.get_executor(), kAcceptPause);
        pause->async_wait([this, pause](beast::error_code) { Accept(); });
        return;
    }
    beast::error_code unknown;
    const std::string peer = socket.remote_endpoint(unknown).address().to_string();
    bool crowded = false;
    if (!unknown && Open(peer, &crowded)) {
        auto connection = std::make_shared<Connection>(*this, std::move(socket), peer, crowded);
        {
            std::lock_guard<std::mutex> lock(mutex);
            connections[connection.get()] = connection;
        }
        connection->Start();
    }
    Accept();
}

bool ServerState::Open(const std::string& peer, bool* crowded)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (open >= limits.most + kReserveConnections)
        return false;
    int& fromPeer = byAddress[peer];
    *crowded = open >= limits.most || (!limits.trustProxy && fromPeer >= limits.perAddress);
    ++open;
    ++fromPeer;
    front.metrics.connections = open;
    return true;
}

void ServerState::Closed(Connection* connection, const std::string& peer)
{
    std::lock_guard<std::mutex> lock(mutex);
    connections.erase(connection);
    --open;
    front.metrics.connections = open;
    if (--byAddress[peer] == 0)
        byAddress.erase(peer);
    if (open == 0 && draining && !finished)
        net::post(acceptor.get_executor(), [this] { drainTimer.cancel(); });
}

void ServerState::Drain()
{
    draining = true;
    beast::error_code ignored;
    acceptor.close(ignored);
    std::vector<std::shared_ptr<Connection>> live;
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& entry : connections)
            if (auto connection = entry.second.lock())
                live.push_back(connection);
        if (open == 0)
            return;
    }
    for (const auto& connection : live)
        connection->Drain();
    drainTimer.expires_after(std::chrono::seconds(kMostDrainSeconds));
    drainTimer.async_wait([this](beast::error_code cancelled) {
        if (!cancelled)
            io.stop(); // what is still in flight is given up
    });
}

Server::Server(Front& front, const ConnectionLimits& limits)
    : state(std::make_unique<ServerState>(front, limits))
{
}

Server::~Server() = default;

int Server::Listen(const std::string& address, int port, std::string* why)
{
    beast::error_code fault;
    const auto ip = net::ip::make_address(address, fault);
    if (fault) {
        *why = "\"" + address + "\" is not an IP address";
        return -1;
    }
    const tcp::endpoint endpoint(ip, static_cast<unsigned short>(port));
    auto& acceptor = state->acceptor;
    acceptor.open(endpoint.protocol(), fault);
    if (!fault)
        acceptor.set_option(net::socket_base::reuse_address(true), fault);
    if (!fault)
        acceptor.bind(endpoint, fault);
    if (!fault)
        acceptor.listen(net::socket_base::max_listen_connections, fault);
    if (fault) {
        *why = fault.message();
        return -1;
    }
    return acceptor.local_endpoint().port();
}

void Server::Run(int threads)
{
    state->Accept();
    std::vector<std::thread> more;
    for (int i = 1; i < threads; ++i)
        more.emplace_back([this] { state->io.run(); });
    state->io.run();
    for (std::thread& thread : more)
        thread.join();
    state->finished = true;
}

void Server::Stop()
{
    net::post(state->acceptor.get_executor(), [this] { state->Drain(); });
}
