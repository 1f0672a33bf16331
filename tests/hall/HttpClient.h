#ifndef ROCKJAW_TESTS_HALL_HTTPCLIENT_H
#define ROCKJAW_TESTS_HALL_HTTPCLIENT_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

using Headers = std::vector<std::pair<std::string, std::string>>;

// What a request was answered.
struct HttpReply {
    int status = 0; // 0: no answer came (no connection, or it broke)
    std::string body;
    Headers headers;
    // A header's value, "" when absent; the name in any case.
    std::string Header(const std::string& name) const;
};

struct HttpConnection;

// A client of the hall for the tests and the benchmark, over Boost.Beast:
// one keep-alive connection to 127.0.0.1, opened again when the hall closed
// it; every wait bounded (5 s to connect, 20 s for an answer).
class HttpClient {
public:
    explicit HttpClient(int port, std::string host = "127.0.0.1");
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpReply Send(const std::string& method, const std::string& target,
                   const std::string& body = "", const Headers& headers = {});
    HttpReply Get(const std::string& target, const Headers& headers = {})
    {
        return Send("GET", target, "", headers);
    }
    HttpReply Post(const std::string& target, const std::string& body,
                   const std::string& type = "application/octet-stream")
    {
        return Send("POST", target, body, {{"Content-Type", type}});
    }
    HttpReply Delete(const std::string& target)
    {
        return Send("DELETE", target);
    }

    Headers defaultHeaders; // sent with every request

private:
    int port;
    std::string host;
    std::unique_ptr<HttpConnection> connection;
};

// A connection of raw bytes, for what no well-behaved client sends: bytes
// written as given, and what comes back kept in `received`.
class RawConnection {
public:
    // To the hall on loopback, from the given loopback address.
    explicit RawConnection(int port, const std::string& from = "127.0.0.1");
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Connected() const
    {
        return socket >= 0;
    }
    // False once the hall no longer takes what is sent.
    bool Send(const std::string& bytes);
    // Reads until the hall closes the connection: true when it does within `seconds`.
    bool AwaitClose(double seconds);
    // Reads until `text` has come: true when it does within `seconds`.
    bool AwaitText(const std::string& text, double seconds);

    std::string received;

private:
    int socket = -1;
};

struct LiveConnection;

// A WebSocket to the hall, as a live run's player or watcher uses one: each
// wait bounded.
class LiveClient {
public:
    LiveClient(int port, const std::string& target, const Headers& headers = {});
    ~LiveClient();
    LiveClient(const LiveClient&) = delete;
    LiveClient& operator=(const LiveClient&) = delete;

    // The handshake's answer: 101 when it became a WebSocket, else the
    // hall's status (0 for no answer); the refusal's body in *body.
    int Open(std::string* body = nullptr);
    bool SendBinary(const std::string& bytes);
    bool SendText(const std::string& text);
    // The next message within `seconds`: false when none came (closed, or
    // the time is over; `closed` says which).
    bool Read(std::string* message, bool* binary, double seconds);
    bool closed = false;

private:
    int port;
    std::string target;
    Headers headers;
    std::unique_ptr<LiveConnection> connection;
};

#endif
