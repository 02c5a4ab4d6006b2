/*
 * Answers the benchmark client's HTTP routes and the public score pages, over either its own
 * httplib server or one the caller passes in. Requests go through a pre-routing check of the
 * request line and header sizes, then to one of five routes. Validation requests are rate-limited
 * per remote address, parsed from the raw query text and stored under a fresh random id. Score
 * lists and submission pages read from the store and are rendered by the page functions. Any
 * handler exception becomes a logged 500, and an error status with no body gets its number as
 * text.
 */
#include "server/score_http_server.h"

#include "server/bounded_task_queue.h"
#include "server/data_line.h"
#include "server/score_pages.h"
#include "server/submission_id.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>

namespace {

const char* textType = "text/plain; charset=utf-8";
const char* htmlType = "text/html; charset=utf-8";
const char* jsonType = "application/json";

int64_t unixSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The raw value of one query parameter, exactly as it came on the request
// line (the data line's own "%20" must not be decoded before it is checked).
// None when it is missing; an error when it is given twice.
struct RawParameter {
    // Holds the last occurrence's text; `repeated` is set from the second occurrence on.
    std::optional<std::string> value;
    bool repeated = false;
};

RawParameter rawParameter(const std::string& target, std::string_view name)
{
    RawParameter found;
    // Works on the raw target, not httplib's decoded parameters, so escapes reach the data line
    // parser untouched.
    size_t question = target.find('?');
    if (question == std::string::npos)
        return found;
    std::string_view query = std::string_view(target).substr(question + 1);
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        // The name must be followed at once by '=' and at least one byte, so "vd=" and a bare "vd"
        // both count as missing.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
            if (found.value)
                found.repeated = true;
            found.value = std::string(pair.substr(name.size() + 1));
        }
        if (amp == std::string_view::npos)
            break;
        query = query.substr(amp + 1);
    }
    return found;
}

// Browsers and tools may send the separator as %7C; the client never sends a
// "%" other than %20, so this is the only other escape taken.
std::string separatorsUnescaped(std::string line)
{
    // Searching again from at + 1 steps past a replaced "|", so a "%" produced by a replacement is
    // never rescanned; any other escape, such as "%20", stays as it came.
    for (size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at + 1)) {
        if (line.compare(at, 3, "%7C") == 0 || line.compare(at, 3, "%7c") == 0)
            line.replace(at, 3, "|");
    }
    return line;
}

std::optional<int64_t> positiveNumber(const std::string& text, int64_t max)
{
    int64_t value = 0;
    // from_chars takes no sign "+" and no spaces, and fails on overflow. "12a" leaves `end` short,
    // "0" and "-3" fall below 1, and each gives none.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > max)
        return std::nullopt;
    return value;
}

// The request's path for the log: control bytes made visible so that no
// request can forge a log line.
std::string printable(const std::string& text)
{
    std::string out;
    // Only the first 200 bytes are kept. Bytes from 0x80 up pass as they are; only ASCII control
    // bytes and DEL become '?'.
    for (unsigned char c : text.substr(0, 200))
        out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
    return out;
}

// The reason becomes a plain-text body; the error handler leaves answers that already have a body
// as they are.
void refuse(httplib::Response& response, int status, const std::string& reason)
{
    response.status = status;
    response.set_content(reason + "\n", textType);
}

} // namespace

// Owns an httplib server that lives exactly as long as this object.
ScoreHttpServer::ScoreHttpServer(ScoreStore& store, const ServerLimits& limits)
    : ScoreHttpServer(store, limits, std::make_unique<httplib::Server>(), nullptr)
{
}

ScoreHttpServer::ScoreHttpServer(ScoreStore& store, const ServerLimits& limits, httplib::Server& http)
    : ScoreHttpServer(store, limits, nullptr, &http)
{
}

// `ownHttp_` is declared before `http_`, so it is already set when `http_` binds to it; reordering
// the members would bind a reference to an empty pointer.
ScoreHttpServer::ScoreHttpServer(ScoreStore& store, const ServerLimits& limits,
                                 std::unique_ptr<httplib::Server> own, httplib::Server* given)
    : store_(store), limits_(limits), rateLimiter_(limits.submissionsPerMinute), ownHttp_(std::move(own)),
      http_(given ? *given : *ownHttp_)
{
    const size_t workers = limits_.workers;
    const size_t queued = limits_.queuedConnections;
    // httplib calls this factory to make the worker pool; the lambda copies the two numbers so it
    // does not depend on this object.
    http_.new_task_queue = [workers, queued] { return new BoundedTaskQueue(workers, queued); };
    http_.set_keep_alive_timeout(limits_.keepAlive.count());
    http_.set_read_timeout(limits_.readTimeout.count(), 0);
    http_.set_write_timeout(limits_.writeTimeout.count(), 0);
    // No route reads a body, so anything over 4 KiB is refused by httplib before a handler runs.
    http_.set_payload_max_length(4096);
    http_.set_logger([](const httplib::Request& request, const httplib::Response& response) {
        // The method and path are passed through printable, so a request cannot split or forge log
        // lines.
        std::string line = request.remote_addr + " " + printable(request.method) + " " + printable(request.path) +
                           " " + std::to_string(response.status) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    });
    route();
}

void ScoreHttpServer::route()
{
    http_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
        // Returning Handled ends the request with this answer; Unhandled lets it go on to the
        // routes.
        if (request.target.size() > limits_.maxTargetLength) {
            refuse(response, 414, "request line too long");
            return httplib::Server::HandlerResponse::Handled;
        }
        size_t headerBytes = 0;
        for (const auto& [name, value] : request.headers)
            headerBytes += name.size() + value.size() + 4;
        if (request.headers.size() > limits_.maxHeaderCount || headerBytes > limits_.maxHeaderBytes) {
            refuse(response, 431, "request headers too large");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    http_.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr error) {
        // Anything not derived from std::exception is logged as "unknown error".
        std::string what = "unknown error";
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::string line = "error: " + printable(what) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
        refuse(response, 500, "the server could not answer");
    });
    http_.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        // Fills in statuses httplib sets on its own, such as a 404 for an unknown path, which then
        // reads "404".
        if (response.body.empty())
            response.set_content(std::to_string(response.status) + "\n", textType);
    });

    http_.Get("/benchmarks/timer.php",
              [this](const httplib::Request& rq, httplib::Response& rs) { answerTimer(rq, rs); });
    http_.Get("/benchmarks/validate_tuftrun.php",
              [this](const httplib::Request& rq, httplib::Response& rs) { answerValidation(rq, rs); });
    http_.Get("/benchmarks/tuftrun_scores.php",
              [this](const httplib::Request& rq, httplib::Response& rs) { answerScoreList(rq, rs, false); });
    http_.Get("/benchmarks/scores.json",
              [this](const httplib::Request& rq, httplib::Response& rs) { answerScoreList(rq, rs, true); });
    // Group 1 encloses group 2, so a ".json" ending is part of the captured id and has to be cut
    // off again in answerSubmission.
    http_.Get(R"(/benchmarks/validation/([A-Za-z0-9_-]{1,64}(\.json)?))",
              [this](const httplib::Request& rq, httplib::Response& rs) { answerSubmission(rq, rs); });
}

namespace {

// The HTTP library listens with a backlog of 5: with more clients connecting
// at once than that, the kernel drops their connection requests and they come
// again only a second later. Listening again on the same socket only resizes
// its queue; that queue is also where clients wait while every worker is busy.
void widenListenQueue(int port)
{
    // Scans the process's descriptors from 3 to 1023 for a socket that is listening. Each one on
    // the bound port, IPv4 or IPv6, gets the system's largest backlog.
    for (int fd = 3; fd < 1024; ++fd) {
        int listening = 0;
        socklen_t size = sizeof listening;
        if (getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening)
            continue;
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            continue;
        int boundPort = address.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port)
                                                      : ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        if (boundPort == port)
            ::listen(fd, SOMAXCONN);
    }
}

} // namespace

int ScoreHttpServer::bind(const std::string& host, int port)
{
    // bind_to_any_port returns the port it chose, or -1; bind_to_port returns only success, so the
    // asked-for port is passed back.
    int bound = port == 0 ? http_.bind_to_any_port(host) : (http_.bind_to_port(host, port) ? port : -1);
    if (bound > 0)
        widenListenQueue(bound);
    return bound;
}

bool ScoreHttpServer::serve()
{
    return http_.listen_after_bind();
}

void ScoreHttpServer::stop()
{
    http_.stop();
}

void ScoreHttpServer::answerTimer(const httplib::Request&, httplib::Response& response)
{
    // The client reads the number between the first "[" and the next "]" of
    // everything it receives, headers included: no header carries a bracket.
    response.set_content("[" + std::to_string(unixSeconds()) + "]", textType);
}

void ScoreHttpServer::answerValidation(const httplib::Request& request, httplib::Response& response)
{
    // The limit is checked before anything is parsed, so malformed requests use up an address's
    // allowance too.
    if (!rateLimiter_.allow(request.remote_addr)) {
        refuse(response, 429, "too many submissions from this address, try again in a minute");
        return;
    }
    RawParameter vd = rawParameter(request.target, "vd");
    // A repeated vd is refused rather than choosing one of the values.
    if (!vd.value || vd.repeated) {
        refuse(response, 400, vd.repeated ? "vd given more than once" : "no vd parameter");
        return;
    }
    DataLineResult parsed = parseDataLine(separatorsUnescaped(*vd.value));
    if (const auto* error = std::get_if<DataLineError>(&parsed)) {
        refuse(response, 400, error->reason);
        return;
    }
    StoredSubmission submission;
    submission.run = std::get<Submission>(parsed);
    submission.receivedAt = unixSeconds();
    submission.clientAddress = request.remote_addr;
    // 96 random bits make a repeat all but impossible; a taken id is still
    // never handed out twice.
    for (int attempt = 0; attempt < 3; ++attempt) {
        submission.id = newSubmissionId();
        if (store_.add(submission)) {
            response.set_content("[" + submission.id + "]", textType);
            return;
        }
    }
    refuse(response, 500, "no free id");
}

void ScoreHttpServer::answerScoreList(const httplib::Request& request, httplib::Response& response, bool json)
{
    ScoreListPage page;
    // The page size comes only from the server limits; no parameter changes it.
    page.query.limit = limits_.pageSize;
    // These parameters come decoded from httplib, and an empty value counts as no filter.
    if (std::string resolution = request.get_param_value("resolution"); !resolution.empty()) {
        size_t x = resolution.find('x');
        // Only the first 'x' splits the value: "1280x1024" gives 1280 and 1024, while "x1024" and
        // "1x2x3" leave one side unparseable and are refused.
        auto width = x == std::string::npos ? std::nullopt : positiveNumber(resolution.substr(0, x), 65535);
        auto height = x == std::string::npos ? std::nullopt : positiveNumber(resolution.substr(x + 1), 65535);
        if (!width || !height) {
            refuse(response, 400, "resolution must be WIDTHxHEIGHT");
            return;
        }
        page.query.width = width;
        page.query.height = height;
    }
    if (std::string seconds = request.get_param_value("seconds"); !seconds.empty()) {
        auto value = positiveNumber(seconds, 2147483);
        if (!value) {
            refuse(response, 400, "seconds must be a whole number of seconds");
            return;
        }
        page.query.runSeconds = value;
    }
    if (std::string number = request.get_param_value("page"); !number.empty()) {
        auto value = positiveNumber(number, 1000000);
        if (!value) {
            refuse(response, 400, "page must be a page number");
            return;
        }
        // Page 3 with a page size of 50 starts at offset 100. Capping the page at 1,000,000 keeps
        // this product within int64_t for any page size below about 9.2 trillion.
        page.query.offset = (*value - 1) * page.query.limit;
    }
    // The total and the rows come from two separate store calls under the same query.
    page.total = store_.count(page.query);
    page.rows = store_.list(page.query);
    if (json)
        response.set_content(scoreListJson(page), jsonType);
    else
        response.set_content(scoreListHtml(page), htmlType);
}

void ScoreHttpServer::answerSubmission(const httplib::Request& request, httplib::Response& response)
{
    // The regex has already kept the id to 1–64 letters, digits, '_' or '-', plus the optional
    // ".json" removed below (for example "abc.json" leaves "abc").
    std::string id = request.matches[1];
    bool json = request.matches[2].matched;
    if (json)
        id.resize(id.size() - 5);
    std::optional<StoredSubmission> found;
    // An id of the wrong shape is never looked up and gets the same 404 as an unknown one.
    if (looksLikeSubmissionId(id))
        found = store_.find(id);
    if (!found) {
        response.status = 404;
        if (json)
            response.set_content("{\"error\":\"no such validation id\"}\n", jsonType);
        else
            response.set_content(notFoundHtml(), htmlType);
        return;
    }
    if (json)
        response.set_content(submissionJson(*found), jsonType);
    else
        response.set_content(submissionHtml(*found), htmlType);
}
