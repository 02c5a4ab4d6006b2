#pragma once
#include "server/http_exchange.h"
#include "server/rate_limiter.h"
#include "server/score_store.h"
#include "server/server_limits.h"

#include <string>

// The score server's pages: the timer, the validation request, the score
// list and the submission pages. Knows nothing of sockets: the serving core
// reads the request and writes the answer.
class ScoreRoutes {
public:
    ScoreRoutes(ScoreStore& store, const ServerLimits& limits);

    // Whether answering the request may touch the store (and so must not run
    // on the thread that serves every connection). The timer never does.
    static bool needsStore(const HttpRequest& request);
    // The address the request is counted and stored under: the peer, or the
    // last X-Forwarded-For entry when the peer is the trusted proxy.
    std::string clientAddress(const HttpRequest& request) const;

    // Safe from any thread; a failed store gives a 500, never an exception.
    HttpAnswer answer(const HttpRequest& request);

private:
    HttpAnswer answerTimer() const;
    HttpAnswer answerValidation(const HttpRequest& request);
    HttpAnswer answerScoreList(const std::string& target, bool json);
    HttpAnswer answerSubmission(const std::string& name);

    ScoreStore& store_;
    ServerLimits limits_;
    RateLimiter rateLimiter_;
};
