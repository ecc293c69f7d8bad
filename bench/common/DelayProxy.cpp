/*
 * Forwards TCP connections from a loopback port to another loopback port, holding the bytes back
 * for a set time in each direction. The acceptor thread pairs a client with a new connection to
 * the target and hands both sockets to a Link with two Pipes. Within a Pipe, a reader thread
 * queues stamped chunks and a writer thread sends them when due, so waiting chunks do not hold up
 * reading. The pipes share the proxy's delay and counters by reference, so the proxy ends its
 * links before it goes away.
 */
#include "DelayProxy.h"

#include "BenchSupport.h"

#include <arpa/inet.h>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace novarel::bench {

namespace {

using Clock = std::chrono::steady_clock;

// Turns off Nagle's algorithm, which could hold small packets back and add to the delay being
// measured.
void NoDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

// Repeats after partial sends. MSG_NOSIGNAL makes a closed peer show up as an error instead of a
// SIGPIPE that would end the process; on failure errno is left for the caller.
bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One direction of one connection: a reader that stamps each chunk with the time it may leave, and
// a writer that sends the chunks in the order they came, each at its time.
class Pipe {
public:
    // The threads start in the body, when the mutex, the condition and the queue they use already
    // exist.
    Pipe(int from, int to, const std::atomic<long>& delay, std::atomic<std::uint64_t>& bytes,
         std::atomic<int>& errors)
        : m_from(from), m_to(to), m_delay(delay), m_bytes(bytes), m_errors(errors) {
        m_reader = std::thread([this] { Read(); });
        m_writer = std::thread([this] { Write(); });
    }
    void Join() {
        m_reader.join();
        m_writer.join();
    }

private:
    struct Chunk {
        Clock::time_point due;
        std::string bytes; // empty: the sender closed its side
    };

    void Push(Chunk chunk) {
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(chunk));
        }
        m_ready.notify_one();
    }

    void Read() {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(m_from, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            // The stamp counts from arrival, so delays overlap instead of adding up: with 500 µs,
            // chunks arriving at 0 and 100 leave at 500 and 600. The delay is loaded afresh for
            // each chunk.
            Push({Clock::now() + std::chrono::microseconds(m_delay.load()),
                  std::string(buffer, static_cast<std::size_t>(n))});
        }
        // Sent once, as the last chunk, after a close or a read error alike. Received data is
        // never empty, so the writer cannot mistake it for this mark.
        Push({Clock::now() + std::chrono::microseconds(m_delay.load()), {}});
    }

    void Write() {
        // A chunk due within this much of the one just sent goes with it: waking once per chunk of a
        // large result would cost the proxy's thread more than the delay itself, which no network does.
        constexpr auto kTogether = std::chrono::microseconds(50);
        std::string batch;
        for (;;) {
            Clock::time_point due;
            {
                std::unique_lock lock(m_mutex);
                m_ready.wait(lock, [&] { return !m_queue.empty(); });
                // Only the due time is copied; the lock is released before the sleep so that the
                // reader can go on queueing.
                due = m_queue.front().due;
            }
            std::this_thread::sleep_until(due);
            // Everything due by now, in order, up to the sender's close.
            bool end = false;
            batch.clear();
            {
                std::lock_guard lock(m_mutex);
                // Waking at 1010 µs takes the chunks due up to 1060 µs, so a chunk leaves at most
                // 50 µs early.
                const Clock::time_point until = Clock::now() + kTogether;
                while (!m_queue.empty() && m_queue.front().due <= until && !end) {
                    end = m_queue.front().bytes.empty();
                    batch += m_queue.front().bytes;
                    m_queue.pop_front();
                }
            }
            if (!batch.empty() && !WriteAll(m_to, batch.data(), batch.size())) {
                // A peer that closed or reset its connection is an ordinary end, so it does not
                // count as an error.
                if (errno != EPIPE && errno != ECONNRESET)
                    ++m_errors;
                ::shutdown(m_from, SHUT_RDWR); // the other side is gone: stop reading this one
                // Drain what the reader still adds, up to its end.
                while (!end) {
                    // The shutdown makes the reader's recv return, and its closing empty chunk
                    // ends this loop. If the failed batch already held that chunk, there is
                    // nothing left to wait for.
                    std::unique_lock lock(m_mutex);
                    m_ready.wait(lock, [&] { return !m_queue.empty(); });
                    end = m_queue.front().bytes.empty();
                    m_queue.pop_front();
                }
                return;
            }
            // Counts bytes once their whole batch has been sent; a batch that failed adds nothing.
            m_bytes += batch.size();
            if (end) {
                ::shutdown(m_to, SHUT_WR); // passes the close on, after the bytes before it
                return;
            }
        }
    }

    // Borrowed from the Link, which closes them after both threads have ended.
    int m_from, m_to;
    const std::atomic<long>& m_delay;
    std::atomic<std::uint64_t>& m_bytes;
    std::atomic<int>& m_errors;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Chunk> m_queue;
    std::thread m_reader, m_writer;
};

} // namespace

struct DelayProxy::Link {
    int client = -1, server = -1;
    std::unique_ptr<Pipe> up, down;
    ~Link() {
        // Both pipes end once both sockets are shut down.
        ::shutdown(client, SHUT_RDWR);
        ::shutdown(server, SHUT_RDWR);
        // Joined before the descriptors are closed: a closed number could be given to a new
        // connection while a thread still used it. Both pipes must have been set by then.
        up->Join();
        down->Join();
        ::close(client);
        ::close(server);
    }
};

int PortOf(const std::string& server) {
    const std::size_t colon = server.rfind(':');
    return colon == std::string::npos ? 0 : std::atoi(server.c_str() + colon + 1);
}

DelayProxy::DelayProxy(int targetPort, std::chrono::microseconds oneWay)
    : m_oneWay(oneWay.count()), m_targetPort(targetPort) {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back into the
    // address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(m_stop, O_CLOEXEC) != 0)
        Fail(std::string("the delaying proxy cannot listen: ") + std::strerror(errno));
    m_port = ntohs(address.sin_port);
    // Started last, since the thread polls the listening socket and the stop pipe.
    m_acceptor = std::thread([this] { Accept(); });
}

DelayProxy::~DelayProxy() {
    // The byte wakes the acceptor out of its poll. It is joined before the links are cleared, so
    // that no new link can appear afterwards.
    const char stop = 1;
    (void)!::write(m_stop[1], &stop, 1);
    m_acceptor.join();
    {
        std::lock_guard lock(m_mutex);
        m_links.clear();
    }
    ::close(m_listen);
    ::close(m_stop[0]);
    ::close(m_stop[1]);
}

std::string DelayProxy::Server() const {
    return "127.0.0.1:" + std::to_string(m_port);
}

void DelayProxy::Accept() {
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
        // Waits without a time limit; a connection or the stop byte ends the wait.
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // Looked at before accepting, so a stop wins over a connection that is waiting at the same
        // moment.
        if (fds[1].revents != 0)
            return;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        target.sin_port = htons(static_cast<std::uint16_t>(m_targetPort));
        if (server < 0 || ::connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            // An unreachable target costs this client its connection and counts as an error, while
            // the proxy goes on accepting.
            ++m_errors;
            ::close(client);
            if (server >= 0)
                ::close(server);
            continue;
        }
        NoDelay(client);
        NoDelay(server);
        auto link = std::make_unique<Link>();
        link->client = client;
        link->server = server;
        // Each direction has its own byte counter, while the delay and the error count are common
        // to both.
        link->up = std::make_unique<Pipe>(client, server, m_oneWay, m_toServer, m_errors);
        link->down = std::make_unique<Pipe>(server, client, m_oneWay, m_toClient, m_errors);
        ++m_connections;
        std::lock_guard lock(m_mutex);
        m_links.push_back(std::move(link));
    }
}

} // namespace novarel::bench
