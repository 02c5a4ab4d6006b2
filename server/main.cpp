#include "server/open_store.h"
#include "server/score_http_server.h"
#include "server/server_options.h"
#include "server/store_error.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <thread>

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

    try {
        auto store = openStore(options.database, int(options.limits.workers));
        ScoreHttpServer server(*store, options.limits);
        int port = server.bind(options.host, options.port);
        if (port < 0) {
            std::fprintf(stderr, "tuftrun-score-server: cannot listen on %s:%d\n", options.host.c_str(),
                         options.port);
            return 1;
        }
        std::fprintf(stderr, "tuftrun-score-server: listening on %s:%d\n", options.host.c_str(), port);

        std::thread stopper([&] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            server.stop();
        });
        bool served = server.serve();
        // When serving ended by itself, wake the waiting thread the same way.
        kill(getpid(), SIGTERM);
        stopper.join();
        std::fprintf(stderr, "tuftrun-score-server: stopped\n");
        return served ? 0 : 1;
    } catch (const StoreError& error) {
        std::fprintf(stderr, "tuftrun-score-server: %s\n", error.what());
        return 1;
    }
}
