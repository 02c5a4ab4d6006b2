/*
 * Calls the page renderers directly, without a server. It builds HTML and JSON for a list page and
 * for one submission from hand-made StoredSubmission values, and checks escaping, private fields,
 * ranks and paging links.
 */
#include "server/score_pages.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace {

// Texts full of markup, quotes and ampersands to test escaping, plus an email, an adapter address
// and a client address that must never appear in any output.
StoredSubmission hostileSubmission()
{
    StoredSubmission s;
    s.id = "AbCdEfGhIjKlMn-_";
    s.receivedAt = 1797134268;
    s.clientAddress = "127.0.0.1";
    s.run.score = 4321;
    s.run.runSeconds = 60;
    s.run.width = 800;
    s.run.height = 600;
    s.run.name = "<script>alert(1)</script>";
    s.run.renderer = "'; DROP TABLE x; --";
    s.run.drivers = "a \"quoted\" & <b>bold</b>";
    s.run.email = "private@example.org";
    s.run.adapterAddress = "00-1A-2B-3C-4D-5E";
    return s;
}

} // namespace

TEST(ScorePages, EscapeEveryStoredTextAndKeepPrivateFieldsOff)
{
    ScoreListPage list;
    list.total = 1;
    list.rows = {hostileSubmission()};
    // Both HTML renderers must drop raw markup and show it escaped. The apostrophe becomes &#39;
    // and the double quote becomes &quot;.
    for (const std::string& html : {scoreListHtml(list), submissionHtml(hostileSubmission())}) {
        EXPECT_EQ(html.find("<script"), std::string::npos);
        EXPECT_EQ(html.find("<b>"), std::string::npos);
        EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos);
        EXPECT_NE(html.find("&#39;; DROP TABLE x; --"), std::string::npos);
        EXPECT_NE(html.find("a &quot;quoted&quot; &amp; &lt;b&gt;bold&lt;/b&gt;"), std::string::npos);
        EXPECT_EQ(html.find("private@example.org"), std::string::npos);
        EXPECT_EQ(html.find("00-1A-2B-3C-4D-5E"), std::string::npos);
    }
    // JSON must leave out every private field, client address included, but it carries the names
    // unescaped.
    for (const std::string& json : {scoreListJson(list), submissionJson(hostileSubmission())}) {
        EXPECT_EQ(json.find("private@example.org"), std::string::npos);
        EXPECT_EQ(json.find("00-1A-2B"), std::string::npos);
        EXPECT_EQ(json.find("127.0.0.1"), std::string::npos);
    }
    auto one = nlohmann::json::parse(submissionJson(hostileSubmission()));
    EXPECT_EQ(one["name"], "<script>alert(1)</script>") << "JSON carries the text itself";
    EXPECT_EQ(one["score"], 4321);
}

TEST(ScorePages, RanksFollowThePageAndLinksKeepTheFilter)
{
    ScoreListPage page;
    page.query.width = 800;
    page.query.height = 600;
    page.query.runSeconds = 60;
    // A limit of 2 with an offset of 2 is the second page, so its rows rank offset+1 = 3 and
    // offset+2 = 4.
    page.query.limit = 2;
    page.query.offset = 2; // the second page
    page.total = 5;
    page.rows = {hostileSubmission(), hostileSubmission()};
    auto json = nlohmann::json::parse(scoreListJson(page));
    EXPECT_EQ(json["total"], 5);
    EXPECT_EQ(json["submissions"][0]["rank"], 3);
    EXPECT_EQ(json["submissions"][1]["rank"], 4);
    std::string html = scoreListHtml(page);
    // The previous and next links keep the filter as resolution=WxH and seconds, with & written as
    // &amp; inside the attribute.
    EXPECT_NE(html.find("href=\"tuftrun_scores.php?page=1&amp;resolution=800x600&amp;seconds=60\""),
              std::string::npos)
        << html;
    EXPECT_NE(html.find("href=\"tuftrun_scores.php?page=3&amp;resolution=800x600&amp;seconds=60\""),
              std::string::npos);
    // An offset of 4 with one row shows row 5 of 5, so no next page exists.
    page.query.offset = 4;
    page.rows.resize(1);
    EXPECT_EQ(scoreListHtml(page).find("rel=\"next\""), std::string::npos) << "the last page has no next link";
}
