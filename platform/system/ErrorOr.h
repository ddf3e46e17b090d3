#pragma once
// The value of a system call or the error number it failed with. Marked [[nodiscard]], so that
// a failure can be passed up or handled, but never dropped without the compiler saying so.

#include <concepts>
#include <cstdlib>
#include <utility>
#include <variant>

namespace quernet {

/// The errno value of a failed call.
struct SystemError {
    int number;
};

template <class T = std::monostate>
class [[nodiscard]] ErrorOr {
  public:
    /// Success of a call that has no value of its own.
    ErrorOr() requires std::same_as<T, std::monostate>
    = default;
    // Implicit, so that a wrapper leaves with `return value;` or `return SystemError{errno};`.
    ErrorOr(T value) : result_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
    ErrorOr(SystemError error) : result_(error) {}   // NOLINT(google-explicit-constructor)

    explicit operator bool() const { return std::holds_alternative<T>(result_); }

    /// The value; only after a success. Asking a failure for it is a fault of the caller and
    /// ends the program, and nothing is thrown: a tool's main() may ask without a try.
    T& Value() { return *Checked(std::get_if<T>(&result_)); }
    const T& Value() const { return *Checked(std::get_if<T>(&result_)); }

    /// The error number; 0 after a success.
    int Error() const {
        const auto* error = std::get_if<SystemError>(&result_);
        return error != nullptr ? error->number : 0;
    }

  private:
    template <class P>
    static P* Checked(P* value) {
        if (value == nullptr) {
            std::abort();
        }
        return value;
    }

    std::variant<T, SystemError> result_;
};

}  // namespace quernet
