#include "server/access_log.h"
#include "server/address_purge.h"
#include "server/open_store.h"
#include "server/score_routes.h"
#include "server/server_options.h"
#include "server/serving_core.h"
#include "server/store_error.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <thread>

namespace {

// Every open connection is a descriptor: take all the system allows this
// process, so that many idle clients are not refused at 1024.
void raiseDescriptorLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

} // namespace

int main(int argc, char** argv)
{
    ServerOptionsResult parsed = parseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "tuftrun-score-server: %s\n\n%s", parsed.error.c_str(), serverUsage().c_str());
        return 2;
    }
    const ServerOptions& options = *parsed.options;
    if (options.help) {
        std::fputs(serverUsage().c_str(), stdout);
        return 0;
    }

    // SIGTERM and SIGINT are taken by one thread with sigwait, blocked in
    // every other thread (the workers inherit the mask), so that stopping is
    // an ordinary call and not work inside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    raiseDescriptorLimit();

    try {
        auto store = openStore(options.database, int(options.limits.workers));
        AddressPurge purge(*store, options.limits.keepAddressesDays);
        ScoreRoutes routes(*store, options.limits);
        ServingCore core(routes, options.limits);
        const int port = core.listen(options.host, options.port);
        const std::string shown = options.host.find(':') != std::string::npos ? "[" + options.host + "]" : options.host;
        logLine("tuftrun-score-server: listening on " + shown + ":" + std::to_string(port));

        std::thread stopper([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            core.stop();
        });
        core.run();
        // When serving ended by itself, wake the waiting thread the same way.
        kill(getpid(), SIGTERM);
        stopper.join();
        logLine("tuftrun-score-server: stopped");
        return 0;
    } catch (const StoreError& error) {
        logLine(std::string("tuftrun-score-server: ") + error.what());
        return 1;
    } catch (const ListenError& error) {
        logLine(std::string("tuftrun-score-server: ") + error.what());
        return 1;
    }
}
