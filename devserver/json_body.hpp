#pragma once

#include <simdjson.h>

#include <optional>
#include <string>
#include <string_view>

namespace rorizar::devserver {

// The key that appears twice in one object, anywhere in the value, or nullopt. Readers differ on
// which of two values wins ("last wins" here, "first wins" elsewhere), so a body that holds both
// can mean one thing to a check and another to what acts on it: such a body is refused.
std::optional<std::string> DuplicateKey(simdjson::dom::element value);
std::optional<std::string> DuplicateKey(simdjson::dom::object object);

// The JSON text as one canonical text: no white space, object keys in byte order, numbers in
// their shortest form, strings with one escaping. Two bodies that read as the same value give
// the same text, whatever their spacing, key order or escapes. nullopt for text that is not
// JSON or holds a duplicate key.
std::optional<std::string> CanonicalJson(std::string_view text);

}  // namespace rorizar::devserver
