#include "backend/json_list_batches.hpp"

#include <simdjson.h>

#include <cstddef>
#include <string_view>

#include "backend/json_error.hpp"
#include "backend/json_read.hpp"

namespace rorizar::json_detail {
namespace {

// The text a batch spans. Small enough that the parser's buffers for one (about fifteen times
// its size) stay a few megabytes; large enough that the batches of a big list are few.
constexpr std::size_t kBatchBytes = std::size_t{256} << 10;

constexpr std::string_view kListKey = "\"vodomats\"";
// Between two machines of the list; inside a machine it never stands outside a string.
constexpr std::string_view kBetweenMachines = "},{";

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t SkipBlanks(const std::string& text, std::size_t at) {
  while (at < text.size() && Blank(text[at])) ++at;
  return at;
}

bool Expect(const std::string& text, std::size_t& at, std::string_view what) {
  at = SkipBlanks(text, at);
  if (text.compare(at, what.size(), what) != 0) return false;
  at += what.size();
  return true;
}

// Where the list's "[" and "]" stand: only one member, the list, and nothing after the object.
bool FindList(const std::string& text, std::size_t& open, std::size_t& close) {
  std::size_t at = 0;
  if (!Expect(text, at, "{") || !Expect(text, at, kListKey) || !Expect(text, at, ":") ||
      !Expect(text, at, "[")) {
    return false;
  }
  open = at - 1;
  std::size_t end = text.size();
  while (end > open && Blank(text[end - 1])) --end;
  if (end == open || text[end - 1] != '}') return false;
  --end;
  while (end > open && Blank(text[end - 1])) --end;
  if (end <= open + 1 || text[end - 1] != ']') return false;
  close = end - 1;
  // An empty list is read whole; so is one whose first character could not start a machine.
  return text[SkipBlanks(text, open + 1)] == '{';
}

// The comma or bracket that ends the batch starting at `from`: the first place between two
// machines a batch's length on. A place found inside a string (a machine's text holding "},{")
// leaves the batch before it with an unclosed string, which fails to parse, and the whole list
// is then read by the reference reader: a wrong cut can never read as something else.
std::size_t BatchEnd(const std::string& text, std::size_t from, std::size_t close) {
  if (close - from <= kBatchBytes) return close;
  const std::size_t found = text.find(kBetweenMachines, from + kBatchBytes);
  if (found == std::string::npos || found + 1 >= close) return close;
  return found + 1;
}

}  // namespace

bool ReadVodomatsInBatches(std::string& text, Vodomats& list) {
  if (text.size() < 2 * kBatchBytes) return false;
  std::size_t open = 0;
  std::size_t close = 0;
  if (!FindList(text, open, close)) return false;
  // The parser may read a little past the end of what it parses; the last batch ends near the
  // end of the text.
  if (text.capacity() - text.size() < simdjson::SIMDJSON_PADDING) {
    text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  }
  // Room for the whole list at once, estimated from the first batch, so that the list does not
  // move (and stand twice in memory) while it grows.
  bool reserved = false;

  Vodomats read;
  simdjson::dom::parser parser;
  const JsonPath top;
  const JsonPath listPath{&top, "vodomats"};
  std::size_t index = 0;
  std::size_t start = open;
  for (;;) {
    const std::size_t end = BatchEnd(text, start, close);
    // The batch is parsed as a list of its own: its opening comma and closing comma are lent a
    // bracket each for the parse and given back after it.
    const char opening = text[start];
    const char closing = text[end];
    text[start] = '[';
    text[end] = ']';
    bool ok = false;
    try {
      simdjson::dom::element batch;
      simdjson::dom::array machines;
      if (parser.parse(text.data() + start, end - start + 1, false).get(batch) ==
              simdjson::SUCCESS &&
          batch.get_array().get(machines) == simdjson::SUCCESS) {
        if (!reserved) {
          reserved = true;
          read.vodomats.reserve(machines.size() * (close - open) / (end - start + 1) * 11 / 10 +
                                16);
        }
        for (const simdjson::dom::element machine : machines) {
          const JsonPath machinePath{&listPath, {}, index++};
          ReadValue(machine, read.vodomats.emplace_back(), machinePath);
        }
        ok = true;
      }
    } catch (const JsonError&) {
      // The reference reader reads the whole text again and says what is wrong with it first.
    }
    text[start] = opening;
    text[end] = closing;
    if (!ok) return false;
    if (end == close) break;
    start = end;
  }
  list = std::move(read);
  return true;
}

}  // namespace rorizar::json_detail
