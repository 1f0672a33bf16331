#ifndef ROCKJAW_HALL_ANSWER_H
#define ROCKJAW_HALL_ANSWER_H

#include <string>
#include <utility>
#include <vector>

// What the hall answers a request: made by the handlers without knowing
// HTTP, sent by the server.
struct Answer {
    int status = 200;
    std::string body;
    std::string type = "application/json";
    int retryAfter = 0;                                       // seconds, for a 429 or a 503
    std::string fileName;                                     // sent as a download under this name
    std::vector<std::pair<std::string, std::string>> headers; // any others
    std::string cause; // of a 5xx, for the log alone: never sent
};

// {"error": "…"} with the status: every refusal is one JSON line saying why.
Answer Refusal(int status, const std::string& why);

// 503 with Retry-After: the hall cannot do it now, and says when to ask
// again; `cause` goes to the log.
Answer Busy(const std::string& why, const std::string& cause, int retryAfter = 1);

#endif
