#pragma once

#include "platform/customer_texts.hpp"
#include "platform/ui/component.hpp"

namespace rorizar {

// Tells the customer, in the scene's message pop-up and in the current language, what the code
// could not do for them; a scene without the pop-up only logs it.
void ShowNotice(const Component& owner, TextId id);

}  // namespace rorizar
