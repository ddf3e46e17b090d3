#pragma once
// What a network operation tells its caller while it runs: the window shows boxes, the bar and
// the wait cursor; tests record them.

namespace quernet {

enum class NetProblem {
    TcpIp,    // "Windows TCP/IP Problem"
    NoUnits,  // "No Units Found!"
};

class NetObserver {
  public:
    virtual ~NetObserver() = default;

    /// A warning box with one of the program's problem texts.
    virtual void ShowProblem(NetProblem problem) = 0;
    /// The warning box of a failed bind, with the system's error number.
    virtual void ShowBindFailed(unsigned error) = 0;

    virtual void BeginWaitCursor() = 0;
    virtual void EndWaitCursor() = 0;

    /// Shows the find progress bar with a range and a step; its position is left as it was.
    virtual void ShowFindProgress(int lower, int upper, int step) = 0;
    virtual void StepFindProgress() = 0;
    virtual void HideFindProgress() = 0;
};

}  // namespace quernet
