/*
 * Holds either a value or an Error, so failures travel up as return values; Result<void> keeps
 * only a failure flag and its message.
 */
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace sv {

// A failure with the system's reason in words, returned at module edges instead of thrown.
struct Error {
  std::string message;
};

template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  // On a failed Result this throws std::bad_variant_access, as std::get does, so check ok() first.
  T& value() { return std::get<T>(state_); }
  const T& value() const { return std::get<T>(state_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }

  // On success this throws too, unlike Result<void>, whose error() then gives an empty Error.
  const Error& error() const { return std::get<Error>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  // Only this constructor sets failed_, so a default Result<void> is a success.
  Result(Error error) : error_(std::move(error)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return error_; }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace sv
