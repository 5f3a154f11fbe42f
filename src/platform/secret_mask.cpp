#include "platform/secret_mask.hpp"

#include <cstddef>

namespace rorizar {
namespace {

constexpr std::string_view kMask = "***";
constexpr std::string_view kTokenKey = "access_token";
constexpr std::string_view kTokenHeader = "token";

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool MatchesAt(std::string_view text, std::size_t at, std::string_view word) {
  if (at + word.size() > text.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (Lower(text[at + i]) != word[i]) return false;
  }
  return true;
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t SkipSpaces(std::string_view text, std::size_t at) {
  while (at < text.size() && IsSpace(text[at])) ++at;
  return at;
}

std::size_t BackslashesBefore(std::string_view text, std::size_t at, std::size_t floor) {
  std::size_t n = 0;
  while (at > floor + n && text[at - n - 1] == '\\') ++n;
  return n;
}

// JSON carried inside a JSON string escapes its quotes once more per level: a quote of level d
// is written after 2^d - 1 backslashes. Returns the level, or -1 for a run no encoder writes.
int QuoteLevel(std::size_t backslashes) {
  int level = 0;
  for (std::size_t run = 0; run < backslashes; run = run * 2 + 1) ++level;
  std::size_t expected = 0;
  for (int i = 0; i < level; ++i) expected = expected * 2 + 1;
  return expected == backslashes ? level : -1;
}

bool HasQuoteAt(std::string_view text, std::size_t at, std::size_t backslashes) {
  if (at + backslashes >= text.size()) return false;
  for (std::size_t i = 0; i < backslashes; ++i) {
    if (text[at + i] != '\\') return false;
  }
  return text[at + backslashes] == '"';
}

// Where the string value that starts at `from` ends: the first quote whose run of preceding
// backslashes closes a string of this level (run mod 2^(level+1) == 2^level - 1; shorter or
// longer runs are escaped quotes and backslashes of the value). Returns the index where that
// closing run begins, or npos when the text ends inside the value.
std::size_t StringValueEnd(std::string_view text, std::size_t from, std::size_t backslashes) {
  const std::size_t modulus = (backslashes + 1) * 2;
  std::size_t run = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++run;
      continue;
    }
    if (text[i] == '"' && run % modulus == backslashes) return i - backslashes;
    run = 0;
  }
  return std::string_view::npos;
}

std::size_t BareValueEnd(std::string_view text, std::size_t from) {
  std::size_t i = from;
  while (i < text.size() && !IsSpace(text[i]) && text[i] != ',' && text[i] != '}' &&
         text[i] != ']' && text[i] != '"' && text[i] != '\\') {
    ++i;
  }
  return i;
}

std::string MaskTokenValues(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // text before this index is already in `out`
  std::size_t at = 0;
  while ((at = text.find('_', at)) != std::string_view::npos) {
    // "access_token" has its only underscore at offset 6.
    if (at < 6 || !MatchesAt(text, at - 6, kTokenKey)) {
      ++at;
      continue;
    }
    const std::size_t key = at - 6;
    at += 1;
    if (key == 0 || text[key - 1] != '"') continue;
    const std::size_t backslashes = BackslashesBefore(text, key - 1, 0);
    if (QuoteLevel(backslashes) < 0) continue;
    std::size_t i = key + kTokenKey.size();
    if (!HasQuoteAt(text, i, backslashes)) continue;
    i = SkipSpaces(text, i + backslashes + 1);
    if (i >= text.size() || text[i] != ':') continue;
    i = SkipSpaces(text, i + 1);

    std::size_t valueStart = 0;
    std::size_t valueEnd = 0;
    if (HasQuoteAt(text, i, backslashes)) {
      valueStart = i + backslashes + 1;
      valueEnd = StringValueEnd(text, valueStart, backslashes);
      // A line cut short inside the value: everything after the opening quote may be secret.
      if (valueEnd == std::string_view::npos) valueEnd = text.size();
    } else {
      valueStart = i;
      valueEnd = BareValueEnd(text, i);
      if (text.substr(valueStart, valueEnd - valueStart) == "null") continue;
    }
    if (valueEnd <= valueStart) continue;
    out.append(text, copied, valueStart - copied);
    out += kMask;
    copied = valueEnd;
    at = valueEnd;
  }
  out.append(text, copied, std::string_view::npos);
  return out;
}

std::string MaskTokenHeaders(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t lineStart = 0;
  while (lineStart <= text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    std::string_view line = text.substr(lineStart, lineEnd - lineStart);

    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    bool masked = false;
    if (MatchesAt(line, i, kTokenHeader)) {
      std::size_t j = i + kTokenHeader.size();
      while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
      if (j < line.size() && line[j] == ':') {
        ++j;
        while (j < line.size() && (line[j] == ' ' || line[j] == '\t')) ++j;
        std::size_t valueEnd = line.size();
        if (valueEnd > j && line[valueEnd - 1] == '\r') --valueEnd;
        if (valueEnd > j) {
          out.append(line.substr(0, j));
          out += kMask;
          out.append(line.substr(valueEnd));
          masked = true;
        }
      }
    }
    if (!masked) out.append(line);
    if (lineEnd == text.size()) break;
    out += '\n';
    lineStart = lineEnd + 1;
  }
  return out;
}

}  // namespace

std::string MaskSecrets(std::string_view text) {
  return MaskTokenHeaders(MaskTokenValues(text));
}

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsWordChar(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
}

bool IsPhoneSeparator(char c) {
  return c == ' ' || c == '-' || c == '(' || c == ')';
}

}  // namespace

std::string MaskPhoneNumbers(std::string_view text) {
  std::string out(text);
  const std::size_t n = out.size();
  std::size_t i = 0;
  while (i < n) {
    // A number starts with a digit (or "+" and a digit) that does not continue a word or a
    // decimal fraction.
    const bool plus = out[i] == '+' && i + 1 < n && IsDigit(out[i + 1]);
    if (!(IsDigit(out[i]) || plus) || (i > 0 && IsWordChar(out[i - 1]))) {
      ++i;
      continue;
    }
    const std::size_t first = plus ? i + 1 : i;
    std::size_t at = first;
    std::size_t digits = 0;
    std::size_t groups = 0;
    std::size_t last = first;  // one past the number's last digit
    std::size_t resume = std::string::npos;
    for (;;) {
      const std::size_t begin = at;
      while (at < n && IsDigit(out[at])) ++at;
      const std::size_t length = at - begin;
      // A long group after others starts a number of its own: "2020-09-13 79001234567".
      if (groups > 0 && length > 4) {
        resume = begin;
        break;
      }
      ++groups;
      digits += length;
      last = at;
      // Groups of phone numbers are short; a longer one ends the number ("2020-09-13 15" is a
      // date and its hour, "79001234567" a number by itself).
      if (length > 3) break;
      // Up to two separators between groups: "+7 (900) 123-45-67".
      std::size_t gap = at;
      while (gap < n && gap - at < 2 && IsPhoneSeparator(out[gap])) ++gap;
      if (gap == at || gap >= n || !IsDigit(out[gap])) break;
      at = gap;
    }
    const bool partOfWord = last < n && IsWordChar(out[last]) &&
                            !(out[last] == '.' && (last + 1 >= n || !IsDigit(out[last + 1])));
    if (digits >= kMinPhoneDigits && digits <= kMaxPhoneDigits && !partOfWord) {
      std::size_t keep = 2;
      for (std::size_t k = last; k-- > first;) {
        if (!IsDigit(out[k])) continue;
        if (keep > 0) {
          --keep;
        } else {
          out[k] = '*';
        }
      }
    }
    i = resume != std::string::npos ? resume : last;
  }
  return out;
}

}  // namespace rorizar
