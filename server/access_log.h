#pragma once
#include <string>

// The server's log on stderr: every line starts with the UTC time
// (2026-12-13T14:05:09.123Z) and goes out in one write, so that lines from
// several threads never interleave.
void logLine(const std::string& text);

// Text from a request made safe for one log line: control bytes shown as
// "?", at most 200 characters, so that no request can forge a line.
std::string printableForLog(const std::string& text);
