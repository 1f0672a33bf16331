#ifndef ROCKJAW_HALL_LIVESOCKETS_H
#define ROCKJAW_HALL_LIVESOCKETS_H

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>

#include <functional>
#include <memory>

#include "hall/Routes.h"

using UpgradeRequest = boost::beast::http::request<boost::beast::http::empty_body>;

// The WebSockets of live runs, on a connection whose upgrade the server read:
// a player sending a run as it plays it (kLivePlayRoute), a watcher of one
// (kLiveWatchRoute), a racer or watcher of a room (kLiveRoomWatchRoute).
// `slot` is the connection's place among the server's: held as long as the
// socket lives. Returns how to close the socket, for a hall that stops.
std::function<void()> ServeLiveSocket(boost::beast::tcp_stream&& stream, UpgradeRequest&& upgrade,
                                      Front& front, const Route& route, Request&& request,
                                      std::shared_ptr<void> slot);

#endif
