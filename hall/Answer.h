#ifndef ROCKJAW_HALL_ANSWER_H
#define ROCKJAW_HALL_ANSWER_H

#include <string>

// What the hall answers a request: made by the handlers without knowing the
// HTTP library, sent by the server.
struct Answer {
    int status = 200;
    std::string body;
    std::string type = "application/json";
    int retryAfter = 0;   // seconds, for a 429
    std::string fileName; // sent as a download under this name
};

// {"error": "…"} with the status: every refusal is one JSON line saying why.
Answer Refusal(int status, const std::string& why);

#endif
