#pragma once

// Reading a large machine list without holding a parse of all of it at once. The reference
// parser builds a tree of the whole text, about fifteen bytes for every byte of text: for a
// network's worth of machines that is several times the list itself. Laid out as the service
// and our writer lay it out, {"vodomats":[ ... ]}, the list is read instead a batch of machines
// at a time, each batch parsed where it lies in the text, so that the parser's buffers stay the
// size of one batch and the text is never copied.

#include <string>

#include "backend/records.hpp"

namespace rorizar::json_detail {

// Reads `text` (left as it was) into `list`. False, with `list` untouched, when the text is
// small, not laid out that way or anything in it fails to read: the caller then reads it whole
// with the reference reader, which reads it the same way or says what is wrong. The text may get
// more room at its end (its buffer grows by the parser's padding when it has none to spare).
bool ReadVodomatsInBatches(std::string& text, Vodomats& list);

}  // namespace rorizar::json_detail
