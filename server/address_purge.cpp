/*
 * A background thread starts in the constructor, purges once at once and then after each interval:
 * it asks the store to forget addresses of runs older than keepDays and logs the count or any
 * exception. The destructor sets stopping_ under the mutex and notifies, so the thread leaves its
 * wait and ends after any purge under way.
 */
#include "server/address_purge.h"

#include "server/access_log.h"

AddressPurge::AddressPurge(ScoreStore& store, int keepDays, std::chrono::seconds interval)
    : store_(store), keepDays_(keepDays), interval_(interval), thread_([this] { run(); })
{
}

AddressPurge::~AddressPurge()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void AddressPurge::run()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The mutex is released during the purge so the destructor can set stopping_ meanwhile.
        lock.unlock();
        const auto now = std::chrono::system_clock::now();
        // For example, keepDays 30 puts the cutoff 2592000 seconds before now.
        const int64_t cutoff =
            std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count() - int64_t(keepDays_) * 86400;
        try {
            int64_t forgotten = store_.forgetAddressesBefore(cutoff);
            if (forgotten > 0)
                logLine("purge: forgot the client address of " + std::to_string(forgotten) + " stored runs");
        } catch (const std::exception& error) {
            logLine(std::string("error: purge: ") + error.what());
        }
        lock.lock();
        wake_.wait_for(lock, interval_, [this] { return stopping_; });
    }
}
