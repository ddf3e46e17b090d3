/*
 * Each callback appends one string to a vector that belongs to the caller, so the order of the
 * entries is the order of the calls. Anything else that appends to the same vector falls into
 * place between them. No state is kept here besides the reference to it.
 */
#pragma once
// Writes what a network operation shows into the fake sockets' log, so that tests see boxes, bar
// and cursor in their order with the socket calls.

#include <string>
#include <string_view>
#include <vector>

#include "NetObserver.h"

namespace quernet::test {

inline constexpr std::string_view BOX_TCPIP = "box Windows TCP/IP Problem";
inline constexpr std::string_view BOX_NO_UNITS = "box No Units Found!";

class RecordingObserver final : public NetObserver {
  public:
    // The log is held by reference, so it must outlive the observer.
    explicit RecordingObserver(std::vector<std::string>& log) : log_(log) {}

    void ShowProblem(NetProblem problem) override {
        // Any problem other than TcpIp is logged as BOX_NO_UNITS.
        log_.emplace_back(problem == NetProblem::TcpIp ? BOX_TCPIP : BOX_NO_UNITS);
    }
    void ShowBindFailed(unsigned error) override {
        // The line break belongs to the entry: error 99 gives "box bind failed with error 99" and
        // a newline.
        log_.push_back("box bind failed with error " + std::to_string(error) + "\n");
    }
    /// "refused eth0 bind 99"
    void InterfaceRefused(const RefusedInterface& refused) override {
        // Whatever is neither Socket nor Bind reads "send".
        const char* step = refused.step == RefusedAt::Socket ? "socket"
                           : refused.step == RefusedAt::Bind ? "bind"
                                                             : "send";
        log_.push_back("refused " + refused.interface.name + ' ' + step + ' ' +
                       std::to_string(refused.error));
    }
    void BeginWaitCursor() override { log_.emplace_back("cursor on"); }
    void EndWaitCursor() override { log_.emplace_back("cursor off"); }
    void ShowFindProgress(int lower, int upper, int step) override {
        log_.push_back("bar show " + std::to_string(lower) + ".." + std::to_string(upper) +
                       " step " + std::to_string(step));
    }
    void StepFindProgress() override { log_.emplace_back("bar step"); }
    void HideFindProgress() override { log_.emplace_back("bar hide"); }

  private:
    std::vector<std::string>& log_;
};

}  // namespace quernet::test
