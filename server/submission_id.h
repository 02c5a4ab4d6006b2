#pragma once
#include <string>

// A fresh public id for a submission: 96 bits from the system's random
// source, written in the 64 URL-safe characters (16 characters). Nobody can
// guess another run's id from their own. Throws when the system gives no
// random bytes.
std::string newSubmissionId();

// Whether a text has the form of such an id, so that a request for anything
// else never reaches the store.
bool looksLikeSubmissionId(const std::string& text);
