#pragma once
// Stands in for the message box function while it lives: records every box and returns IDOK at
// once, so no test waits for a box to be closed.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "MessageBox.h"

namespace quernet::test {

class MessageBoxRecorder {
  public:
    MessageBoxRecorder()
        : previous_(SetMessageBoxFunction([this](const MessageBoxRequest& request) {
              boxes.push_back(request);
              if (onShow) {
                  onShow(request);
              }
              return IDOK;
          })) {}
    ~MessageBoxRecorder() { SetMessageBoxFunction(std::move(previous_)); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    /// The texts of the boxes shown so far, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const MessageBoxRequest& box : boxes) {
            texts.push_back(box.text);
        }
        return texts;
    }

    std::vector<MessageBoxRequest> boxes;
    /// Runs while a box is "open", as a box's own message loop would run other things.
    std::function<void(const MessageBoxRequest&)> onShow;

  private:
    MessageBoxFunction previous_;
};

}  // namespace quernet::test
