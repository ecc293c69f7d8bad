// The one thread of an ODBC connection that makes every driver call, so that the caller can stop
// waiting for a server that does not answer. The caller hands it one job at a time and waits,
// told about every 50 ms of how long it has waited; past its bound it gives the job up, and with
// it whatever the job works on: the thread frees that when the driver call finally returns.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vellumox::odbc {

class OdbcWorker {
public:
    using Waiting = std::function<void(std::chrono::milliseconds waited)>;

    OdbcWorker();
    // Ends the thread once its job is done; a given-up thread was let go already and ends by itself.
    ~OdbcWorker();
    OdbcWorker(const OdbcWorker&) = delete;
    OdbcWorker& operator=(const OdbcWorker&) = delete;

    // Runs `job` on the thread and waits for it. False when it did not end within `limit`: the
    // worker is then given up (every later Run returns false at once), and `keep`, which holds
    // what the job works on, is let go on the thread once the job has returned.
    bool Run(const std::function<void()>& job, std::chrono::milliseconds limit, const Waiting* waiting,
             const std::shared_ptr<void>& keep);
    bool GivenUp() const { return m_givenUp; }

private:
    struct Channel;
    static void Loop(std::shared_ptr<Channel> channel);

    std::shared_ptr<Channel> m_channel;
    std::thread m_thread;
    bool m_givenUp = false;
};

// Waits (bounded) at the process's exit for given-up workers that are still freeing their
// connections, so that none is cut off inside the driver while the process tears down.
void WaitForGivenUpWorkers(std::chrono::milliseconds limit);

} // namespace vellumox::odbc
