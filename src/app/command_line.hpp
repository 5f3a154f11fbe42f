#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rorizar {

struct CommandLine {
  std::string layoutDir;  // default: the layout folder next to the sources or the executable
  std::string dataDir;    // default: the XDG data folder
  std::vector<std::pair<std::string, std::string>> settings;  // --set NAME=VALUE
  std::string language;                             // "Russian" / "English"; empty: from the locale
  std::optional<std::pair<float, float>> location;  // --location LAT,LON; none: never running
  // --location-permission granted|denied: the customer's answer to the location permission;
  // without it the permission is granted exactly when there is a location to give.
  std::optional<bool> locationPermission;
  bool headless = false;
  bool fast = false;
  double seconds = 0;  // --seconds: stop after this much (virtual or real) time; 0: run on
  std::string script;
  std::string screenshots;
  std::string dumps;  // --dumps DIR: where a script's dumps go; empty: the screenshots' folder
  float scale = 0;    // --scale: device pixels per layout unit; 0: 2 headless, fit the display else
  std::string writeAssets;  // --write-assets DIR: draw the map's pictures into DIR and stop
};

// Parses the arguments; on a mistake returns nothing and sets `error` to one line for the user.
std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& args,
                                            std::string& error);
std::string Usage();

}  // namespace rorizar
