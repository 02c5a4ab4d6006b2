#pragma once
#include "server/score_store.h"

#include <string>
#include <string_view>
#include <vector>

// The public pages: the score list and one submission, as HTML5 with no
// script, and the same data as JSON for scripts. The e-mail address and the
// adapter address are kept private: they are stored, never shown.

// Escapes & < > " ' so that any stored text shows as text.
std::string htmlEscape(std::string_view text);

struct ScoreListPage {
    ScoreQuery query;    // the filter and the page shown
    int64_t total = 0;   // submissions that match the filter
    std::vector<StoredSubmission> rows;
};

std::string scoreListHtml(const ScoreListPage& page);
std::string scoreListJson(const ScoreListPage& page);
std::string submissionHtml(const StoredSubmission& submission);
std::string submissionJson(const StoredSubmission& submission);
// The page for an id that nobody was given.
std::string notFoundHtml();
