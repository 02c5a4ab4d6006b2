/*
 * Renders stored submissions as HTML pages and JSON answers: a paged, filterable score list and a
 * single submission's details, plus a not-found page. Both formats share the date text and
 * resolution helpers. The JSON field set comes from one function used for list rows and single
 * submissions alike, and it leaves out the client address. Every stored string goes through
 * htmlEscape before it reaches HTML, and JSON output replaces invalid UTF-8 rather than throwing.
 */
#include "server/score_pages.h"

#include "records/version.h"

#include <nlohmann/json.hpp>

#include <ctime>

namespace {

std::string utcDate(int64_t seconds)
{
    std::time_t t = std::time_t(seconds);
    std::tm parts{};
    // gmtime_r writes into the caller's `parts`, so concurrent requests do not share a static
    // result.
    gmtime_r(&t, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts);
    return text;
}

std::string resolution(const Submission& run)
{
    return std::to_string(run.width) + "x" + std::to_string(run.height);
}

std::string header(const std::string& title)
{
    // The title is escaped twice over, once for the title tag and once for the h1, because it may
    // carry a submission id.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + htmlEscape(title) +
           "</title>\n<style>body{font-family:sans-serif;margin:1em}table{border-collapse:collapse}"
           "th,td{border:1px solid #999;padding:2px 6px;text-align:left}td.n{text-align:right}</style>\n"
           "</head>\n<body>\n<h1>" +
           htmlEscape(title) + "</h1>\n";
}

const char* footer = "</body>\n</html>\n";

// The list's own address with the filter kept and another page.
std::string listLink(const ScoreQuery& query, int64_t page)
{
    // The "&amp;" separators are needed because the link is placed inside an href attribute. The
    // values are numbers, so they need no escaping of their own.
    std::string link = "tuftrun_scores.php?page=" + std::to_string(page);
    if (query.width && query.height)
        link += "&amp;resolution=" + std::to_string(*query.width) + "x" + std::to_string(*query.height);
    if (query.runSeconds)
        link += "&amp;seconds=" + std::to_string(*query.runSeconds);
    return link;
}

nlohmann::json publicFields(const StoredSubmission& s)
{
    const Submission& r = s.run;
    // These are the only fields that reach JSON, so the stored client address stays private. The
    // 0/1 flags become JSON booleans.
    return {
        {"id", s.id},
        {"received", utcDate(s.receivedAt)},
        {"received_unix", s.receivedAt},
        {"score", r.score},
        {"run_seconds", r.runSeconds},
        {"time_based", r.timeBased != 0},
        {"width", r.width},
        {"height", r.height},
        {"fullscreen", r.fullscreen != 0},
        {"msaa", r.msaa},
        {"vendor_id", r.vendorId},
        {"device_id", r.deviceId},
        {"cpu_mhz", r.cpuMhz},
        {"active_gpus", r.activeGpus},
        {"renderer", r.renderer},
        {"drivers", r.drivers},
        {"cpu", r.cpu},
        {"os", r.os},
        {"name", r.name},
        {"gpuz_id", r.gpuzId},
        {"cpuz_id", r.cpuzId},
        {"start_temperature", r.startTemperature},
        {"end_temperature", r.endTemperature},
    };
}

std::string cell(const std::string& text, bool number = false)
{
    // The "n" class right-aligns numeric columns through the page's style.
    return std::string(number ? "<td class=\"n\">" : "<td>") + htmlEscape(text) + "</td>";
}

} // namespace

std::string htmlEscape(std::string_view text)
{
    std::string out;
    // Reserves the input's size as a lower bound; each escaped character makes the output grow
    // past it.
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        // All other bytes, including non-ASCII ones, are copied unchanged.
        default: out += c;
        }
    }
    return out;
}

std::string scoreListHtml(const ScoreListPage& page)
{
    std::string html = header(std::string(productName) + " scores");
    html += "<form method=\"get\" action=\"tuftrun_scores.php\">\n"
            "<label>Resolution <input name=\"resolution\" placeholder=\"1280x1024\" value=\"";
    // The form shows the current filter again. Only numbers are written into the value attributes,
    // so they need no escaping.
    if (page.query.width && page.query.height)
        html += std::to_string(*page.query.width) + "x" + std::to_string(*page.query.height);
    html += "\"></label>\n<label>Run seconds <input name=\"seconds\" placeholder=\"60\" value=\"";
    if (page.query.runSeconds)
        html += std::to_string(*page.query.runSeconds);
    html += "\"></label>\n<button type=\"submit\">Filter</button>\n</form>\n";
    html += "<p>" + std::to_string(page.total) + " submission" + (page.total == 1 ? "" : "s") + "</p>\n";
    html += "<table id=\"scores\">\n<thead><tr><th>Rank</th><th>Score</th><th>Run seconds</th><th>Resolution</th>"
            "<th>Full screen</th><th>MSAA</th><th>Renderer</th><th>Drivers</th><th>CPU</th><th>OS</th>"
            "<th>Name</th><th>Date</th></tr></thead>\n<tbody>\n";
    // Ranks continue across pages: with offset 50 the first row shown is rank 51.
    int64_t rank = page.query.offset;
    for (const auto& s : page.rows) {
        const Submission& r = s.run;
        // The score links to validation/ID relative to this page, and the id is escaped for the
        // attribute.
        html += "<tr class=\"submission\">" + cell(std::to_string(++rank), true) +
                "<td class=\"n\"><a href=\"validation/" + htmlEscape(s.id) + "\">" + std::to_string(r.score) +
                "</a></td>" + cell(std::to_string(r.runSeconds), true) + cell(resolution(r)) +
                cell(r.fullscreen ? "yes" : "no") + cell(std::to_string(r.msaa), true) + cell(r.renderer) +
                cell(r.drivers) + cell(r.cpu) + cell(r.os) + cell(r.name.empty() ? "-" : r.name) +
                cell(utcDate(s.receivedAt)) + "</tr>\n";
    }
    html += "</tbody>\n</table>\n";
    // Offset 100 with limit 50 gives page 3. A limit of 0 would divide by zero, so it counts as
    // page 1.
    int64_t pageNumber = page.query.limit > 0 ? page.query.offset / page.query.limit + 1 : 1;
    html += "<nav>";
    if (pageNumber > 1)
        html += "<a rel=\"prev\" href=\"" + listLink(page.query, pageNumber - 1) + "\">Previous</a> ";
    // Offset 100 with 50 rows shown and a total of 160 leaves 10 more rows, so a Next link is
    // added.
    if (page.query.offset + int64_t(page.rows.size()) < page.total)
        html += "<a rel=\"next\" href=\"" + listLink(page.query, pageNumber + 1) + "\">Next</a>";
    html += "</nav>\n";
    return html + footer;
}

std::string scoreListJson(const ScoreListPage& page)
{
    nlohmann::json rows = nlohmann::json::array();
    int64_t rank = page.query.offset;
    for (const auto& s : page.rows) {
        auto row = publicFields(s);
        // The rank is added to each row here because publicFields knows nothing of the row's
        // position.
        row["rank"] = ++rank;
        rows.push_back(std::move(row));
    }
    nlohmann::json answer = {{"total", page.total},
                             {"offset", page.query.offset},
                             {"limit", page.query.limit},
                             {"submissions", std::move(rows)}};
    // Invalid bytes cannot reach the store (the data line allows ASCII
    // only), but a JSON answer must never throw on one.
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string submissionHtml(const StoredSubmission& s)
{
    const Submission& r = s.run;
    std::string html = header(std::string(productName) + " validation " + s.id);
    auto row = [](const char* label, const std::string& value) {
        return std::string("<tr><th>") + label + "</th><td>" + htmlEscape(value) + "</td></tr>\n";
    };
    html += "<table id=\"submission\">\n";
    html += row("Validation id", s.id);
    html += row("Score", std::to_string(r.score));
    html += row("Run seconds", std::to_string(r.runSeconds));
    html += row("Time-based", r.timeBased ? "yes" : "no");
    html += row("Resolution", resolution(r));
    html += row("Full screen", r.fullscreen ? "yes" : "no");
    html += row("MSAA", std::to_string(r.msaa));
    html += row("Renderer", r.renderer);
    html += row("Drivers", r.drivers);
    html += row("GPU vendor and device", std::to_string(r.vendorId) + " / " + std::to_string(r.deviceId));
    html += row("Active GPUs", std::to_string(r.activeGpus));
    html += row("CPU", r.cpu);
    html += row("CPU clock (MHz)", std::to_string(r.cpuMhz));
    html += row("OS", r.os);
    html += row("Name", r.name.empty() ? "-" : r.name);
    html += row("GPU-Z id", r.gpuzId);
    html += row("CPU-Z id", r.cpuzId);
    html += row("GPU temperature at start and end",
                std::to_string(r.startTemperature) + " / " + std::to_string(r.endTemperature));
    html += row("Received", utcDate(s.receivedAt));
    // This page lives under validation/, so the link climbs one level to reach the list.
    html += "</table>\n<p><a href=\"../tuftrun_scores.php\">All scores</a></p>\n";
    return html + footer;
}

std::string submissionJson(const StoredSubmission& s)
{
    // Uses the same fields and the same invalid-byte handling as each row of the list's JSON.
    return publicFields(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::string notFoundHtml()
{
    return header("No such validation id") + "<p>No submission has this id.</p>\n" + footer;
}
