#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace rorizar {

// What a list shows: how many entries there are, and each entry by its index. The list takes the
// count from it whenever it refills, and every row it fills asks it for the entry at the row's
// index, so a row never reaches into whoever holds the entries.
class ListSource {
 public:
  virtual ~ListSource() = default;
  virtual std::size_t Count() const = 0;
};

// The entries of one kind. At gives null for an index the source no longer has (a list refilled
// from an older count): a reused row then clears itself.
template <class T>
class ListSourceOf : public ListSource {
 public:
  virtual const T* At(std::size_t index) const = 0;
};

// Entries read, at every ask, from a list someone else holds: the source never copies them and
// always shows the list as it is now. `entries` gives null when there is no list (the state went).
template <class T>
class ListReading final : public ListSourceOf<T> {
 public:
  using Entries = std::function<const std::vector<T>*()>;
  explicit ListReading(Entries entries) : entries_(std::move(entries)) {}

  std::size_t Count() const override {
    const std::vector<T>* list = entries_();
    return list != nullptr ? list->size() : 0;
  }
  const T* At(std::size_t index) const override {
    const std::vector<T>* list = entries_();
    return list != nullptr && index < list->size() ? &(*list)[index] : nullptr;
  }

 private:
  Entries entries_;
};

}  // namespace rorizar
