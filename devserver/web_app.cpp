#include "web_app.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "pictures.hpp"
#include "server_log.hpp"

namespace rorizar::devserver {

namespace {

namespace fs = std::filesystem;

constexpr const char* kIndex = "index.html";
constexpr const char* kManifest = "manifest.webmanifest";
// A web build's largest file is its WASM module; anything much larger is not part of one.
constexpr std::uintmax_t kLargestFile = 64ull * 1024 * 1024;

// Only the service's own origin, for everything: scripts (and compiling the WASM module), the
// API, tiles and pictures, fonts, workers of the build's own, and one frame, the card form,
// which the service serves itself. No inline script, no plugin, no other site.
constexpr const char* kPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self' "
    "'unsafe-inline'; img-src 'self' data: blob:; font-src 'self'; connect-src 'self'; "
    "worker-src 'self' blob:; frame-src 'self'; child-src 'self'; manifest-src 'self'; "
    "object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";

const std::map<std::string, std::string>& Types() {
  static const std::map<std::string, std::string> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".wasm", "application/wasm"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"},
      {".webmanifest", "application/manifest+json; charset=utf-8"},
      {".map", "application/json; charset=utf-8"},
      {".txt", "text/plain; charset=utf-8"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".svg", "image/svg+xml"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".data", "application/octet-stream"},
  };
  return types;
}

// A path below /app/ made only of plain names: no way up, no hidden file, nothing the file
// system would read as anything but a name.
bool IsPlainPath(const std::string& path) {
  if (path.empty() || path.size() > 512) return false;
  std::size_t start = 0;
  for (;;) {
    const auto end = std::min(path.find('/', start), path.size());
    if (end == start || path[start] == '.') return false;
    for (std::size_t i = start; i < end; ++i) {
      const char c = path[i];
      const bool ok = std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
                      c == '_' || c == '@' || c == '+';
      if (!ok) return false;
    }
    if (end == path.size()) return true;
    start = end + 1;
  }
}

// The parts of a file name between its separators.
std::vector<std::string> NameParts(const std::string& name) {
  std::vector<std::string> parts(1);
  for (const char c : name) {
    if (c == '.' || c == '-' || c == '_') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

struct WebFile {
  std::string bytes;
  std::string tag;  // the ETag: size and modification time, quoted
};

// The file under the folder for a plain path, when it is a regular file inside the folder (a
// link that leads elsewhere is not).
std::optional<WebFile> ReadWebFile(const fs::path& root, const std::string& path) {
  std::error_code error;
  const auto file = fs::weakly_canonical(root / path, error);
  if (error) return std::nullopt;
  const auto relative = file.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..") return std::nullopt;
  struct stat info {};
  if (stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (static_cast<std::uintmax_t>(info.st_size) > kLargestFile) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in && !in.eof()) return std::nullopt;
  std::ostringstream tag;
  tag << '"' << std::hex << info.st_size << '-' << info.st_mtim.tv_sec << '-'
      << info.st_mtim.tv_nsec << '"';
  return WebFile{bytes.str(), tag.str()};
}

std::string ManifestJson() {
  return R"({"name":"Rorizar","short_name":"Rorizar","description":"Питьевая вода из водоматов",)"
         R"("lang":"ru","start_url":"/app/","scope":"/app/","display":"standalone",)"
         R"("orientation":"portrait","background_color":"#ffffff","theme_color":"#0f1c44",)"
         R"("icons":[{"src":"icon-192.png","sizes":"192x192","type":"image/png"},)"
         R"({"src":"icon-512.png","sizes":"512x512","type":"image/png","purpose":"any maskable"}]})";
}

// The home-screen icon of a build that brings none: a drop of water on the client's blue,
// drawn to the middle of the square so that a round mask keeps it whole.
std::string Icon(int size) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(size) * size * 3);
  const double s = size;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double u = (x + 0.5) / s - 0.5;
      const double v = (y + 0.5) / s - 0.5;
      // A circle below, and above it a cone from the tip whose sides touch the circle, up to
      // the points where they touch.
      const double r = 0.2, cy = 0.08, tip = -0.32;
      const double d = cy - tip;
      const double sine = r / d;
      const double slope = sine / std::sqrt(1 - sine * sine);
      const double touch = tip + d * (1 - sine * sine);
      const bool round = u * u + (v - cy) * (v - cy) <= r * r;
      const bool cone = v >= tip && v <= touch && std::abs(u) <= (v - tip) * slope;
      unsigned char* p = &rgb[(static_cast<std::size_t>(y) * size + x) * 3];
      if (round || cone) {
        p[0] = 0x4f, p[1] = 0xc3, p[2] = 0xf7;
      } else {
        p[0] = 0x0f, p[1] = 0x1c, p[2] = 0x44;
      }
    }
  }
  const auto png = EncodeRgbPng(size, size, rgb);
  return std::string(png.begin(), png.end());
}

void SetCommonHeaders(httplib::Response& response) {
  response.set_header("Content-Security-Policy", kPolicy);
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Referrer-Policy", "no-referrer");
}

void ServeBytes(const httplib::Request& request, httplib::Response& response,
                const std::string& name, const std::string& bytes, const std::string& tag) {
  SetCommonHeaders(response);
  // A hashed name never changes; everything else (the page first of all, which names the
  // hashed files) is asked for again each time, and answered with a 304 while unchanged.
  response.set_header("Cache-Control",
                      IsHashedName(name) ? "public, max-age=31536000, immutable" : "no-cache");
  if (!tag.empty()) {
    response.set_header("ETag", tag);
    if (request.get_header_value("If-None-Match") == tag) {
      response.status = 304;
      return;
    }
  }
  response.status = 200;
  response.set_content(bytes, WebContentType(name).c_str());
}

}  // namespace

bool IsHashedName(const std::string& name) {
  const auto parts = NameParts(fs::path(name).filename().string());
  // Eight hexadecimal digits or more, at least one a digit: "3f9a1c0e" is a hash, a word of hex
  // letters ("deadbeef", "facade") is a name.
  return std::any_of(parts.begin(), parts.end(), [](const std::string& part) {
    const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    return part.size() >= 8 && std::all_of(part.begin(), part.end(), hex) &&
           std::any_of(part.begin(), part.end(), digit);
  });
}

std::string WebContentType(const std::string& name) {
  auto extension = fs::path(name).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const auto found = Types().find(extension);
  return found == Types().end() ? "application/octet-stream" : found->second;
}

std::string AddWebAppEndpoints(httplib::Server& server, Router& router,
                               const ServerOptions& options) {
  if (options.webFolder.empty()) return {};
  std::error_code error;
  const auto root = fs::canonical(options.webFolder, error);
  if (error || !fs::is_directory(root)) {
    return "--web " + options.webFolder + " is not a folder";
  }
  if (!fs::is_regular_file(root / kIndex)) {
    return "--web " + options.webFolder + " has no " + kIndex + " (is it a web build?)";
  }

  router.Get("/app", Access::Anyone, [](Call& call) { call.response.set_redirect("/app/", 301); });
  const auto icon192 = std::make_shared<std::string>(Icon(192));
  const auto icon512 = std::make_shared<std::string>(Icon(512));
  router.Get(R"(/app/(.*))", Access::Anyone, [root, icon192, icon512](Call& call) {
    std::string path = call.request.matches[1].str();
    if (path.empty()) path = kIndex;
    if (!IsPlainPath(path)) throw HttpError(404, "no such file");
    if (const auto file = ReadWebFile(root, path)) {
      ServeBytes(call.request, call.response, path, file->bytes, file->tag);
      return;
    }
    // What a phone needs to add the client to its home screen, when the build brings none.
    if (path == kManifest) {
      ServeBytes(call.request, call.response, path, ManifestJson(), {});
    } else if (path == "icon-192.png") {
      ServeBytes(call.request, call.response, path, *icon192, {});
    } else if (path == "icon-512.png") {
      ServeBytes(call.request, call.response, path, *icon512, {});
    } else {
      throw HttpError(404, "no such file");
    }
  });

  if (options.webThreads) {
    // Threads in a page need shared memory, which browsers give only to a cross-origin isolated
    // page: every reply of this origin says so, the card form's frame included.
    server.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
      response.set_header("Cross-Origin-Opener-Policy", "same-origin");
      response.set_header("Cross-Origin-Embedder-Policy", "require-corp");
      response.set_header("Cross-Origin-Resource-Policy", "same-origin");
    });
  }
  LogLine("serving the web build in " + root.string() + " under /app/" +
          (options.webThreads ? " (cross-origin isolated)" : ""));
  return {};
}

}  // namespace rorizar::devserver
