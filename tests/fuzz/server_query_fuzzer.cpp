// The score server's answer to any request: the bytes are one HTTP request,
// read by the server's own parser and answered by its routes in memory, with
// the SQLite store in memory. No socket, no network.
#include "server/buffered_exchange.h"
#include "server/sqlite_store.h"
#include "tests/fuzz/fuzz_check.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>

namespace {

ServerLimits fuzzLimits()
{
    ServerLimits limits;
    // Every fuzz request comes from the same address.
    limits.submissionsPerMinute = INT_MAX;
    return limits;
}

struct Server {
    std::string answer(const std::string& request)
    {
        return answerBufferedRequest(routes, limits, request, "192.0.2.1");
    }
    ServerLimits limits = fuzzLimits();
    SqliteStore store{":memory:"};
    ScoreRoutes routes{store, limits};
};

// A fresh store now and then, so that the score lists stay short and every
// input finds about the same server.
Server& server()
{
    static std::unique_ptr<Server> current;
    static int answered = 0;
    if (!current || ++answered % 5000 == 0)
        current = std::make_unique<Server>();
    return *current;
}

struct Answer {
    int status = 0;
    std::string contentType;
    std::string body;
};

Answer parseAnswer(const std::string& text)
{
    fuzzRequire(text.compare(0, 9, "HTTP/1.1 ") == 0 && text.size() >= 12, "every request gets a status line");
    Answer answer;
    answer.status = std::stoi(text.substr(9, 3));
    const size_t headersEnd = text.find("\r\n\r\n");
    fuzzRequire(headersEnd != std::string::npos, "the answer's headers end");
    const std::string headers = text.substr(0, headersEnd);
    const size_t type = headers.find("\r\nContent-Type: ");
    if (type != std::string::npos) {
        const size_t from = type + 16;
        answer.contentType = headers.substr(from, headers.find("\r\n", from) - from);
    }
    answer.body = text.substr(headersEnd + 4);
    return answer;
}

bool isIdCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Server& s = server();
    const std::string request(reinterpret_cast<const char*>(data), size);
    const std::string text = s.answer(request);
    if (text.empty())
        return 0; // the request never ended: a real connection would time out
    const Answer answer = parseAnswer(text);

    fuzzRequire(answer.status != 500, "no request makes the server fail");
    fuzzRequire(answer.status >= 200 && answer.status < 600, "a real status");
    if (answer.contentType == "application/json")
        fuzzRequire(nlohmann::json::accept(answer.body), "a JSON answer is valid JSON");
    if (answer.contentType.compare(0, 9, "text/html") == 0)
        fuzzRequire(answer.body.find("<script") == std::string::npos, "no page carries a script");
    if (answer.status == 200 && request.find("/benchmarks/validate_tuftrun.php") != std::string::npos &&
        answer.body.size() == 18 && answer.body.front() == '[') {
        // A validation id handed out names a stored submission.
        const std::string id = answer.body.substr(1, 16);
        for (char c : id)
            fuzzRequire(isIdCharacter(c), "an id is made of its alphabet");
        fuzzRequire(answer.body.back() == ']' && s.store.find(id).has_value(), "a handed-out id is stored");
    }
    return 0;
}
