#pragma once
#include "server/score_store.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

// Forgets the client addresses of stored runs once they are older than the
// days kept: at start and then once a day, on a thread of its own so that a
// long purge never holds up a request.
class AddressPurge {
public:
    AddressPurge(ScoreStore& store, int keepDays,
                 std::chrono::seconds interval = std::chrono::hours(24));
    // Waits for a purge under way (bounded by the store's own time limits).
    ~AddressPurge();
    AddressPurge(const AddressPurge&) = delete;
    AddressPurge& operator=(const AddressPurge&) = delete;

private:
    void run();

    ScoreStore& store_;
    int keepDays_;
    std::chrono::seconds interval_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};
