// The outcome of an operation that can fail for reasons outside the program (a file, a device,
// the command line): Status says ok or why not, in one line, and what kind of failure it is;
// Result<T> carries a value or that Status. The one way the I/O layer, the loaders and the tools
// report a failure.
#pragma once

#include <cassert>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace psgtune {

// What kind of failure a Status is: the exit status of a run follows it (ExitStatusOf,
// exit_status.h), so code deep down says what failed and never picks a number.
enum class StatusKind {
  kOk,
  kFailure,  // something outside the program: a file, a device, standard output, the memory
  kUsage,    // a bad command line
  kStopped,  // a signal stopped the run
};

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;

  // A failure; `why` says what went wrong in one line ("No such file or directory").
  static Status Error(std::string why) { return Failed(StatusKind::kFailure, std::move(why)); }

  // A command line that cannot run; `why` says what is wrong with it in one line.
  static Status Usage(std::string why) { return Failed(StatusKind::kUsage, std::move(why)); }

  // The run stopped by `signal` (SIGINT, SIGHUP, SIGTERM), which needs no message.
  static Status Stopped(int signal) {
    Status status;
    status.kind_ = StatusKind::kStopped;
    status.signal_ = signal;
    return status;
  }

  bool ok() const { return kind_ == StatusKind::kOk; }
  StatusKind kind() const { return kind_; }
  // Why it failed; empty on success and for a stop.
  const std::string& why() const { return why_; }
  // The signal of a stop; 0 otherwise.
  int signal() const { return signal_; }

 private:
  static Status Failed(StatusKind kind, std::string why) {
    assert(!why.empty());
    Status status;
    status.kind_ = kind;
    status.why_ = std::move(why);
    return status;
  }

  StatusKind kind_ = StatusKind::kOk;
  std::string why_;
  int signal_ = 0;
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
