#include "platform/desktop/desktop_app_services.hpp"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/web_address.hpp"

extern char** environ;

namespace rorizar {

namespace {

// The same web rule the screens check their links by, so a link they pass is never refused here.
bool Handable(const std::string& url) {
  return IsWebAddress(url) || HasScheme(url, {"tel", "mailto"});
}

}  // namespace

bool DesktopAppServices::OpenURL(const std::string& url) {
  if (!Handable(url)) {
    log_.Warning("Not opening an address of an unknown kind");
    return false;
  }
  if (url.find_first_of("\r\n") != std::string::npos) {
    log_.Warning("Not opening an address with a line break");
    return false;
  }
  const std::string address = WithLowerCaseScheme(url);
  const char* argv[] = {"xdg-open", address.c_str(), nullptr};
  ReapOpeners();
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, const_cast<char* const*>(argv), environ) !=
      0) {
    log_.Warning("xdg-open is not available; the address was not opened");
    return false;
  }
  // Where no desktop hands the address on, xdg-open runs the browser itself and lasts as long as
  // it does: the client must not wait for it, so it is reaped later, when it has ended.
  openers_.push_back(pid);
  return true;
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

namespace {

// Creates `folder` and whatever it lacks above it with mode 0700, and makes 0700 each folder of
// ours from `folder` up to `root` (the capture folder, wherever it points), so that an earlier
// run's open folder is closed too. Folders of other owners are left as they are.
bool MakePrivateFolder(const std::filesystem::path& folder, const std::string& root) {
  namespace fs = std::filesystem;
  std::vector<fs::path> missing;
  for (fs::path at = folder; !at.empty() && !fs::exists(at); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  const fs::path top = root.empty() ? folder : fs::path(root);
  for (fs::path at = folder;; at = at.parent_path()) {
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (st.st_uid == ::geteuid() && (st.st_mode & 0777) != 0700 && ::chmod(at.c_str(), 0700) != 0) {
      return false;
    }
    if (at == top || at == at.parent_path() || at.parent_path().empty()) break;
    // Only the folders below the capture folder are its own; a path elsewhere keeps its parents.
    if (std::mismatch(top.begin(), top.end(), at.begin(), at.end()).first != top.end()) break;
  }
  return true;
}

}  // namespace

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
  // Screenshots show the customer's number and history: the folders that hold them are the
  // owner's alone, made so before anything is written into them.
  if (target.has_parent_path() && !MakePrivateFolder(target.parent_path(), captureFolder_)) {
    log_.Warning("The screenshot folder cannot be made private: " + target.parent_path().string());
    return false;
  }
  std::string error;
  if (!capturer_(target.string(), error)) {
    log_.Warning("The screenshot " + target.string() + " was not saved: " + error);
    return false;
  }
  // A capturer that wrote nothing leaves nothing to protect.
  if (::chmod(target.c_str(), 0600) != 0 && errno != ENOENT) {
    log_.Warning("The screenshot " + target.string() + " cannot be made private; removed");
    std::error_code ec;
    fs::remove(target, ec);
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
