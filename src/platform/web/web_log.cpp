/*
 * Turns a log line into one masked, single-line record, then sends that same record to the console
 * and to a ring that drops its oldest entry when full.
 */
#include "platform/web/web_log.hpp"

#include <cstdio>

#include "platform/secret_mask.hpp"
#include "platform/web/page_calls.hpp"

namespace rorizar {

namespace {

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Warning:
      return "WARNING";
    case LogLevel::Error:
      return "ERROR";
    case LogLevel::Info:
      break;
  }
  return "INFO";
}

std::string Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Doubling the backslash keeps a typed "\n" distinct from an escaped line break.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      // Bytes from 0x80 up are not escaped, which leaves UTF-8 text readable; 0x1b becomes \x1b.
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", c);
      out += code;
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace

std::string WebLog::Record(LogLevel level, std::string_view line) {
  std::string record = LevelName(level);
  record += ' ';
  record += Escaped(MaskPhoneNumbers(MaskSecrets(line)));
  if (record.size() > kMaxLineBytes) {
    // Cut at a character's start, so the record stays valid UTF-8.
    std::size_t cut = kMaxLineBytes;
    while (cut > 0 && (static_cast<unsigned char>(record[cut]) & 0xc0) == 0x80) --cut;
    record.resize(cut);
    record += "...";
  }
  return record;
}

void WebLog::Write(LogLevel level, std::string_view line) {
  std::string record = Record(level, line);
  const int kind = level == LogLevel::Error ? 2 : level == LogLevel::Warning ? 1 : 0;
  rorizar_console(kind, record.c_str());
  ring_.push_back(std::move(record));
  while (ring_.size() > kRingLines) ring_.pop_front();
}

}  // namespace rorizar
