// Arbitrary bytes as a sealed store file and as the decrypted map inside one. Neither decoder may
// crash, and what they accept must survive the trip back: an accepted map encodes to exactly the
// bytes it came from (one map, one encoding), and an opened file's map seals and opens again.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/desktop/sealed_store_file.hpp"

namespace {

const rorizar::StoreKey& FuzzKey() {
  // A fixed key, so that seeds sealed with it reach the decoder past authentication.
  static const rorizar::StoreKey key = [] {
    std::array<unsigned char, rorizar::StoreKey::kSize> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
    return rorizar::StoreKey(bytes);
  }();
  return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  if (std::optional<rorizar::StoreMap> map = rorizar::DecodeStoreMap(input)) {
    if (rorizar::EncodeStoreMap(*map) != input) __builtin_trap();
  }

  auto opened = rorizar::OpenSealedStoreFile(input, FuzzKey());
  if (const auto* map = std::get_if<rorizar::StoreMap>(&opened)) {
    auto again = rorizar::OpenSealedStoreFile(rorizar::SealStoreFile(*map, FuzzKey()), FuzzKey());
    const auto* reopened = std::get_if<rorizar::StoreMap>(&again);
    if (reopened == nullptr || *reopened != *map) __builtin_trap();
  } else {
    (void)rorizar::DescribeSealedFileError(std::get<rorizar::SealedFileError>(opened));
  }
  return 0;
}
