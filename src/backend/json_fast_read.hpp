#pragma once

// The fast reader behind FromJson and FromJsonOverwrite (json.hpp). It walks the text once with
// simdjson's On-Demand parser and fills the record as it goes, without building a tree of the
// whole document first; for a large machine list that is most of the time and memory of reading.
//
// It takes only what the reference reader (json_read.hpp) takes, and gives the same record. Every
// value is looked at, the ones of unknown keys too, so nothing invalid hides in a part the record
// does not use. Whatever it does not take as it stands (text that is not JSON, a value of another
// type, a number out of range, unusual nesting) it refuses without a message of its own, and the
// reference reader reads the text again and says what is wrong, so every error message is the
// reference reader's.
//
// The On-Demand parser runs on the instruction set it was compiled for, so the reader is taken
// only in a build for AVX2 processors (RORIZAR_FAST_JSON_AVX2) and only on a processor that has it;
// otherwise it refuses every text and the reference reader (which picks its instructions at run
// time) does all the reading.

#include <boost/mp11/algorithm.hpp>
#include <boost/mp11/list.hpp>
#include <string_view>

#include "backend/records.hpp"

namespace rorizar::json_detail {

// The records the fast reader is built for: every record with a JSON form.
using FastReadRecords =
    boost::mp11::mp_list<UserInfo, User, Region, Regions, Rorizar, Vodomats, Water, Card,
                         UnbindCadrd, CardResp, BuyResp, Order, Orders, Stocks, Articles, Banner,
                         Cards, Points, RedirectURL>;

template <class T>
inline constexpr bool kFastReadable = boost::mp11::mp_contains<FastReadRecords, T>::value;

// Whether this build and this processor take the one-pass reader at all.
bool FastReaderRuns();

// Reads `text` over `record`; false, with `record` in any state, when it refuses the text.
template <class T>
bool FastRead(std::string_view text, T& record);

}  // namespace rorizar::json_detail
