#include "hall/Server.h"

#include <sys/socket.h>

#include <cstdlib>

#include "hall/Check.h"
#include "hall/Days.h"
#include "hall/Page.h"
#include "hall/PageScript.h"

namespace {

// A connection kept open between requests is closed after this many seconds
// idle, or this many requests.
const time_t kKeepAliveSeconds = 5;
const size_t kKeepAliveRequests = 1000;

void Send(httplib::Response& response, const Answer& answer)
{
    response.status = answer.status;
    response.set_content(answer.body, answer.type.c_str());
    if (answer.retryAfter > 0)
        response.set_header("Retry-After", std::to_string(answer.retryAfter));
    if (!answer.fileName.empty())
        response.set_header("Content-Disposition",
                            "attachment; filename=\"" + answer.fileName + "\"");
}

// The client's address: the connection's, or behind a trusted proxy the one
// the proxy appended last to X-Forwarded-For.
std::string ClientAddress(const httplib::Request& request, bool trustProxy)
{
    if (trustProxy && request.has_header("X-Forwarded-For")) {
        const std::string forwarded = request.get_header_value("X-Forwarded-For");
        const size_t comma = forwarded.rfind(',');
        std::string last = forwarded.substr(comma == std::string::npos ? 0 : comma + 1);
        last.erase(0, last.find_first_not_of(' '));
        if (!last.empty())
            return last;
    }
    return request.remote_addr;
}

bool IsSubmission(const httplib::Request& request)
{
    return request.method == "POST" && request.path == "/api/runs";
}

std::string Param(const httplib::Request& request, const char* name)
{
    return request.get_param_value(name);
}

// The body as it comes, refused as soon as it passes the longest replay: one
// that says it is longer before a byte of it is read.
Answer ReceiveRun(Hall& hall, const httplib::Request& request, const httplib::ContentReader& read)
{
    const Answer tooLong = Refusal(413, "the body is larger than the longest replay (" +
                                            std::to_string(kMostReplayBytes) + " bytes)");
    if (request.has_header("Content-Length") &&
        std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10) >
            kMostReplayBytes)
        return tooLong;
    std::string body;
    bool overflowed = false;
    read([&](const char* data, size_t length) {
        overflowed = body.size() + length > kMostReplayBytes;
        if (!overflowed)
            body.append(data, length);
        return !overflowed;
    });
    if (overflowed)
        return tooLong;
    const std::string token = Param(request, "token");
    const bool challenge = request.has_param("token");
    return Guarded([&] {
        return SubmitRun(hall, Param(request, "name"), challenge ? &token : nullptr, body);
    });
}

// What a refusal httplib makes itself says.
std::string DefaultRefusal(int status)
{
    switch (status) {
    case 404:
        return "nothing here: the page is /, the API under /api/";
    case 413:
        return "the body is larger than the longest replay (" + std::to_string(kMostReplayBytes) +
               " bytes)";
    case 414:
        return "the address is too long";
    default:
        return "the request could not be read";
    }
}

} // namespace

void SetUpServer(httplib::Server& server, Hall& hall, RateLimits& limits, const Config& config)
{
    const int threads = config.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_payload_max_length(kMostReplayBytes);
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.set_keep_alive_max_count(kKeepAliveRequests);
    server.set_tcp_nodelay(true);

    const bool trustProxy = config.trustProxy;
    server.set_pre_routing_handler(
        [&limits, &hall, trustProxy](const httplib::Request& request, httplib::Response& response) {
            const int wait =
                limits.Admit(ClientAddress(request, trustProxy), IsSubmission(request), hall.now());
            if (wait == 0)
                return httplib::Server::HandlerResponse::Unhandled;
            Answer answer = Refusal(429, "too many requests from this address: try again in " +
                                             std::to_string(wait) + " s");
            answer.retryAfter = wait;
            Send(response, answer);
            return httplib::Server::HandlerResponse::Handled;
        });
    // A client that asks first is told a body too long before it sends it.
    server.set_expect_100_continue_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            if (std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10) <=
                kMostReplayBytes)
                return 100;
            Send(response, Refusal(413, DefaultRefusal(413)));
            return 413;
        });

    server.Post("/api/runs", [&hall](const httplib::Request& request, httplib::Response& response,
                                     const httplib::ContentReader& read) {
        Send(response, ReceiveRun(hall, request, read));
    });
    server.Get(R"(/api/runs/([^/]+)\.rjr)",
               [&hall](const httplib::Request& request, httplib::Response& response) {
                   Send(response, Guarded([&] { return SendReplay(hall, request.matches[1]); }));
               });
    server.Get(R"(/api/runs/([^/]+))",
               [&hall](const httplib::Request& request, httplib::Response& response) {
                   Send(response, Guarded([&] { return ShowRun(hall, request.matches[1]); }));
               });
    server.Delete(R"(/api/runs/([^/]+))", [&hall](const httplib::Request& request,
                                                  httplib::Response& response) {
        Send(response,
             Guarded([&] { return DeleteRun(hall, request.matches[1], Param(request, "key")); }));
    });
    server.Get(R"(/api/tables/([^/]+))",
               [&hall](const httplib::Request& request, httplib::Response& response) {
                   Send(response, Guarded([&] {
                            return ShowTable(hall, request.matches[1], Param(request, "offset"),
                                             Param(request, "limit"));
                        }));
               });
    server.Get("/api/today", [&hall](const httplib::Request&, httplib::Response& response) {
        Send(response, Guarded([&] { return Today(hall); }));
    });
    server.Get("/healthz", [&hall](const httplib::Request&, httplib::Response& response) {
        Send(response, Guarded([&] { return Health(hall); }));
    });
    server.Get("/", [&hall](const httplib::Request& request, httplib::Response& response) {
        Send(response, Guarded([&] { return Page(hall, Param(request, "day")); }));
        response.set_header("Content-Security-Policy",
                            "default-src 'self'; style-src 'unsafe-inline'; img-src data:");
    });
    server.Get(kPageScriptPath, [](const httplib::Request&, httplib::Response& response) {
        response.set_content(kPageScript, "text/javascript");
    });
    if (!config.web.empty()) {
        server.set_mount_point(kGamePath, config.web);
        server.set_file_extension_and_mimetype_mapping("data", "application/octet-stream");
        hall.servesGame = true;
    }

    // Whatever httplib refuses itself (no such path, a body too long, a
    // request it cannot read) gets its one JSON line too.
    server.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& response) {
            if (!response.body.empty())
                return httplib::Server::HandlerResponse::Unhandled;
            Send(response, Refusal(response.status, DefaultRefusal(response.status)));
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr fault) {
            std::string why = "the hall failed";
            try {
                std::rethrow_exception(fault);
            } catch (const std::exception& known) {
                why += std::string(": ") + known.what();
            } catch (...) {
            }
            Send(response, Refusal(500, why));
        });
}

int BindServer(httplib::Server& server, const Config& config)
{
    // httplib listens with a backlog of 5: a burst of new connections beyond
    // it waited a second for the kernel's retry. Listening again on the same
    // socket widens it.
    int listening = -1;
    server.set_socket_options([&listening](int socket) {
        const int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listening = socket;
    });
    const int port = config.port == 0
                         ? server.bind_to_any_port(config.listen)
                         : (server.bind_to_port(config.listen, config.port) ? config.port : -1);
    if (port >= 0 && listen(listening, SOMAXCONN) != 0)
        return -1;
    return port;
}
