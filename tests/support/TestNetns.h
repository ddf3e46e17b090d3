#pragma once
// Network namespaces for tests that open real sockets: the test process moves into one of its
// own before anything else runs, and may join it to further namespaces by veth pairs. Nothing
// here touches the machine's own namespace.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quernet::test {

/// Moves this process into a network namespace of its own with loopback up: a new network
/// namespace as root, else a new user namespace with one, this user being root in it. Call it
/// first thing in main(), before any thread starts; threads started later share the namespace.
/// Returns "" on success, else why not. The namespace goes when the process ends.
std::string EnterPrivateNetns();

/// Why tests that open real sockets must be skipped in this process: what EnterPrivateNetns
/// reported, or that the process is in the machine's own namespace. "" when they may run.
std::string SkipReason();

/// Runs `ip` with `args` in the calling thread's namespace; true when it exits with 0. Refuses
/// (false) in the machine's own namespace.
bool Ip(const std::vector<std::string>& args);

/// One more private namespace, joined to the calling thread's one by a veth pair. Destroying
/// it deletes the pair and the namespace (close the sockets made in it first).
class PeerNetns {
  public:
    /// The pair's end `local` gets `localCidr` here, its end `remote` gets `remoteCidr` in the
    /// new namespace; both ends and the new namespace's loopback are up and pass packets.
    /// nullptr on failure.
    static std::unique_ptr<PeerNetns> Create(const std::string& local, const std::string& localCidr,
                                             const std::string& remote,
                                             const std::string& remoteCidr);
    ~PeerNetns();
    PeerNetns(const PeerNetns&) = delete;
    PeerNetns& operator=(const PeerNetns&) = delete;

    /// Runs `f` with the calling thread inside the peer namespace: sockets it makes, and
    /// processes it starts, belong there.
    template <class F>
    auto Run(F&& f) const {
        const ThreadInNetns inside(peer_, home_);
        return f();
    }

  private:
    /// Holds the calling thread in namespace `there` while it lives, then returns it to `home`.
    class ThreadInNetns {
      public:
        ThreadInNetns(int there, int home);
        ~ThreadInNetns();
        ThreadInNetns(const ThreadInNetns&) = delete;
        ThreadInNetns& operator=(const ThreadInNetns&) = delete;

      private:
        int home_;
    };

    PeerNetns(int home, int peer, std::string local);

    int home_;
    int peer_;
    std::string local_;
};

}  // namespace quernet::test

/// First statement of a test (or its SetUp) that opens real sockets.
#define QUERNET_SKIP_UNLESS_PRIVATE_NETNS()                                  \
    if (const std::string quernetSkipReason = ::quernet::test::SkipReason(); \
        !quernetSkipReason.empty())                                          \
    GTEST_SKIP() << quernetSkipReason
