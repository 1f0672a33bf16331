#include "hall/LiveSockets.h"

#include <boost/asio/post.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <mutex>

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

using Socket = websocket::stream<beast::tcp_stream>;

// A player's page sends something (keys, or an empty message) at least this
// often: a stream quiet for longer has stalled, and ends.
const auto kMostPlayerSilence = 5s;
// A watcher is pinged when quiet this long, and dropped when it stays so.
const auto kWatcherIdle = 30s;
const auto kHandshakeTime = 10s;
// Bytes a watcher may leave unread: a run's every key so far, and then some.
const size_t kMostUnsentBytes = 512 << 10;
// A watcher sends nothing but closing.
const size_t kMostWatcherMessage = 128;

uint32_t ReadU32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

void SetTimeouts(Socket& socket, std::chrono::seconds idle, bool pings)
{
    websocket::stream_base::timeout timeout;
    timeout.handshake_timeout = kHandshakeTime;
    timeout.idle_timeout = idle;
    timeout.keep_alive_pings = pings;
    socket.set_option(timeout);
}

// Messages written in turn, at most kMostUnsentBytes waiting; past that the
// socket is closed, never buffered without end. Offer is safe from any thread.
class Outbox : public std::enable_shared_from_this<Outbox> {
public:
    // The socket belongs to `owner`, which a write keeps alive, and without
    // which nothing more is written.
    Outbox(Socket& socket, std::weak_ptr<void> owner) : socket(socket), owner(std::move(owner)) {}

    bool Offer(std::shared_ptr<const LiveMessage> message)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (closed)
            return false;
        if (unsent + message->bytes.size() > kMostUnsentBytes) {
            closed = true;
            net::post(socket.get_executor(), [self = shared_from_this()] { self->Shut(); });
            return false;
        }
        unsent += message->bytes.size();
        waiting.push_back(std::move(message));
        net::post(socket.get_executor(), [self = shared_from_this()] { self->Pump(); });
        return true;
    }

    // Nothing more is taken; what waits is still written.
    void Close()
    {
        std::lock_guard<std::mutex> lock(mutex);
        closed = true;
    }

private:
    // On the socket's strand.
    void Pump()
    {
        auto alive = owner.lock();
        if (!alive)
            return;
        std::shared_ptr<const LiveMessage> next;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (writing || waiting.empty())
                return;
            next = waiting.front();
            writing = true;
        }
        socket.binary(next->binary);
        socket.async_write(net::buffer(next->bytes), [self = shared_from_this(), next,
                                                      alive](beast::error_code fault, size_t) {
            {
                std::lock_guard<std::mutex> lock(self->mutex);
                self->writing = false;
                self->waiting.pop_front();
                self->unsent -= next->bytes.size();
                if (fault)
                    self->closed = true;
            }
            if (!fault)
                self->Pump();
        });
    }

    void Shut()
    {
        if (auto alive = owner.lock())
            beast::get_lowest_layer(socket).close();
    }

    Socket& socket;
    std::weak_ptr<void> owner;
    std::mutex mutex;
    std::deque<std::shared_ptr<const LiveMessage>> waiting;
    size_t unsent = 0;
    bool writing = false;
    bool closed = false;
};

std::shared_ptr<const LiveMessage> TextMessage(const json& line)
{
    auto message = std::make_shared<LiveMessage>();
    message->binary = false;
    message->bytes = line.dump(-1, ' ', false, json::error_handler_t::replace);
    return message;
}

// Takes the upgrade on the owner's socket, with the owner's limits and an
// outbox, then calls `then`.
template <class Owner>
void Accept(const std::shared_ptr<Owner>& owner, UpgradeRequest&& upgrade,
            std::chrono::seconds idle, bool pings, size_t mostMessage, void (Owner::*then)())
{
    owner->outbox = std::make_shared<Outbox>(owner->socket, std::weak_ptr<Owner>(owner));
    SetTimeouts(owner->socket, idle, pings);
    owner->socket.read_message_max(mostMessage);
    owner->socket.async_accept(upgrade, [owner, then](beast::error_code fault) {
        if (!fault)
            ((*owner).*then)();
    });
}

// How to close the owner's socket from any thread, while it lives.
template <class Owner> std::function<void()> CloserOf(const std::shared_ptr<Owner>& owner)
{
    return [weak = std::weak_ptr<Owner>(owner)] {
        if (auto self = weak.lock())
            net::post(self->socket.get_executor(),
                      [self] { beast::get_lowest_layer(self->socket).close(); });
    };
}

// A player's run as it is played: its header, its keys and ghost steps,
// then "end", when it is proved and kept as any run is, and marked live.
class Player : public std::enable_shared_from_this<Player> {
public:
    Player(beast::tcp_stream&& stream, Front& front, Request&& request, std::shared_ptr<void> slot)
        : socket(std::move(stream)), front(front), request(std::move(request)),
          slot(std::move(slot))
    {
    }

    ~Player()
    {
        if (id > 0 && !ended)
            front.live.End(id, kLiveAbandoned, 0);
    }

    void Read()
    {
        socket.async_read(buffer, [self = shared_from_this()](beast::error_code fault, size_t) {
            self->Heard(fault);
        });
    }

private:
    void Heard(beast::error_code lost)
    {
        if (lost)
            return; // gone or stalled: abandoned, as it is let go
        const std::string message = beast::buffers_to_string(buffer.data());
        buffer.consume(buffer.size());
        if (!socket.got_binary())
            return message == "end" ? Finish() : Fail("a text message other than \"end\"");
        if (message.size() < kLiveMessageHead)
            return Fail("a message shorter than its head");
        const uint8_t kind = static_cast<uint8_t>(message[0]);
        const uint32_t first = ReadU32(message, 1);
        const std::string data = message.substr(kLiveMessageHead);
        std::string fault;
        if (kind == kLiveHeader && id == 0) {
            id = front.live.Begin(name.shown, data, request.Param("room"), request.client, &fault);
            if (id > 0)
                outbox->Offer(TextMessage({{"kind", "live"}, {"id", id}}));
        } else if (kind == kLiveKeys && id > 0 && data.size() > kMostFramesAMessage) {
            fault = "more than " + std::to_string(kMostFramesAMessage) + " frames in one message";
        } else if (kind == kLiveKeys && id > 0) {
            fault = front.live.Keys(id, first, data);
        } else if (kind == kLiveGhost && id > 0 && data.size() % kGhostStepBytes == 0) {
            front.live.Ghost(id, first, data);
        } else {
            fault = "a message out of turn, or of no kind the hall takes";
        }
        if (!fault.empty())
            return Fail(fault);
        Read();
    }

    // The run is proved and kept as any run sent whole, marked live.
    void Finish()
    {
        if (id == 0)
            return Fail("\"end\" before the run began");
        ended = true;
        SetTimeouts(socket, std::chrono::seconds(60), true); // while the check runs
        Submission submission = SubmissionOf(Request(request));
        submission.contentType = "application/octet-stream";
        submission.body = front.live.Replay(id);
        Submit(front, std::move(submission), request.client, true,
               [self = shared_from_this()](Outgoing outgoing) {
                   const json answer = json::parse(outgoing.answer->body, nullptr, false);
                   const int64_t kept = outgoing.status == 201 ? answer.value("id", int64_t(0)) : 0;
                   self->front.live.End(self->id, kLiveEnded, kept);
                   self->outbox->Offer(TextMessage(
                       {{"kind", "kept"}, {"status", outgoing.status}, {"answer", answer}}));
                   self->outbox->Close();
                   net::post(self->socket.get_executor(), [self] { self->CloseWhenSent(); });
               });
        Read(); // for the close, and so that a stall is seen
    }

    void Fail(const std::string& fault)
    {
        outbox->Offer(TextMessage({{"kind", "error"}, {"error", fault}}));
        outbox->Close();
        if (id > 0 && !ended) {
            ended = true;
            front.live.End(id, kLiveAbandoned, 0);
        }
        // After the line, which the outbox has already put on the strand.
        net::post(socket.get_executor(), [self = shared_from_this()] { self->CloseWhenSent(); });
    }

    void CloseWhenSent()
    {
        socket.async_close(websocket::close_code::normal,
                           [self = shared_from_this()](beast::error_code) {});
    }

public:
    Name name;

    Socket socket;
    std::shared_ptr<Outbox> outbox;

private:
    Front& front;
    Request request;
    std::shared_ptr<void> slot;
    beast::flat_buffer buffer;
    int64_t id = 0;
    bool ended = false;
};

// A watcher of one run, or a racer (or watcher) of a room: what the hub
// sends, through an outbox; what it sends back is read only for its close.
class Watcher : public std::enable_shared_from_this<Watcher> {
public:
    Watcher(beast::tcp_stream&& stream, Front& front, const Route& route,
            std::shared_ptr<void> slot)
        : socket(std::move(stream)), front(front), route(route), slot(std::move(slot))
    {
        ++front.metrics.watchers;
    }
    ~Watcher()
    {
        --front.metrics.watchers;
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    void Follow()
    {
        LiveSink sink =
            [box = std::weak_ptr<Outbox>(outbox)](std::shared_ptr<const LiveMessage> message) {
                auto outbox = box.lock();
                return outbox && outbox->Offer(std::move(message));
            };
        Read();
        if (route.code == kLiveRoomWatchRoute)
            return Found(front.live.WatchRoom(route.part, sink));
        char* end = nullptr;
        const long long id = std::strtoll(route.part.c_str(), &end, 10);
        if (route.part.empty() || *end != '\0')
            return Found(false);
        if (front.live.Watch(id, sink))
            return;
        if (!front.live.Shared())
            return Found(false);
        // Played in another hall process: the database has it so far.
        LiveHub& live = front.live;
        const bool queued = front.workers.Post([self = shared_from_this(), &live, id, sink] {
            self->Found(live.Fetch(id) && live.Watch(id, sink));
        });
        if (!queued)
            Found(false);
    }

private:
    void Found(bool found)
    {
        if (found)
            return;
        outbox->Offer(TextMessage({{"kind", "error"}, {"error", "no such live run or race"}}));
        outbox->Close();
    }

    void Read()
    {
        socket.async_read(buffer, [self = shared_from_this()](beast::error_code fault, size_t) {
            self->buffer.consume(self->buffer.size());
            if (fault) {
                self->outbox->Close();
                return;
            }
            self->Read();
        });
    }

public:
    Socket socket;
    std::shared_ptr<Outbox> outbox;

private:
    Front& front;
    Route route;
    std::shared_ptr<void> slot;
    beast::flat_buffer buffer;
};

} // namespace

std::function<void()> ServeLiveSocket(beast::tcp_stream&& stream, UpgradeRequest&& upgrade,
                                      Front& front, const Route& route, Request&& request,
                                      std::shared_ptr<void> slot)
{
    using std::chrono::duration_cast;
    using std::chrono::seconds;
    if (route.code == kLivePlayRoute) {
        Name name;
        CheckName(request.Param("name"), &name);
        auto player =
            std::make_shared<Player>(std::move(stream), front, std::move(request), std::move(slot));
        player->name = name;
        Accept(player, std::move(upgrade), duration_cast<seconds>(kMostPlayerSilence), false,
               kMostLiveMessage, &Player::Read);
        return CloserOf(player);
    }
    auto watcher = std::make_shared<Watcher>(std::move(stream), front, route, std::move(slot));
    Accept(watcher, std::move(upgrade), duration_cast<seconds>(kWatcherIdle), true,
           kMostWatcherMessage, &Watcher::Follow);
    return CloserOf(watcher);
}
