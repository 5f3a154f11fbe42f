/*
 * Turns the program's arguments into a CommandLine, or into no result and an error text.
 * ParseCommandLine walks the list once from left to right; an option with a value pulls in the
 * next argument, and numbers go through ParseDoubleArg before the option's own range check. The
 * first bad argument ends the parse, so the caller never receives a half-filled result. The list
 * must not start with the program's name, which would be refused as an unknown argument.
 */
#include "app/command_line.hpp"

#include <charconv>
#include <cmath>

#include "platform/float_chars.hpp"

namespace rorizar {

namespace {

// The number must reach the end of the text, so "12abc" fails. Refusing NaN matters to the
// callers: every range comparison with NaN is false, so it would slip through their checks.
bool ParseDoubleArg(const std::string& text, double& out) {
  const char* b = text.data();
  const char* e = b + text.size();
  if (b < e && *b == '+') ++b;
  auto [p, ec] = FloatFromChars(b, e, out);
  return ec == std::errc() && p == e && std::isfinite(out);
}

}  // namespace

// This text is kept by hand: a new option needs a branch in ParseCommandLine and a mention here.
std::string Usage() {
  return "usage: rorizar [--layout DIR] [--data-dir DIR] [--set NAME=VALUE]... [--lang ru|en]\n"
         "               [--location LAT,LON|none] [--location-permission granted|denied]\n"
         "               [--headless] [--fast] [--seconds N]\n"
         "               [--script FILE] [--screenshots DIR] [--dumps DIR] [--scale N]\n"
         "       rorizar --write-assets DIR\n";
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error) {
  CommandLine cl;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` onto the value, so the loop does not read it again as an option. After the last
    // argument there is nothing to take, and `i` and `out` stay as they were.
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      cl.headless = true;
    } else if (a == "--fast") {
      cl.fast = true;
    } else if (a == "--layout") {
      if (!value(cl.layoutDir)) return std::nullopt;
    } else if (a == "--data-dir") {
      if (!value(cl.dataDir)) return std::nullopt;
    } else if (a == "--script") {
      if (!value(cl.script)) return std::nullopt;
    } else if (a == "--screenshots") {
      if (!value(cl.screenshots)) return std::nullopt;
    } else if (a == "--dumps") {
      if (!value(cl.dumps)) return std::nullopt;
    } else if (a == "--set") {
      if (!value(v)) return std::nullopt;
      // Only the first "=" splits, so "a=b=c" gives the name "a" and the value "b=c". The value
      // may be empty, the name may not.
      const auto eq = v.find('=');
      if (eq == std::string::npos || eq == 0) {
        error = "--set takes NAME=VALUE";
        return std::nullopt;
      }
      cl.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    } else if (a == "--lang") {
      if (!value(v)) return std::nullopt;
      if (v != "ru" && v != "en") {
        error = "--lang takes ru or en";
        return std::nullopt;
      }
      cl.language = v == "ru" ? "Russian" : "English";
    } else if (a == "--location") {
      if (!value(v)) return std::nullopt;
      if (v == "none") {
        // Drops the position of an earlier --location, so the last one given wins.
        cl.location.reset();
        continue;
      }
      const auto comma = v.find(',');
      double lat = 0;
      double lon = 0;
      // The limits themselves pass: "90,-180" is accepted, "91,0" is not. With "1,2,3" the
      // longitude text is "2,3", which is refused because it is not one whole number.
      if (comma == std::string::npos || !ParseDoubleArg(v.substr(0, comma), lat) ||
          !ParseDoubleArg(v.substr(comma + 1), lon) || std::fabs(lat) > 90 ||
          std::fabs(lon) > 180) {
        error = "--location takes LAT,LON in degrees, or none";
        return std::nullopt;
      }
      cl.location = std::pair{static_cast<float>(lat), static_cast<float>(lon)};
    } else if (a == "--location-permission") {
      if (!value(v)) return std::nullopt;
      if (v != "granted" && v != "denied") {
        error = "--location-permission takes granted or denied";
        return std::nullopt;
      }
      cl.locationPermission = v == "granted";
    } else if (a == "--seconds") {
      // Zero is accepted. When the value is missing, this message replaces the one the lambda has
      // set.
      if (!value(v) || !ParseDoubleArg(v, cl.seconds) || cl.seconds < 0) {
        error = "--seconds takes a number of seconds";
        return std::nullopt;
      }
    } else if (a == "--scale") {
      double scale = 0;
      if (!value(v) || !ParseDoubleArg(v, scale) || scale < 0.25 || scale > 8) {
        error = "--scale takes a number from 0.25 to 8";
        return std::nullopt;
      }
      cl.scale = static_cast<float>(scale);
    } else if (a == "--write-assets") {
      if (!value(cl.writeAssets)) return std::nullopt;
    } else if (a == "--help" || a == "-h") {
      error = "";
      return std::nullopt;
    } else {
      error = "unknown argument " + a;
      return std::nullopt;
    }
  }
  return cl;
}

}  // namespace rorizar
