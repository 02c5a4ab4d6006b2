/*
 * Tests parseScoreServer, which accepts a host name or dotted address with an optional port and
 * returns nothing for any other text. Also tests how parseCommandLine applies /score_server over
 * the build default and how scoresPageAddress builds the scores page address.
 */
#include "records/run_settings.h"
#include "records/score_server.h"

#include <gtest/gtest.h>

TEST(ScoreServer, TakesAHostWithAnOptionalPort)
{
    struct {
        const char* text;
        const char* host;
        uint16_t port;
    } good[] = {
        {"localhost", "localhost", 80},
        {"scores.tuftrun.example", "scores.tuftrun.example", 80},
        {"127.0.0.1:8080", "127.0.0.1", 8080},
        {"a-b.example:1", "a-b.example", 1},
        {"x:65535", "x", 65535},
    };
    // With no port the result is 80; any port from 1 to 65535 is accepted.
    for (const auto& c : good) {
        auto server = parseScoreServer(c.text);
        ASSERT_TRUE(server) << c.text;
        EXPECT_EQ(server->host, c.host);
        EXPECT_EQ(server->port, c.port);
    }
}

TEST(ScoreServer, RefusesAnythingThatIsNoHostAndPort)
{
    // Refused here: an empty host or port, port 0 or above 65535, a sign or trailing characters
    // after the port, underscores, labels that start or end with a hyphen, empty labels, IPv6
    // forms, a second colon, line breaks, blanks and non-ASCII letters.
    for (const char* bad : {"", ":80", "host:", "host:0", "host:65536", "host:80x", "host:-1", "host:+80", "a_b",
                            "-lead.example", "trail-.example", "a..b", ".a", "a.", "[::1]:80", "::1", "h:1:2",
                            "evil.example\r\nX-Injected: 1", "sp ace", "ümlaut.example"}) {
        EXPECT_FALSE(parseScoreServer(bad)) << bad;
    }
    // 63 characters is the longest label accepted, 64 the shortest refused.
    EXPECT_FALSE(parseScoreServer(std::string(64, 'a') + ".example")) << "a label of 64 characters";
    EXPECT_TRUE(parseScoreServer(std::string(63, 'a') + ".example"));
}

TEST(ScoreServer, TheCommandLineOverridesTheBuildDefault)
{
    RunSettings settings;
    settings.setDefaults(2);
    settings.parseCommandLine("/nogui");
    EXPECT_EQ(settings.score_server.host, DEFAULT_SCORE_HOST);
    EXPECT_EQ(settings.score_server.port, DEFAULT_SCORE_PORT);
    EXPECT_FALSE(settings.malformed_score_server);

    // Each parse starts again from setDefaults, so every check below sees only that one line's
    // effect.
    settings.setDefaults(2);
    settings.parseCommandLine("/nogui /score_server=scores.tuftrun.example:8000 /fullscreen");
    EXPECT_EQ(settings.score_server.host, "scores.tuftrun.example");
    EXPECT_EQ(settings.score_server.port, 8000);
    EXPECT_FALSE(settings.malformed_score_server);

    // A malformed value is kept for the error box, and the default stays.
    settings.setDefaults(2);
    // The malformed text is kept word for word, and score_server keeps the build default instead
    // of any part of it.
    settings.parseCommandLine("/score_server=bad_host:99999 /nogui");
    ASSERT_TRUE(settings.malformed_score_server);
    EXPECT_EQ(*settings.malformed_score_server, "bad_host:99999");
    EXPECT_EQ(settings.score_server.host, DEFAULT_SCORE_HOST);

    settings.setDefaults(2);
    // An empty value counts as malformed and is stored as an empty string. This differs from
    // leaving the option out, where malformed_score_server stays unset.
    settings.parseCommandLine("/score_server= /nogui");
    ASSERT_TRUE(settings.malformed_score_server);
    EXPECT_EQ(*settings.malformed_score_server, "");
}

TEST(ScoreServer, TheScoresPageIsOnTheScoreServer)
{
    // Port 80 is left out of the address; any other port follows the host after a colon.
    EXPECT_EQ(scoresPageAddress({"scores.example", 80}), "http://scores.example/benchmarks/tuftrun_scores.php");
    EXPECT_EQ(scoresPageAddress({"127.0.0.1", 8080}), "http://127.0.0.1:8080/benchmarks/tuftrun_scores.php");
}
