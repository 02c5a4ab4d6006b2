#pragma once
#include "server/rate_limiter.h"
#include "server/score_store.h"
#include "server/server_limits.h"

#include <httplib.h>

#include <memory>
#include <string>

// The score server's HTTP side: the timer, the validation request, the score
// list and the submission pages, with the limits every connection is held to.
class ScoreHttpServer {
public:
    ScoreHttpServer(ScoreStore& store, const ServerLimits& limits);
    // Sets the routes and limits on `http`, which must outlive this object:
    // the transport is the caller's, so that requests can also be answered
    // from a stream that is not a socket.
    ScoreHttpServer(ScoreStore& store, const ServerLimits& limits, httplib::Server& http);

    // Binds to the address; port 0 takes a free one. The port bound, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); the requests in flight are finished first.
    bool serve();
    // Safe from any thread.
    void stop();

private:
    ScoreHttpServer(ScoreStore& store, const ServerLimits& limits, std::unique_ptr<httplib::Server> own,
                    httplib::Server* given);
    void route();
    void answerTimer(const httplib::Request& request, httplib::Response& response);
    void answerValidation(const httplib::Request& request, httplib::Response& response);
    void answerScoreList(const httplib::Request& request, httplib::Response& response, bool json);
    void answerSubmission(const httplib::Request& request, httplib::Response& response);

    ScoreStore& store_;
    ServerLimits limits_;
    RateLimiter rateLimiter_;
    std::unique_ptr<httplib::Server> ownHttp_;
    httplib::Server& http_;
};
