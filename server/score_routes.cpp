/*
 * Turns one parsed HTTP request into an HttpAnswer for the score server's paths: the timer, the
 * validation submit, the score list as HTML or JSON, and one submission page as HTML or JSON.
 * answer() checks the path first, then the method, then hands each path to its own handler. The
 * handlers read query parameters straight from the raw target, refuse malformed values with a 400,
 * and then call the ScoreStore. Validation also passes a per-client rate limiter and stores the
 * run under a freshly drawn id. Any std::exception a handler throws is logged and becomes a 500.
 */
#include "server/score_routes.h"

#include "server/client_address.h"
#include "server/access_log.h"
#include "server/data_line.h"
#include "server/score_pages.h"
#include "server/submission_id.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <optional>

namespace {

// Plain text also carries the bracketed replies of the timer and of the validation.
const char* textType = "text/plain; charset=utf-8";
const char* htmlType = "text/html; charset=utf-8";
const char* jsonType = "application/json";

// Wall-clock time in whole Unix seconds, used both as the timer's reply and as a submission's
// receivedAt.
int64_t unixSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The raw value of one query parameter, exactly as it came on the request
// line (the data line's own "%20" must not be decoded before it is checked).
// None when it is missing; an error when it is given twice.
struct RawParameter {
    // When the name appears more than once, this holds the text of the last occurrence.
    std::optional<std::string> value;
    bool repeated = false;
};

// Scans the "&"-separated pairs after the first "?" and matches only an exact "name=", so "vdx=1"
// or a bare "vd" do not count, while "vd=" gives an empty value. For "?vd=a&n=1&vd=b" the value is
// "b" and repeated is true.
RawParameter rawParameter(const std::string& target, std::string_view name)
{
    RawParameter found;
    size_t question = target.find('?');
    if (question == std::string::npos)
        return found;
    std::string_view query = std::string_view(target).substr(question + 1);
    while (!query.empty()) {
        size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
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
    // The search resumes after the "|" that was just put in, so "a%7Cb%7cc" becomes "a|b|c". Every
    // other escape stays as it is for the data line parser.
    for (size_t at = line.find('%'); at != std::string::npos; at = line.find('%', at + 1)) {
        if (line.compare(at, 3, "%7C") == 0 || line.compare(at, 3, "%7c") == 0)
            line.replace(at, 3, "|");
    }
    return line;
}

// Accepts a whole decimal number from 1 to max with nothing around it. A sign of "+", a space,
// trailing text, empty text, "0" or a negative value all give none.
std::optional<int64_t> positiveNumber(const std::string& text, int64_t max)
{
    int64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > max)
        return std::nullopt;
    return value;
}

// The value of one hex digit in either case, or -1 for any other character.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A query parameter of the score list, decoded ("%xx" and "+"); empty when
// it is missing.
std::string decodedParameter(const std::string& target, std::string_view name)
{
    RawParameter raw = rawParameter(target, name);
    if (!raw.value)
        return {};
    std::string decoded;
    const std::string& text = *raw.value;
    // A "%" not followed by two hex digits is copied unchanged, so "50%" stays "50%". A repeated
    // parameter yields its last value, and an empty value reads the same as a missing one.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
                   hexDigit(text[i + 2]) >= 0) {
            decoded += char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// The target up to the first "?", or all of it when there is no query.
std::string pathOf(const std::string& target)
{
    return target.substr(0, target.find('?'));
}

// Any other path gets the plain 404. A path under submissionPrefix must also end in a valid name.
const std::string timerPath = "/benchmarks/timer.php";
const std::string validationPath = "/benchmarks/validate_tuftrun.php";
const std::string scoreListPath = "/benchmarks/tuftrun_scores.php";
const std::string scoreJsonPath = "/benchmarks/scores.json";
const std::string submissionPrefix = "/benchmarks/validation/";

bool isIdCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// A submission page's name: 1 to 64 id characters, optionally ".json".
bool isSubmissionName(const std::string& name)
{
    // ".json" alone leaves an empty id and is refused. "/" is not an id character, so deeper paths
    // are refused too.
    std::string id = name.ends_with(".json") ? name.substr(0, name.size() - 5) : name;
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id)
        if (!isIdCharacter(c))
            return false;
    return true;
}

// Plain text, unlike the HTML or JSON page given for an unknown submission id.
HttpAnswer notFound()
{
    return textAnswer(404, "404");
}

} // namespace

// The limits are copied, and the rate limiter is sized once from submissionsPerMinute.
ScoreRoutes::ScoreRoutes(ScoreStore& store, const ServerLimits& limits)
    : store_(store), limits_(limits), rateLimiter_(limits.submissionsPerMinute)
{
}

bool ScoreRoutes::needsStore(const HttpRequest& request)
{
    // Every path other than the timer counts, including unknown ones that end in a 404 without any
    // store call.
    return pathOf(request.target) != timerPath;
}

std::string ScoreRoutes::clientAddress(const HttpRequest& request) const
{
    // The proxy is compared as text with the peer address, and an empty trustedProxy never
    // matches. When the forwarded header yields nothing, the peer is used.
    if (!limits_.trustedProxy.empty() && request.peerAddress == limits_.trustedProxy) {
        if (std::string forwarded = forwardedClient(request.forwardedFor); !forwarded.empty())
            return forwarded;
    }
    return request.peerAddress;
}

HttpAnswer ScoreRoutes::answer(const HttpRequest& request)
{
    const std::string path = pathOf(request.target);
    const bool get = request.method == "GET";
    const bool head = request.method == "HEAD";
    // An unknown path, or a submission path with a malformed name, is a 404 whatever the method.
    const bool known = path == timerPath || path == validationPath || path == scoreListPath ||
                       path == scoreJsonPath ||
                       (path.starts_with(submissionPrefix) && isSubmissionName(path.substr(submissionPrefix.size())));
    if (!known)
        return notFound();
    // A HEAD of the validation page would store a run without anyone reading
    // its id: only GET submits.
    if (!get && !(head && path != validationPath)) {
        // The Allow header lists only GET for validation, and GET and HEAD for every other known
        // path.
        HttpAnswer refused = textAnswer(405, "method not allowed");
        refused.allow = path == validationPath ? "GET" : "GET, HEAD";
        return refused;
    }
    // Only std::exception is caught, a failed store among others. The message passes through
    // printableForLog before it is logged.
    try {
        if (path == timerPath)
            return answerTimer();
        if (path == validationPath)
            return answerValidation(request);
        if (path == scoreListPath || path == scoreJsonPath)
            return answerScoreList(request.target, path == scoreJsonPath);
        return answerSubmission(path.substr(submissionPrefix.size()));
    } catch (const std::exception& error) {
        logLine("error: " + printableForLog(error.what()));
        return textAnswer(500, "the server could not answer");
    }
}

// Needs no store: the body is the current Unix time in brackets.
HttpAnswer ScoreRoutes::answerTimer() const
{
    // The client reads the number between the first "[" and the next "]" of
    // everything it receives, headers included: no header carries a bracket.
    return {200, textType, "[" + std::to_string(unixSeconds()) + "]", {}};
}

HttpAnswer ScoreRoutes::answerValidation(const HttpRequest& request)
{
    const std::string client = clientAddress(request);
    // The limit is checked on the client's key before vd is even read.
    if (!rateLimiter_.allow(submissionLimitKey(client)))
        return textAnswer(429, "too many submissions from this address, try again in a minute");
    // vd is taken raw, and only %7C is turned back into the separator before parsing.
    RawParameter vd = rawParameter(request.target, "vd");
    if (!vd.value || vd.repeated)
        return textAnswer(400, vd.repeated ? "vd given more than once" : "no vd parameter");
    DataLineResult parsed = parseDataLine(separatorsUnescaped(*vd.value));
    if (const auto* error = std::get_if<DataLineError>(&parsed))
        return textAnswer(400, error->reason);
    StoredSubmission submission;
    submission.run = std::get<Submission>(parsed);
    submission.receivedAt = unixSeconds();
    // With keepAddressesDays at 0 the address is never stored, although the rate limit above still
    // used it.
    submission.clientAddress = limits_.keepAddressesDays > 0 ? client : std::string();
    // 96 random bits make a repeat all but impossible; a taken id is still
    // never handed out twice.
    for (int attempt = 0; attempt < 3; ++attempt) {
        submission.id = newSubmissionId();
        // A false add means the id was taken, so another is drawn. An add that throws leaves the
        // loop and becomes a 500 in answer(). On success the id is sent in brackets, like the
        // timer's number.
        if (store_.add(submission))
            return {200, textType, "[" + submission.id + "]", {}};
    }
    return textAnswer(500, "no free id");
}

HttpAnswer ScoreRoutes::answerScoreList(const std::string& target, bool json)
{
    ScoreListPage page;
    // Each filter applies only when its parameter is present and not empty. A malformed one gives
    // a 400 before the store is asked.
    page.query.limit = limits_.pageSize;
    if (std::string resolution = decodedParameter(target, "resolution"); !resolution.empty()) {
        // The value is split at the first "x": "1920x1080" gives 1920 and 1080, while "1920",
        // "x1080" and "1920x" fail. Both sides must be from 1 to 65535.
        size_t x = resolution.find('x');
        auto width = x == std::string::npos ? std::nullopt : positiveNumber(resolution.substr(0, x), 65535);
        auto height = x == std::string::npos ? std::nullopt : positiveNumber(resolution.substr(x + 1), 65535);
        if (!width || !height)
            return textAnswer(400, "resolution must be WIDTHxHEIGHT");
        page.query.width = width;
        page.query.height = height;
    }
    if (std::string seconds = decodedParameter(target, "seconds"); !seconds.empty()) {
        auto value = positiveNumber(seconds, 2147483);
        if (!value)
            return textAnswer(400, "seconds must be a whole number of seconds");
        page.query.runSeconds = value;
    }
    if (std::string number = decodedParameter(target, "page"); !number.empty()) {
        auto value = positiveNumber(number, 1000000);
        if (!value)
            return textAnswer(400, "page must be a page number");
        // Pages count from 1: with a page size of 50, page 3 skips 100 rows.
        page.query.offset = (*value - 1) * page.query.limit;
    }
    // total counts every match of the filter, while rows hold only this page's slice.
    page.total = store_.count(page.query);
    page.rows = store_.list(page.query);
    if (json)
        return {200, jsonType, scoreListJson(page), {}};
    return {200, htmlType, scoreListHtml(page), {}};
}

HttpAnswer ScoreRoutes::answerSubmission(const std::string& name)
{
    // The name already passed isSubmissionName in answer(), so only the ".json" suffix needs
    // removing here.
    const bool json = name.ends_with(".json");
    const std::string id = json ? name.substr(0, name.size() - 5) : name;
    std::optional<StoredSubmission> found;
    // An id that fails looksLikeSubmissionId gets a 404 without a store lookup. Both 404 cases
    // answer in the format that was asked for.
    if (looksLikeSubmissionId(id))
        found = store_.find(id);
    if (!found) {
        if (json)
            return {404, jsonType, "{\"error\":\"no such validation id\"}\n", {}};
        return {404, htmlType, notFoundHtml(), {}};
    }
    if (json)
        return {200, jsonType, submissionJson(*found), {}};
    return {200, htmlType, submissionHtml(*found), {}};
}
