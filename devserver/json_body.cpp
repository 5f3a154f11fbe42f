/*
 * Gives JSON text a form that can be compared byte for byte, by parsing it, refusing repeated keys
 * and writing the tree out again. CanonicalJson runs these steps; the DuplicateKey overloads call
 * each other to walk nested values, and AppendCanonical recurses over the same tree into one
 * output string. The duplicate check has to come first, because sorting leaves the order of equal
 * keys open.
 */
#include "json_body.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "text_escaping.hpp"

namespace rorizar::devserver {

std::optional<std::string> DuplicateKey(simdjson::dom::object object) {
  std::set<std::string_view> seen;
  for (const auto field : object) {
    if (!seen.insert(field.key).second) return std::string(field.key);
    if (auto inner = DuplicateKey(field.value)) return inner;
  }
  return std::nullopt;
}

std::optional<std::string> DuplicateKey(simdjson::dom::element value) {
  switch (value.type()) {
    case simdjson::dom::element_type::OBJECT:
      return DuplicateKey(simdjson::dom::object(value));
    case simdjson::dom::element_type::ARRAY:
      for (const auto item : simdjson::dom::array(value)) {
        if (auto inner = DuplicateKey(item)) return inner;
      }
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

namespace {

void AppendCanonical(simdjson::dom::element value, std::string& out) {
  switch (value.type()) {
    case simdjson::dom::element_type::OBJECT: {
      std::vector<std::pair<std::string_view, simdjson::dom::element>> fields;
      for (const auto field : simdjson::dom::object(value))
        fields.emplace_back(field.key, field.value);
      // Views compare as unsigned bytes, so "Z" sorts before "a" and "10" before "9". {"b":1,
      // "a":[2, 3]} comes out as {"a":[2,3],"b":1}.
      std::sort(fields.begin(), fields.end(),
                [](const auto& a, const auto& b) { return a.first < b.first; });
      out += '{';
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += ',';
        out += JsonQuote(fields[i].first);
        out += ':';
        AppendCanonical(fields[i].second, out);
      }
      out += '}';
      return;
    }
    case simdjson::dom::element_type::ARRAY: {
      out += '[';
      bool first = true;
      for (const auto item : simdjson::dom::array(value)) {
        if (!first) out += ',';
        first = false;
        AppendCanonical(item, out);
      }
      out += ']';
      return;
    }
    case simdjson::dom::element_type::STRING:
      out += JsonQuote(std::string_view(value));
      return;
    case simdjson::dom::element_type::INT64:
      out += std::to_string(std::int64_t(value));
      return;
    // The parser uses this type only for integers above the int64 range, so one integer has one
    // spelling.
    case simdjson::dom::element_type::UINT64:
      out += std::to_string(std::uint64_t(value));
      return;
    case simdjson::dom::element_type::DOUBLE: {
      // A fraction keeps 5.0 apart from the integer 5: the readers tell them apart too.
      const std::string number = NumberText(double(value));
      out += number;
      if (number.find_first_of(".eE") == std::string::npos) out += ".0";
      return;
    }
    case simdjson::dom::element_type::BOOL:
      out += bool(value) ? "true" : "false";
      return;
    case simdjson::dom::element_type::NULL_VALUE:
      out += "null";
      return;
  }
}

}  // namespace

std::optional<std::string> CanonicalJson(std::string_view text) {
  // Elements point into the parser's buffers, which the next parse on this thread overwrites; only
  // the finished string may leave this function.
  thread_local simdjson::dom::parser parser;
  const simdjson::padded_string padded(text);
  simdjson::dom::element root;
  if (parser.parse(padded).get(root)) return std::nullopt;
  if (DuplicateKey(root)) return std::nullopt;
  std::string out;
  AppendCanonical(root, out);
  return out;
}

}  // namespace rorizar::devserver
