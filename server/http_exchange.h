#pragma once
#include <string>

// One request as the routes see it, whatever transport read it.
struct HttpRequest {
    std::string method;
    std::string target;       // exactly as it came on the request line
    std::string peerAddress;  // the address the connection came from
    std::string forwardedFor; // the X-Forwarded-For header, empty when none
};

// One answer: the routes fill it, the transport writes it.
struct HttpAnswer {
    int status = 200;
    std::string contentType;
    std::string body;
    std::string allow; // the Allow header of a 405, empty otherwise
};

// A plain-text answer with the reason on one line.
HttpAnswer textAnswer(int status, const std::string& reason);

// The status line, headers and body of an answer as one piece of bytes, so
// that it leaves the server in one write. A HEAD answer keeps the headers
// (with the body's length) and drops the body.
std::string answerBytes(const HttpAnswer& answer, bool keepAlive, bool headOnly);
