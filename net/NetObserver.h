#pragma once
// What a network operation tells its caller while it runs: the window shows boxes, the bar and
// the wait cursor; tests record them.

#include "Sockets.h"

namespace quernet {

enum class NetProblem {
    TcpIp,    // "Windows TCP/IP Problem"
    NoUnits,  // "No Units Found!"
};

/// The step at which an interface refused to become an endpoint.
enum class RefusedAt { Socket, Bind, Send };

/// An interface that got no endpoint, and why.
struct RefusedInterface {
    LocalInterface interface;
    RefusedAt step;
    int error;  // the error number of the failed call; 0 for a send that went out short
};

class NetObserver {
  public:
    virtual ~NetObserver() = default;

    /// A warning box with one of the program's problem texts.
    virtual void ShowProblem(NetProblem problem) = 0;
    /// The warning box of a failed bind, with the system's error number.
    virtual void ShowBindFailed(unsigned error) = 0;

    /// An interface refused its endpoint and the operation goes on with the others. The box
    /// that tells the user comes once, after the operation (ShowProblem or ShowBindFailed); this
    /// is for a caller that names the interface as well, as the window does not.
    virtual void InterfaceRefused(const RefusedInterface& /*refused*/) {}

    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    /// Shows the find progress bar with a range and a step; its position is left as it was.
    virtual void ShowFindProgress(int lower, int upper, int step) = 0;
    virtual void StepFindProgress() = 0;
    virtual void HideFindProgress() = 0;
};

}  // namespace quernet
