#ifndef ROCKJAW_HALL_REQUEST_H
#define ROCKJAW_HALL_REQUEST_H

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hall/Address.h"
#include "hall/Answer.h"

// A request as the routes see it, read by the server: nothing of HTTP's
// framing is left in it.
struct Request {
    std::string method; // "GET", "HEAD", "POST", …
    Target target;
    std::string client; // the address the limits count
    std::string body;
    // The headers the routes read; "" when absent.
    std::string origin, host, contentType, acceptEncoding, range, ifRange, ifNoneMatch;

    // A query parameter's value, "" when absent.
    std::string Param(const std::string& name) const
    {
        auto found = target.query.find(name);
        return found == target.query.end() ? std::string() : found->second;
    }
    bool Has(const std::string& name) const
    {
        return target.query.count(name) > 0;
    }
};

// An answer on its way: the answer, shared with the caches that keep it, and
// what of its body goes (all of it, a range of a file, or nothing for 304).
struct Outgoing {
    std::shared_ptr<const Answer> answer;
    int status = 0;
    std::string_view body;
    std::vector<std::pair<std::string, std::string>> headers; // besides the answer's
    bool close = false;                                       // the connection ends after it
};

// The whole answer as it is.
inline Outgoing Whole(std::shared_ptr<const Answer> answer)
{
    Outgoing outgoing;
    outgoing.status = answer->status;
    outgoing.body = answer->body;
    outgoing.answer = std::move(answer);
    return outgoing;
}

inline Outgoing Whole(Answer answer)
{
    return Whole(std::make_shared<const Answer>(std::move(answer)));
}

#endif
