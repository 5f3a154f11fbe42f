/*
 * Turns the command line into a single ParsedOptions value: the filled settings, the help text, or
 * a message about the first argument that cannot be used. ParseOptions starts from the struct's
 * defaults and walks the arguments in order, handing values to a table of setters that write into
 * one shared ServerOptions. Setters check ranges through the small parsers at the top and report a
 * refusal as a phrase, which ParseOptions builds into the full message. Nothing is printed here;
 * main tells the three outcomes apart and acts on them.
 */
#include "options.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <string_view>

namespace rorizar::devserver {

namespace {

// Accepts only text that is a number from its first character to its last. from_chars skips no
// leading space and takes no plus sign, and comparing ptr with end refuses a tail, so "80x" fails
// although 80 was read. A number too large for T comes back as an error in ec, not as a wrapped
// value.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
  return value;
}

// The result is inverted from what one may expect: nullopt means accepted, and text describes what
// would have been accepted. Parsing as long long lets "70000" be read and then refused by the
// range; as both bounds are ints, the cast below cannot lose digits. `out` is untouched on
// refusal.
std::optional<std::string> IntIn(std::string_view text, int low, int high, int& out) {
  const auto value = ParseNumber<long long>(text);
  if (!value || *value < low || *value > high) {
    return "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  }
  out = static_cast<int>(*value);
  return std::nullopt;
}

std::optional<std::string> RateIn(std::string_view text, double& out) {
  const auto value = ParseNumber<double>(text);
  // Written as a negated "inside the range" because from_chars can read "nan" as a double: every
  // comparison with NaN is false, so the negation refuses it, whereas testing for below 0 or above
  // 1 would let it through.
  if (!value || !(*value >= 0.0 && *value <= 1.0)) return "a number from 0 to 1";
  out = *value;
  return std::nullopt;
}

}  // namespace

// Built at run time because it shows this user's own database path. The other defaults are plain
// text, so a default changed in ServerOptions has to be changed here as well.
std::string HelpText() {
  return "usage: rorizar-devserver [options]\n"
         "A development backend for the Rorizar client; it listens on 127.0.0.1 unless told.\n"
         "\n"
         "  --port N             port to listen on (default 8080; 0 picks a free one, printed on\n"
         "                       the first line of output)\n"
         "  --db PATH            SQLite file (default: " +
         DefaultDatabasePath() +
         ")\n"
         "  --reset              delete the file's data and seed it afresh\n"
         "  --fixed-code NNNN    every SMS code is this one (demos and tests)\n"
         "  --code-ttl-s N       how long an SMS code is valid, seconds (default 300)\n"
         "  --max-code-attempts N  wrong codes after which a code is void (default 5)\n"
         "  --codes-per-hour N   SMS codes one phone may be sent in an hour (default 5)\n"
         "  --code-guesses-per-hour N  wrong codes one phone may be tried with in an hour,\n"
         "                       across its codes (default 10)\n"
         "  --feedback-per-hour N  feedback messages one customer may send in an hour\n"
         "                       (default 20)\n"
         "  --feedback-megabytes N  room for all feedback with its photos (default 512)\n"
         "  --order-step-ms N    time between the states of an order (default 4000)\n"
         "  --refuse-volume N    the machines refuse every order of N litres\n"
         "  --fail-rate P        answer this share of requests with status 500 (0..1)\n"
         "  --latency-ms N       delay every request by N milliseconds\n"
         "  --drop-rate P        close this share of connections without a reply (0..1)\n"
         "  --seed N             seed of the fault decisions (default 1)\n"
         "  --threads N          request threads (default: one per core, at least 8)\n"
         "  --web DIR            serve the client's web build from DIR under /app/\n"
         "  --web-threads        the web build uses threads: send the cross-origin isolation\n"
         "                       headers with it\n"
         "  --listen ADDRESS     listen on ADDRESS instead of 127.0.0.1 (0.0.0.0: every\n"
         "                       network; anyone there can then reach the server)\n"
         "  --machines N         seed a new database with N machines spread over the cities\n"
         "                       (with --reset to replace one that exists)\n"
         "  --admin-token T      the token of the /admin/ switches (default: a new one, written\n"
         "                       to the log at start)\n"
         "  --help               this text\n"
         "\n"
         "The /admin/ switches answer only requests whose Admin-Token header holds the token.\n"
         "Faults can be changed while running: POST /admin/faults with a JSON object holding\n"
         "any of failRate, latencyMs, dropRate; GET /admin/faults shows them.\n"
         "A machine can be marked broken: POST /admin/vodomats/broken "
         "{\"id\":\"12\",\"broken\":true}.\n";
}

// For user id 1000 with /tmp as the temporary folder this gives
// /tmp/rorizar-devserver-1000/devserver.sqlite. main compares the chosen path with this result to
// decide whether the folder's owner must be checked, so repeated calls have to give the same text.
// The error_code overload reports failure without throwing.
std::string DefaultDatabasePath() {
  std::error_code error;
  auto folder = std::filesystem::temp_directory_path(error);
  if (error) folder = "/tmp";
  // One folder per user: the shared temporary folder is writable by everyone.
  return (folder / ("rorizar-devserver-" + std::to_string(geteuid())) / "devserver.sqlite")
      .string();
}

ParsedOptions ParseOptions(const std::vector<std::string>& args) {
  ServerOptions options;
  options.dbPath = DefaultDatabasePath();

  using Setter = std::function<std::optional<std::string>(std::string_view)>;
  // Options that take a value, keyed by name. The lambdas hold `options` by reference, so the
  // table must not outlive this call. std::less<> lets find take a string_view without building a
  // string. Ranges follow what zero means: --port admits 0 as "pick a free one", while --threads
  // starts at 1 because 0 stands for "not given".
  const std::map<std::string, Setter, std::less<>> valued = {
      {"--port", [&](auto v) { return IntIn(v, 0, 65535, options.port); }},
      {"--db",
       [&](auto v) -> std::optional<std::string> {
         if (v.empty()) return "a file path";
         options.dbPath = std::string(v);
         return std::nullopt;
       }},
      {"--fixed-code",
       [&](auto v) -> std::optional<std::string> {
         int code = 0;
         // The length is checked apart from the range because leading zeros vanish in the int:
         // "0042" is stored as 42, while "42" is refused. "0000" stores 0, which still counts as
         // set because the field is an optional.
         if (v.size() != 4 || IntIn(v, 0, 9999, code)) return "four digits";
         options.fixedCode = code;
         return std::nullopt;
       }},
      {"--code-ttl-s", [&](auto v) { return IntIn(v, 1, 86400, options.codeTtlSeconds); }},
      {"--max-code-attempts", [&](auto v) { return IntIn(v, 1, 1000, options.maxCodeAttempts); }},
      {"--codes-per-hour", [&](auto v) { return IntIn(v, 1, 100000, options.codesPerHour); }},
      {"--code-guesses-per-hour",
       [&](auto v) { return IntIn(v, 1, 100000, options.codeGuessesPerHour); }},
      {"--feedback-per-hour",
       [&](auto v) { return IntIn(v, 1, 1000000, options.feedbackPerHour); }},
      {"--feedback-megabytes",
       [&](auto v) { return IntIn(v, 1, 1000000, options.feedbackMegabytes); }},
      {"--web",
       [&](auto v) -> std::optional<std::string> {
         if (v.empty()) return "a folder";
         options.webFolder = std::string(v);
         return std::nullopt;
       }},
      {"--listen",
       [&](auto v) -> std::optional<std::string> {
         // Only a plain address: a host name would be looked up, and might not be where it seems.
         const bool plain = !v.empty() && std::all_of(v.begin(), v.end(), [](char c) {
           // Hex letters and colons admit IPv6 forms such as "fe80::1", while "localhost" is
           // refused at its first letter.
           return (c >= '0' && c <= '9') || c == '.' || c == ':' || (c >= 'a' && c <= 'f') ||
                  (c >= 'A' && c <= 'F');
         });
         if (!plain) return "an IP address";
         options.listenAddress = std::string(v);
         return std::nullopt;
       }},
      {"--order-step-ms", [&](auto v) { return IntIn(v, 1, 3600000, options.orderStepMs); }},
      {"--refuse-volume",
       [&](auto v) -> std::optional<std::string> {
         // Read into a local first, since IntIn needs an int& and the field is an optional that
         // stays empty unless the value is accepted.
         int volume = 0;
         if (auto error = IntIn(v, 1, 1000, volume)) return error;
         options.refuseVolume = volume;
         return std::nullopt;
       }},
      {"--fail-rate", [&](auto v) { return RateIn(v, options.faults.failRate); }},
      {"--latency-ms", [&](auto v) { return IntIn(v, 0, 600000, options.faults.latencyMs); }},
      {"--drop-rate", [&](auto v) { return RateIn(v, options.faults.dropRate); }},
      {"--seed",
       [&](auto v) -> std::optional<std::string> {
         // Parsed directly because a seed may use all 64 bits, beyond what IntIn can hold.
         // from_chars takes no minus sign for an unsigned type, so "-1" is refused instead of
         // wrapping round.
         const auto seed = ParseNumber<std::uint64_t>(v);
         if (!seed) return "a whole number";
         options.seed = *seed;
         return std::nullopt;
       }},
      {"--threads", [&](auto v) { return IntIn(v, 1, 256, options.threads); }},
      {"--machines",
       [&](auto v) -> std::optional<std::string> {
         int machines = 0;
         if (auto error = IntIn(v, 1, 2000000, machines)) return error;
         options.machines = machines;
         return std::nullopt;
       }},
      {"--admin-token",
       [&](auto v) -> std::optional<std::string> {
         const bool visible =
             std::all_of(v.begin(), v.end(), [](char c) { return c > 0x20 && c < 0x7f; });
         // The minimum length also refuses an empty token, which matters because main reads an
         // empty adminToken as a request to generate one.
         if (v.size() < 16 || v.size() > 255 || !visible) return "16 to 255 visible characters";
         options.adminToken = std::string(v);
         return std::nullopt;
       }},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    // Help ends the parsing at once, so later arguments are not looked at, but a bad argument
    // before it has already returned its own error.
    if (arg == "--help" || arg == "-h") return HelpRequested{HelpText()};
    // The switches are matched against the whole argument, so "--reset=1" does not match here; it
    // goes on to the table, which has no such name, and is reported as unknown.
    if (arg == "--reset") {
      options.reset = true;
      continue;
    }
    if (arg == "--web-threads") {
      options.webThreads = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> value;
    // Only the first "=" splits, so "--db=/data/a=b.sqlite" keeps "/data/a=b.sqlite" as its value.
    // "--db=" yields a value that is present but empty: its setter refuses it, and the next
    // argument is not consumed in its place.
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    const auto setter = valued.find(name);
    if (setter == valued.end()) {
      return OptionsError{"unknown option " + std::string(name) + " (see --help)"};
    }
    if (!value) {
      if (i + 1 >= args.size()) return OptionsError{std::string(name) + " needs a value"};
      // Advancing i here keeps the loop from reading the value as an option of its own. The next
      // argument is taken whatever it looks like: "--port --reset" hands "--reset" to the port
      // setter, which refuses it.
      value = args[++i];
    }
    // The setter's phrase has to fit after "takes": "--port 70000" gives: --port takes a whole
    // number from 0 to 65535, not "70000". An option given twice runs its setter twice, so the
    // last value stands.
    if (auto problem = setter->second(*value)) {
      return OptionsError{std::string(name) + " takes " + *problem + ", not \"" +
                          std::string(*value) + "\""};
    }
  }
  return options;
}

}  // namespace rorizar::devserver
