#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "platform/picture.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

// Receives a decoded picture, shared with the cache and every other view that shows it.
using PictureCallback = std::function<void(const std::shared_ptr<const Picture>& picture)>;

// A picture callback for a row that may be rebuilt before its picture arrives: `apply` runs
// only while `row` still lives, and a picture for a row that is gone is simply dropped.
template <class T, class F>
PictureCallback ForLivingRow(Weak<T> row, F apply) {
  return [row = std::move(row),
          apply = std::move(apply)](const std::shared_ptr<const Picture>& picture) {
    if (T* target = row.Get()) apply(*target, picture);
  };
}

}  // namespace rorizar
