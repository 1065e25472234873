// The outcome of an operation that can fail for reasons outside the program (a file, a device,
// the command line): Status says ok or why not, in one line; Result<T> carries a value or that
// Status. The one way the I/O layer and the loaders report a failure.
#pragma once

#include <cassert>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace psgtune {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;

  // A failure; `why` says what went wrong in one line ("No such file or directory").
  static Status Error(std::string why) {
    assert(!why.empty());
    Status status;
    status.why_ = std::move(why);
    return status;
  }

  bool ok() const { return why_.empty(); }
  // Why it failed; empty on success.
  const std::string& why() const { return why_; }

 private:
  std::string why_;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}  // NOLINT: a value converts, as a return
  Result(Status failure) : status_(std::move(failure)) { assert(!status_.ok()); }  // NOLINT

  bool ok() const { return value_.has_value(); }
  const Status& status() const { return status_; }
  const std::string& why() const { return status_.why(); }

  // The value; only when ok().
  T& value() & {
    assert(ok());
    return *value_;
  }
  const T& value() const& {
    assert(ok());
    return *value_;
  }
  T&& value() && {
    assert(ok());
    return std::move(*value_);
  }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::optional<T> value_;
  Status status_;
};

// Why an operation failed when memory ran out (an allocation failed under a memory limit).
inline constexpr std::string_view kNotEnoughMemory = "not enough memory";

// Where the platform reports what goes wrong without ending the run ("no sound device (...);
// going on without sound"): one line each, without a line end. The program decides where they go.
using WarningSink = std::function<void(std::string_view)>;

}  // namespace psgtune
