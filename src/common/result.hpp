// Errors cross module boundaries as values: a Result holds a value or a text.
#pragma once
#include <string>
#include <utility>
#include <variant>

namespace quorva {

struct Error {
  std::string text;
};

// Holds exactly one of a value (index 0) or an Error (index 1); both constructors are implicit, so
// a function returning Result<T> can return either a T or make_error(...) directly.
template <typename T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  // value() and error() reach the alternative through std::get, which throws
  // std::bad_variant_access when the other alternative is held; check ok() first.
  T& value() & { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  const T& value() const& { return std::get<0>(v_); }
  const std::string& error() const { return std::get<1>(v_).text; }

 private:
  std::variant<T, Error> v_;
};

// The void form keeps only a flag: a default-constructed one is success, and its error() is then
// an empty text.
template <>
class Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.text)), failed_(true) {}

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const { return error_; }

 private:
  std::string error_;
  bool failed_ = false;
};

inline Error make_error(std::string text) { return Error{std::move(text)}; }

}  // namespace quorva
