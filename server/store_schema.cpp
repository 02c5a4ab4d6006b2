/*
 * Converts a StoredSubmission to its 25 column texts in columnList order and back again, and
 * builds the equality WHERE clause with parameters for a score query. Binding, reading and
 * filtering all rely on the same fixed column order, so changing one part means changing the list,
 * the value vector and the indices in fromColumnValues together.
 */
#include "server/store_schema.h"

#include <string>

namespace storeschema {

const char* const columnList =
    "id, received_at, client_address, score, run_seconds, time_based, width, height, msaa, fullscreen, vendor_id, "
    "device_id, cpu_mhz, active_gpus, email, name, cpu, os, renderer, drivers, adapter_address, gpuz_id, cpuz_id, "
    "start_temperature, end_temperature";

std::vector<std::string> columnValues(const StoredSubmission& s)
{
    const Submission& r = s.run;
    auto n = [](int64_t v) { return std::to_string(v); };
    return {s.id,          n(s.receivedAt), s.clientAddress, n(r.score),  n(r.runSeconds), n(r.timeBased),
            n(r.width),    n(r.height),     n(r.msaa),       n(r.fullscreen), n(r.vendorId), n(r.deviceId),
            n(r.cpuMhz),   n(r.activeGpus), r.email,         r.name,      r.cpu,           r.os,
            r.renderer,    r.drivers,       r.adapterAddress, r.gpuzId,   r.cpuzId,        n(r.startTemperature),
            n(r.endTemperature)};
}

StoredSubmission fromColumnValues(const std::vector<std::string>& v)
{
    // stoll throws on text that is not a number, and at() throws when fewer than 25 values were
    // given. Indices 0–24 must match columnList's order.
    auto n = [&](int i) { return int64_t(std::stoll(v.at(size_t(i)))); };
    StoredSubmission s;
    s.id = v.at(0);
    s.receivedAt = n(1);
    s.clientAddress = v.at(2);
    Submission& r = s.run;
    r.score = n(3);
    r.runSeconds = n(4);
    r.timeBased = n(5);
    r.width = n(6);
    r.height = n(7);
    r.msaa = n(8);
    r.fullscreen = n(9);
    r.vendorId = n(10);
    r.deviceId = n(11);
    r.cpuMhz = n(12);
    r.activeGpus = n(13);
    r.email = v.at(14);
    r.name = v.at(15);
    r.cpu = v.at(16);
    r.os = v.at(17);
    r.renderer = v.at(18);
    r.drivers = v.at(19);
    r.adapterAddress = v.at(20);
    r.gpuzId = v.at(21);
    r.cpuzId = v.at(22);
    r.startTemperature = n(23);
    r.endTemperature = n(24);
    return s;
}

Filter filterOf(const ScoreQuery& query, std::string (*placeholder)(int))
{
    Filter filter;
    // The placeholder number is the parameter count after the push, so the first condition gets 1.
    // For example, width 1920 and runSeconds 60 give " WHERE width = ?1 AND run_seconds = ?2" with
    // the parameters "1920" and "60".
    auto add = [&](const char* column, int64_t value) {
        filter.where += filter.where.empty() ? " WHERE " : " AND ";
        filter.parameters.push_back(std::to_string(value));
        filter.where += std::string(column) + " = " + placeholder(int(filter.parameters.size()));
    };
    // Unset fields add nothing. An empty query gives an empty clause and no parameters.
    if (query.width)
        add("width", *query.width);
    if (query.height)
        add("height", *query.height);
    if (query.runSeconds)
        add("run_seconds", *query.runSeconds);
    return filter;
}

} // namespace storeschema
