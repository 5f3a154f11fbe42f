#pragma once

// The fast reader behind FromJson and FromJsonOverwrite (json.hpp). It walks the text once, in
// place, and fills the record as it goes: no tree of the document, no padded copy of the text
// and no buffers that outlive the call. For a large machine list the tree was most of the time
// and memory of reading.
//
// It takes only what the reference reader (json_read.hpp) takes, and gives the same record. Every
// value is looked at, the ones of unknown keys too, so nothing invalid hides in a part the record
// does not use. Whatever it does not take as it stands (text that is not JSON, a value of another
// type, a number out of range or hard to round, unusual nesting) it refuses without a message of
// its own, and the reference reader reads the text again and says what is wrong, so every error
// message is the reference reader's.
//
// It is plain portable code, so it runs the same in every build, the browser's included.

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

// Reads `text` over `record`; false, with `record` in any state, when it refuses the text.
template <class T>
bool FastRead(std::string_view text, T& record);

}  // namespace rorizar::json_detail
