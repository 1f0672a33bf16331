#ifndef ROCKJAW_HALL_SERVER_H
#define ROCKJAW_HALL_SERVER_H

#include <chrono>
#include <memory>
#include <string>

#include "hall/Routes.h"

// How much of the machine the clients may hold at once, and for how long.
struct ConnectionLimits {
    int most = 16384;        // open connections in all
    int perAddress = 128;    // from one address (not counted behind a trusted proxy)
    bool trustProxy = false; // the client's address from X-Forwarded-For
    int clientSeconds = 10;  // to send a request's head; twice that for its body
};

struct ServerState;

// The hall on HTTP/1.1 (Boost.Beast over Asio): a few threads serve every
// connection, each a small object with a deadline on every read and write.
// Keep-alive, pipelined requests answered in order; a head and a body must
// each arrive within their time and size; a body is read only where the
// route takes one, never past its cap; any refusal before a body is read
// closes the connection. What a route answers comes from the routes, which
// know nothing of HTTP.
class Server {
public:
    Server(Front& front, const ConnectionLimits& limits);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Listens on the address and port (0: any free one); the port, or -1
    // with the system's reason in *why.
    int Listen(const std::string& address, int port, std::string* why);
    // Serves on this thread and `threads` - 1 more until Stop has done its
    // work: returns once every connection is closed.
    void Run(int threads);
    // Stops taking connections, closes the idle ones, and lets what is in
    // flight finish for at most kMostDrainSeconds. Safe from any thread.
    void Stop();

private:
    std::unique_ptr<ServerState> state;
};

// How long a stopping hall lets requests in flight finish.
const int kMostDrainSeconds = 10;

#endif
