#include "backend/json_read.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

#include "backend/json_error.hpp"
#include "platform/float_chars.hpp"

namespace rorizar::json_detail {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

struct ThreadParser {
  simdjson::dom::parser parser;
  bool busy = false;
};

ThreadParser& Local() {
  thread_local ThreadParser local;
  return local;
}

// A parser keeps the buffers of the largest text it has read, about fifteen bytes per byte of
// text. Beyond this size they are reused only while texts of that size keep coming (a large
// machine list read again and again) and are given back when a much smaller text follows, so
// that one exceptional reply holds them only until the next ordinary one.
constexpr std::size_t kAlwaysKept = 8u << 20;

// Half a unit in the last place above the largest float: any double from here up rounds to
// infinity when converted.
constexpr double kFloatOverflow = 0x1.ffffffp127;

std::string ParseProblem(simdjson::error_code code, const simdjson::dom::parser& parser,
                         std::size_t size) {
  switch (code) {
    case simdjson::EMPTY:
      return "invalid JSON: the text is empty";
    case simdjson::DEPTH_ERROR:
      return "invalid JSON: objects and arrays nested deeper than " +
             std::to_string(parser.max_depth()) + " levels";
    case simdjson::CAPACITY:
      return "JSON text too large to read: " + std::to_string(size) + " bytes";
    case simdjson::MEMALLOC:
      return "cannot read JSON: out of memory for " + std::to_string(size) + " bytes";
    default:
      return std::string("invalid JSON: ") + simdjson::error_message(code);
  }
}

std::string_view TypeName(element value) {
  switch (value.type()) {
    case element_type::OBJECT:
      return "an object";
    case element_type::ARRAY:
      return "an array";
    case element_type::STRING:
      return "a string";
    case element_type::INT64:
    case element_type::UINT64:
      return "an integer";
    case element_type::DOUBLE:
      return "a number with a fraction or an exponent";
    case element_type::BOOL:
      return "true or false";
    case element_type::NULL_VALUE:
      return "null";
  }
  return "an unknown value";
}

[[noreturn]] void FailType(const JsonPath& path, std::string_view expected, element value) {
  std::string problem = "expected ";
  problem += expected;
  problem += ", found ";
  problem += TypeName(value);
  Fail(path, problem);
}

template <class N>
std::string NumberText(N number) {
  char buffer[40];
  const auto result = [&] {
    if constexpr (std::is_floating_point_v<N>) {
      return FloatToChars(buffer, buffer + sizeof buffer, number);
    } else {
      return std::to_chars(buffer, buffer + sizeof buffer, number);
    }
  }();
  return std::string(buffer, result.ptr);
}

}  // namespace

Document::Document(std::string_view text) {
  ThreadParser& local = Local();
  if (local.busy) {
    // Reached only if a reading ever starts another one on the same thread; the document being
    // read must not be overwritten under it.
    own_ = std::make_unique<simdjson::dom::parser>();
    parser_ = own_.get();
  } else {
    local.busy = true;
    if (local.parser.capacity() > kAlwaysKept && text.size() < local.parser.capacity() / 4) {
      local.parser = simdjson::dom::parser{};
    }
    parser_ = &local.parser;
  }
  const auto parsed = parser_->parse(text.data(), text.size());
  if (parsed.error() != simdjson::SUCCESS) {
    std::string problem = ParseProblem(parsed.error(), *parser_, text.size());
    if (!own_) local.busy = false;
    throw JsonError(problem);
  }
  root_ = parsed.value_unsafe();
}

Document::~Document() {
  if (own_) return;
  Local().busy = false;
}

bool ReadBool(element value, const JsonPath& path) {
  if (value.type() != element_type::BOOL) FailType(path, "true or false", value);
  return value.get_bool().value_unsafe();
}

std::int32_t ReadInt32(element value, const JsonPath& path) {
  switch (value.type()) {
    case element_type::INT64: {
      const std::int64_t number = value.get_int64().value_unsafe();
      if (number < std::numeric_limits<std::int32_t>::min() ||
          number > std::numeric_limits<std::int32_t>::max()) {
        Fail(path, "integer " + NumberText(number) + " is outside the 32-bit range");
      }
      return static_cast<std::int32_t>(number);
    }
    case element_type::UINT64:
      Fail(path, "integer " + NumberText(value.get_uint64().value_unsafe()) +
                     " is outside the 32-bit range");
    default:
      FailType(path, "an integer", value);
  }
}

float ReadFloat(element value, const JsonPath& path) {
  const double number = ReadDouble(value, path);
  if (std::fabs(number) >= kFloatOverflow) {
    Fail(path, "number " + NumberText(number) + " is too large for a float");
  }
  return static_cast<float>(number);
}

double ReadDouble(element value, const JsonPath& path) {
  switch (value.type()) {
    case element_type::INT64:
      return static_cast<double>(value.get_int64().value_unsafe());
    case element_type::UINT64:
      return static_cast<double>(value.get_uint64().value_unsafe());
    case element_type::DOUBLE:
      return value.get_double().value_unsafe();
    default:
      FailType(path, "a number", value);
  }
}

std::string_view ReadString(element value, const JsonPath& path) {
  if (value.type() != element_type::STRING) FailType(path, "a string", value);
  return value.get_string().value_unsafe();
}

simdjson::dom::object ReadObject(element value, const JsonPath& path) {
  if (value.type() != element_type::OBJECT) FailType(path, "an object", value);
  return value.get_object().value_unsafe();
}

simdjson::dom::array ReadArray(element value, const JsonPath& path) {
  if (value.type() != element_type::ARRAY) FailType(path, "an array", value);
  return value.get_array().value_unsafe();
}

}  // namespace rorizar::json_detail
