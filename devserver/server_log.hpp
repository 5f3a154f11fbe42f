#pragma once

#include <string_view>

namespace rorizar::devserver {

// One line on stderr with the time of day. Lines come from every request thread; each is written
// whole, in the order they were given. Callers never pass a token, a card number or a form
// address: the only secret that may appear is the SMS code, whose log line takes the place of the
// SMS itself.
//
// One thread writes them all, so that no request waits for the terminal or the file, nor for
// another request's line. LogLine returns once its line is written, so whoever sees a reply also
// finds what the handler logged before it; LogLineSoon, for the line of every request, returns at
// once, and its lines are dropped (and counted in the log) only if the log cannot keep up at all.
void LogLine(std::string_view line);
void LogLineSoon(std::string_view line);

}  // namespace rorizar::devserver
