// A network in the benchmark: a TCP proxy on loopback that passes every byte on to a server after a
// fixed delay in each direction, so that a round trip through it takes at least twice that delay
// longer, as across an office network. Each direction of a connection is one queue, read in order
// and written in order: bytes are never reordered, and a chunk waits only for its own delay (a
// stream of chunks is delayed, not slowed to one chunk per delay).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace novarel::bench {

class DelayProxy {
public:
    // Listens on 127.0.0.1 on a free port and forwards each connection to 127.0.0.1:`targetPort`.
    // Fails the benchmark when it cannot listen.
    DelayProxy(int targetPort, std::chrono::microseconds oneWay);
    // Closes every connection and waits for its threads.
    ~DelayProxy();
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    std::string Server() const; // "127.0.0.1:port", as the sign-in's server field takes it
    std::chrono::microseconds OneWay() const { return std::chrono::microseconds(m_oneWay.load()); }
    // The delay of the chunks read from now on (a benchmark sets it once it knows what forwarding
    // alone costs, so that a round trip gains what it asked for).
    void SetOneWay(std::chrono::microseconds oneWay) { m_oneWay = oneWay.count(); }

    // What went through so far: connections accepted and bytes passed on towards the server and
    // back. A benchmark checks them to know that its sessions really went through the proxy.
    int Connections() const { return m_connections.load(); }
    std::uint64_t BytesToServer() const { return m_toServer.load(); }
    std::uint64_t BytesToClient() const { return m_toClient.load(); }
    // Connections whose forwarding failed (a write error other than the peer going away).
    int Errors() const { return m_errors.load(); }

private:
    struct Link;
    void Accept();

    std::atomic<long> m_oneWay;
    int m_targetPort;
    int m_listen = -1;
    int m_stop[2] = {-1, -1}; // wakes the accepting thread
    int m_port = 0;
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Link>> m_links;
    std::atomic<int> m_connections{0};
    std::atomic<int> m_errors{0};
    std::atomic<std::uint64_t> m_toServer{0};
    std::atomic<std::uint64_t> m_toClient{0};
};

// The port of a "host:port" server text; 0 when there is none.
int PortOf(const std::string& server);

} // namespace novarel::bench
