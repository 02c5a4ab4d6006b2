#pragma once
#include "server/score_routes.h"
#include "server/server_limits.h"

#include <string>
#include <string_view>

// Answers the first request in `bytes` exactly as a connection would (the
// same parser, limits, routes and answer bytes), without a socket: for
// checking the whole path from bytes to answer in memory. Empty when the
// bytes end before the request does.
std::string answerBufferedRequest(ScoreRoutes& routes, const ServerLimits& limits, std::string_view bytes,
                                  const std::string& peerAddress);
