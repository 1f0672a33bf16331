#ifndef ROCKJAW_HALL_SERVER_H
#define ROCKJAW_HALL_SERVER_H

#include <httplib.h>

#include "hall/Config.h"
#include "hall/Handlers.h"
#include "hall/Limits.h"

// The hall on HTTP: the routes to the handlers, the body limit, the rate
// limits and a JSON line for every refusal, over cpp-httplib's server.
void SetUpServer(httplib::Server& server, Hall& hall, RateLimits& limits, const Config& config);

// Binds the server to the configured address and port (0: any free one) with
// room for a burst of connections; the port, or -1 when it cannot.
int BindServer(httplib::Server& server, const Config& config);

#endif
