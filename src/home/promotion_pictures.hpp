#pragma once

namespace rorizar {

class WebHandler;
struct Stocks;

// Asks for the picture of every article, then of every banner, without waiting and with nothing
// to do on arrival: the pictures only go into the cache, so that the rows find them there.
// Entries without an address are left out: a request for an empty address can never succeed,
// and a failed request would hold the customer in the no-network view for a picture that does
// not exist.
void PrefetchPromotionPictures(WebHandler& web, const Stocks& stocks);

}  // namespace rorizar
