#include "odbc/OdbcWorker.h"

#include <cstdlib>
#include <utility>

namespace vellumox::odbc {

struct OdbcWorker::Channel {
    std::mutex mutex;
    std::condition_variable wake; // the thread waits here for a job
    std::condition_variable done; // the caller waits here for its end
    std::function<void()> job;
    std::shared_ptr<void> keep; // what a given-up job works on, let go once it has returned
    bool pending = false;
    bool quit = false;
    bool givenUp = false;
};

namespace {

// Given-up workers still inside the driver. Never destroyed: a worker may end after the
// process's static objects are gone.
struct GivenUpWorkers {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

GivenUpWorkers& Stragglers() {
    static auto* workers = new GivenUpWorkers;
    return *workers;
}

void WaitAtExit() {
    WaitForGivenUpWorkers(std::chrono::seconds(3));
}

} // namespace

void WaitForGivenUpWorkers(std::chrono::milliseconds limit) {
    GivenUpWorkers& workers = Stragglers();
    std::unique_lock lock(workers.mutex);
    workers.ended.wait_for(lock, limit, [&] { return workers.running == 0; });
}

OdbcWorker::OdbcWorker() : m_channel(std::make_shared<Channel>()), m_thread(&OdbcWorker::Loop, m_channel) {}

OdbcWorker::~OdbcWorker() {
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_channel->mutex);
            m_channel->quit = true;
        }
        m_channel->wake.notify_one();
        m_thread.join();
    }
}

void OdbcWorker::Loop(std::shared_ptr<Channel> channel) {
    std::unique_lock lock(channel->mutex);
    for (;;) {
        channel->wake.wait(lock, [&] { return channel->pending || channel->quit; });
        if (!channel->pending)
            break;
        lock.unlock();
        channel->job();
        lock.lock();
        channel->pending = false;
        if (channel->givenUp) {
            // The caller went on without this job: free what it used, here, now that the driver
            // has let go of it, and end.
            std::shared_ptr<void> keep = std::move(channel->keep);
            std::function<void()> job = std::move(channel->job);
            lock.unlock();
            job = nullptr;
            keep.reset();
            GivenUpWorkers& workers = Stragglers();
            {
                std::lock_guard count(workers.mutex);
                --workers.running;
            }
            workers.ended.notify_all();
            return;
        }
        // Told after the mutex is let go, so that the caller does not wake only to wait for it.
        lock.unlock();
        channel->done.notify_one();
        lock.lock();
    }
}

bool OdbcWorker::Run(const std::function<void()>& job, std::chrono::milliseconds limit,
                     const Waiting* waiting, const std::shared_ptr<void>& keep) {
    if (m_givenUp)
        return false;
    Channel& channel = *m_channel;
    std::unique_lock lock(channel.mutex);
    channel.job = job;
    channel.pending = true;
    lock.unlock();
    channel.wake.notify_one();
    lock.lock();
    const auto started = std::chrono::steady_clock::now();
    constexpr std::chrono::milliseconds kSlice(50);
    for (;;) {
        if (channel.done.wait_for(lock, kSlice, [&] { return !channel.pending; }))
            return true;
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        if (waited >= limit)
            break;
        if (waiting != nullptr && *waiting) {
            lock.unlock();
            (*waiting)(waited);
            lock.lock();
            if (!channel.pending)
                return true;
        }
    }
    // Given up: the thread frees what the job used once the driver returns, and ends by itself.
    channel.givenUp = true;
    channel.keep = keep;
    m_givenUp = true;
    {
        GivenUpWorkers& workers = Stragglers();
        std::lock_guard count(workers.mutex);
        static const bool registered = std::atexit(&WaitAtExit) == 0;
        (void)registered;
        ++workers.running;
    }
    lock.unlock();
    m_thread.detach();
    return false;
}

} // namespace vellumox::odbc
