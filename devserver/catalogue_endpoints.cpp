/*
 * Answers the GET requests for regions, machines, prices, promotions and pictures. Each handler
 * checks what it takes from the request, reads from the service's catalogue, accounts or pictures,
 * and writes a JSON, text, HTML or image reply; refusals are thrown as HttpError. The handlers
 * keep no state of their own, but the full machine list stores its finished reply text inside the
 * catalogue's snapshot, shared between requests. The registration function at the end ties paths
 * to handlers, and its patterns also limit what the picture and promotion handlers can receive.
 */
#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <numbers>
#include <string>

#include "endpoints.hpp"
#include "geo.hpp"
#include "text_escaping.hpp"
#include "wire.hpp"

namespace rorizar::devserver {

namespace {

constexpr double kNearRadiusMetres = 5000.0;

// The whole text must be a number: "55.7" passes, while "55.7x", " 55.7" and "+55.7" are refused.
// The finite check matters because `from_chars` accepts "nan", and a NaN would slip through both
// range comparisons. Both bounds are inclusive.
double NumberParam(const httplib::Request& request, const char* name, double low, double high) {
  if (!request.has_param(name)) throw HttpError(400, std::string("missing parameter ") + name);
  const auto text = request.get_param_value(name);
  double value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value < low ||
      value > high) {
    throw HttpError(400, std::string("parameter ") + name + " must be a number from " +
                             NumberText(low) + " to " + NumberText(high));
  }
  return value;
}

// Digits too many for 64 bits set `ec`, so an overflowing id is refused rather than cut down. Zero
// is accepted, negative numbers are not.
std::int64_t IdParam(const httplib::Request& request, const char* name) {
  if (!request.has_param(name)) throw HttpError(400, std::string("missing parameter ") + name);
  const auto text = request.get_param_value(name);
  std::int64_t value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < 0) {
    throw HttpError(400, std::string("parameter ") + name + " must be a whole number");
  }
  return value;
}

void AllMachines(Service& service, Call& call) {
  // Holding this pointer keeps one snapshot for the whole call. Simultaneous first requests wait
  // in `call_once` for a single writer, and if building the text throws, the next request tries
  // again.
  const auto snapshot = service.catalogue.Machines();
  // The same text for every request until the list changes: written once, not per request.
  std::call_once(snapshot->replyOnce, [&snapshot] {
    std::vector<Rorizar> machines;
    machines.reserve(snapshot->rows.size());
    for (const auto& row : snapshot->rows) machines.push_back(MachineRecord(row));
    snapshot->reply = VodomatsJson(machines);
  });
  // This pointer refers to the reply text but shares ownership of the snapshot, so the text stays
  // alive for as long as the response holds it, even after the catalogue moves to a newer list.
  ReplyJsonShared(call.response, 200,
                  std::shared_ptr<const std::string>(snapshot, &snapshot->reply));
}

void NearMachines(Service& service, Call& call) {
  const double lat = NumberParam(call.request, "lat", -90, 90);
  const double lon = NumberParam(call.request, "lng", -180, 180);

  // A box a little larger than the circle narrows the search; the distance decides.
  const double latSpan = kNearRadiusMetres * 1.01 / (kEarthRadiusMetres * std::numbers::pi / 180);
  // Degrees of longitude shrink towards the poles, so the box must widen: at latitude 60 the
  // cosine is 0.5, and a latitude span of about 0.045 degrees becomes about 0.09 of longitude.
  // Past roughly 87 degrees the cosine drops under 0.05, and the span becomes 180 instead of
  // dividing by nearly zero.
  const double cosLat = std::cos(lat * std::numbers::pi / 180);
  const double lonSpan = cosLat > 0.05 ? std::min(180.0, latSpan / cosLat) : 180.0;
  // A box crossing the 180th meridian would miss machines on its far side, so every machine is
  // measured instead. At latitude 60 and longitude 179.95 the edge would be about 180.04, which
  // takes this path.
  std::vector<MachineRow> candidates =
      lonSpan >= 180.0 || std::abs(lon) + lonSpan > 180.0
          ? service.catalogue.Machines()->rows
          : service.catalogue.MachinesInBox(lat - latSpan, lat + latSpan, lon - lonSpan,
                                            lon + lonSpan);

  std::vector<Rorizar> near;
  for (const auto& row : candidates) {
    const double metres = DistanceMetres(lat, lon, row.lat, row.lon);
    // Compares the unrounded distance, so 5000.4 metres is left out although it would round to
    // 5000.
    if (metres > kNearRadiusMetres) continue;
    auto record = MachineRecord(row);
    // Sorting below uses this rounded value, so machines at 120.2 and 120.4 metres count as
    // equally far.
    record.distance = static_cast<std::int32_t>(std::lround(metres));
    near.push_back(std::move(record));
  }
  // Equal distances keep the machines' natural order, so the list is the same on every call.
  std::stable_sort(near.begin(), near.end(),
                   [](const Rorizar& a, const Rorizar& b) { return a.distance < b.distance; });
  ReplyJson(call.response, 200, VodomatsJson(near));
}

// An unknown machine and one in another city get the same 404. The price goes out as a bare number
// in plain text, not JSON.
void WaterPrice(Service& service, Call& call) {
  const auto id = IdParam(call.request, "id");
  const auto city = IdParam(call.request, "city");
  const auto machine = service.catalogue.Machine(id);
  if (!machine || machine->region.tid != city) {
    // The client shows a refusal's text to the customer as it stands.
    throw HttpError(404, "Водомат не найден в этом городе");
  }
  call.response.status = 200;
  call.response.set_content(NumberText(machine->tariff), "text/plain; charset=utf-8");
}

// The city is the region stored in the customer's record, not a request parameter, so changing the
// profile changes what this returns.
void PromotionsOfCity(Service& service, Call& call) {
  const auto customer = service.accounts.Customer(call.customerId);
  if (!customer) throw HttpError(500, "customer record missing");
  ReplyJson(call.response, 200,
            StocksJson(service.catalogue.Articles(customer->regionTid),
                       service.catalogue.Banners(customer->regionTid), service.baseAddress));
}

void PictureFile(Service& service, Call& call) {
  const auto picture = service.pictures.Find(call.request.matches[1]);
  if (!picture) throw HttpError(404, "no such picture");
  call.response.status = 200;
  call.response.set_content(reinterpret_cast<const char*>(picture->bytes.data()),
                            picture->bytes.size(), picture->contentType.c_str());
  // 86400 seconds is one day: a picture replaced under the same name may still show its old
  // content for that long.
  call.response.set_header("Cache-Control", "public, max-age=86400");
}

// The result of `from_chars` needs no check because the route admits only 1 to 12 digits, and
// 999,999,999,999 fits easily in 64 bits. Widening that pattern would call for a check here.
void PromotionPage(Service& service, Call& call) {
  std::int64_t id = 0;
  const std::string text = call.request.matches[1];
  std::from_chars(text.data(), text.data() + text.size(), id);
  const auto article = service.catalogue.Article(id);
  if (!article) throw HttpError(404, "no such promotion");
  const std::string page =
      "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
      "<title>" +
      HtmlEscape(article->title) +
      "</title></head><body>"
      "<img src=\"/pictures/" +
      HtmlEscape(article->picture) +
      "\" alt=\"\" style=\"width:100%\">"
      "<h1>" +
      HtmlEscape(article->title) + "</h1><p>" + HtmlEscape(article->body) + "</p></body></html>";
  call.response.status = 200;
  call.response.set_content(page, "text/html; charset=utf-8");
}

}  // namespace

// The lambdas hold the service by reference, so it must outlive the router's use of them.
void AddCatalogueEndpoints(Router& router) {
  auto& service = router.Services();
  router.Get("/api/v1/regions", Access::Customer, [&service](Call& call) {
    ReplyJson(call.response, 200, RegionsJson(service.catalogue.Regions()));
  });
  router.Get("/api/v1/vodomats", Access::Customer,
             [&service](Call& call) { AllMachines(service, call); });
  // The pattern's `/?` makes the trailing slash optional.
  router.Get("/api/v1/vodomats/near/?", Access::Customer,
             [&service](Call& call) { NearMachines(service, call); });
  router.Get("/api/v1/water/price", Access::Customer,
             [&service](Call& call) { WaterPrice(service, call); });
  router.Get("/api/v1/stocks", Access::Customer,
             [&service](Call& call) { PromotionsOfCity(service, call); });
  // Pictures and promotion pages are fetched without the service's token, as any web address.
  router.Get(R"(/pictures/([a-z0-9-]{1,64}\.(?:png|jpg)))", Access::Anyone,
             [&service](Call& call) { PictureFile(service, call); });
  router.Get(R"(/promo/(\d{1,12}))", Access::Anyone,
             [&service](Call& call) { PromotionPage(service, call); });
}

}  // namespace rorizar::devserver
