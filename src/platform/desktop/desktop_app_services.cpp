#include "platform/desktop/desktop_app_services.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace rorizar {

namespace {

bool Handable(const std::string& url) {
  for (const char* scheme : {"http://", "https://", "tel://", "tel:", "mailto:"}) {
    if (url.rfind(scheme, 0) == 0) return true;
  }
  return false;
}

}  // namespace

void DesktopAppServices::OpenURL(const std::string& url) {
  if (!Handable(url)) {
    log_.Warning("Not opening an address of an unknown kind");
    return;
  }
  if (url.find_first_of("\r\n") != std::string::npos) {
    log_.Warning("Not opening an address with a line break");
    return;
  }
  const char* argv[] = {"xdg-open", url.c_str(), nullptr};
  ReapOpeners();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
      0) {
    log_.Warning("xdg-open is not available; the address was not opened");
    return;
  }
  // Where no desktop hands the address on, xdg-open runs the browser itself and lasts as long as
  // it does: the client must not wait for it, so it is reaped later, when it has ended.
  openers_.push_back(pid);
}

void DesktopAppServices::ReapOpeners() {
  std::erase_if(openers_, [](pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, WNOHANG) != 0;
  });
}

DesktopAppServices::~DesktopAppServices() {
  // Openers still running are left to the system, which reaps them once the client has gone.
  ReapOpeners();
}

std::optional<std::string> DesktopAppServices::ReadFile(const std::string& path) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool DesktopAppServices::WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << bytes;
  return static_cast<bool>(out);
}

bool DesktopAppServices::CaptureScreenshot(const std::string& path) {
  if (!capturer_) {
    log_.Warning("Screen capture is not available in this run: " + path);
    return false;
  }
  namespace fs = std::filesystem;
  const fs::path given(path);
  for (const auto& part : given) {
    if (part == "..") {
      log_.Warning("Not saving a screenshot outside its folder: " + path);
      return false;
    }
  }
  const fs::path target = given.is_absolute() ? given : fs::path(captureFolder_) / given;
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  std::string error;
  if (!capturer_(target.string(), error)) {
    log_.Warning("The screenshot " + target.string() + " was not saved: " + error);
    return false;
  }
  log_.Info("Screenshot saved: " + target.string());
  return true;
}

std::string DefaultDataFolder() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return std::string(xdg) + "/rorizar";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    return std::string(home) + "/.local/share/rorizar";
  }
  return "/tmp/rorizar";
}

}  // namespace rorizar
