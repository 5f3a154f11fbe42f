/*
 * Real file input and output for the app services fake: each path is recorded before the file is
 * opened, so attempts that fail are on record too.
 */
#include "tests/fakes/fake_app_services.hpp"

#include <fstream>
#include <iterator>

namespace rorizar::fakes {

std::optional<std::string> FakeAppServices::ReadFile(const std::string& path) const {
  filesRead_.push_back(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool FakeAppServices::WriteFile(const std::string& path, const std::string& bytes) {
  filesWritten_.push_back(path);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only at that point still shows in the stream
  // state returned below.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace rorizar::fakes
