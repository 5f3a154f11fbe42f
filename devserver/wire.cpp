/*
 * Turns stored rows into wire records and their JSON replies, and request bodies into records. On
 * the way out a row is copied field by field and ToJson writes the result; single and list replies
 * share one conversion, as BuyRespJson and OrdersJson do through OrderRecord. On the way in the
 * text is parsed twice: ObjectKeys checks its shape and keys, then the JSON mapping fills the
 * record. JsonError from the second pass is rethrown as HttpError 400, the status ObjectKeys uses
 * too. The state kept between calls is one parser per thread.
 */
#include "wire.hpp"

#include <simdjson.h>

#include <algorithm>

#include "backend/json.hpp"
#include "http_routes.hpp"
#include "json_body.hpp"

namespace rorizar::devserver {

User UserRecord(const CustomerRow& customer, const OperatorContacts& contacts) {
  User user;
  user.phone = customer.phone;
  user.region = Region{customer.regionTid, customer.regionName};
  user.birthday = customer.birthday;
  user.gender = customer.gender;
  user.fullname = customer.fullname;
  user.email = customer.email;
  user.tel_support = contacts.telSupport;
  user.vk_support = contacts.vkSupport;
  user.fb_support = contacts.fbSupport;
  user.in_support = contacts.inSupport;
  user.firstTime = customer.firstTime;
  // A float holds whole numbers exactly only up to 16777216; a larger balance may be rounded.
  user.pointsCount = static_cast<float>(customer.points);
  // The code is the customer's secret; it is never sent back.
  user.code = 0;
  user.smsMailing = customer.smsMailing;
  user.emailMailing = customer.emailMailing;
  // A customer without cards gets an empty list assigned, so the field is set either way.
  std::vector<Card> cards;
  for (const auto& card : customer.cards) cards.push_back(Card{card.mask, card.bindingId});
  user.cards = std::move(cards);
  return user;
}

std::string UserInfoJson(const CustomerRow& customer, const OperatorContacts& contacts,
                         const std::string* token) {
  const User user = UserRecord(customer, contacts);
  // The null pointer selects the short reply, not an empty string: a pointer to an empty token
  // still writes a session record.
  if (token) {
    UserInfo info;
    info.access_token = *token;
    info.user = user;
    return ToJson(info);
  }
  // The writer never leaves a field out, and an empty access_token read over a session would
  // sign the customer out; so the reply without a token holds the customer alone.
  return "{\"user\":" + ToJson(user) + "}";
}

Rorizar MachineRecord(const MachineRow& machine) {
  Rorizar record;
  record.map_lat = machine.lat;
  record.map_lon = machine.lon;
  record.address = machine.address;
  record.region = Region{machine.region.tid, machine.region.name};
  record.id = std::to_string(machine.id);
  record.externalNumber = machine.externalNumber;
  // The row gives no distance; a caller that has one must set it on the record before VodomatsJson
  // writes the list.
  record.distance = 0;
  record.waterCost = static_cast<float>(machine.tariff);
  return record;
}

std::string VodomatsJson(const std::vector<Rorizar>& machines) {
  Vodomats list;
  list.vodomats = machines;
  return ToJson(list);
}

std::string RegionsJson(const std::vector<RegionRow>& regions) {
  Regions list;
  for (const auto& region : regions) list.regions.push_back(Region{region.tid, region.name});
  return ToJson(list);
}

// With useBonus set, bonusSpent 30 and pointsEarned 5, pointsCount and bonusCount are both 30.
// With useBonus clear and bonusSpent 0 they are 5 and 0.
Order OrderRecord(const OrderRow& order) {
  Order record;
  // The wire id has 32 bits, so an id above 2147483647 would not come through unchanged.
  record.id = static_cast<std::int32_t>(order.id);
  record.amount = static_cast<float>(order.amount);
  record.payStatus = order.payStatus;
  record.waterStatus = order.waterStatus;
  // Points of the order: those it spends when paid with them, else those it earns.
  record.pointsCount = static_cast<float>(order.useBonus ? order.bonusSpent : order.pointsEarned);
  record.created = std::to_string(order.createdSeconds);
  record.useBonus = order.useBonus;
  record.bonusCount = static_cast<float>(order.bonusSpent);
  record.volume = static_cast<float>(order.volume);
  return record;
}

std::string BuyRespJson(const OrderRow& order) {
  BuyResp reply;
  reply.order = OrderRecord(order);
  return ToJson(reply);
}

std::string OrdersJson(const std::vector<OrderRow>& orders) {
  Orders list;
  for (const auto& order : orders) list.orders.push_back(OrderRecord(order));
  return ToJson(list);
}

// The paths are joined as plain text, so baseAddress must not end in a slash. A banner with
// articleId 7 links to baseAddress followed by /promo/7, whether or not article 7 is in the list.
std::string StocksJson(const std::vector<ArticleRow>& articles,
                       const std::vector<BannerRow>& banners, const std::string& baseAddress) {
  Stocks stocks;
  for (const auto& article : articles) {
    stocks.articles.push_back(
        Articles{article.title, article.body, baseAddress + "/pictures/" + article.picture});
  }
  for (const auto& banner : banners) {
    Banner record;
    record.imgUrl = baseAddress + "/pictures/" + banner.picture;
    record.bannerUrl = baseAddress + "/promo/" + std::to_string(banner.articleId);
    stocks.banners.push_back(std::move(record));
  }
  return ToJson(stocks);
}

std::string CardRespJson(const std::string& formUrl) {
  CardResp reply;
  reply.formUrl = formUrl;
  return ToJson(reply);
}

std::vector<std::string> ObjectKeys(std::string_view text) {
  thread_local simdjson::dom::parser parser;
  // simdjson reads a little past the end of its input, so the text is copied into a buffer with
  // the padding it needs.
  const simdjson::padded_string padded(text);
  simdjson::dom::object object;
  const auto error = parser.parse(padded).get(object);
  if (error == simdjson::INCORRECT_TYPE) throw HttpError(400, "the body must be a JSON object");
  if (error) throw HttpError(400, std::string("malformed JSON: ") + simdjson::error_message(error));
  // A duplicate slipped a 100-litre order past the volume check once: the check read one value
  // and the purchase another.
  if (const auto duplicate = DuplicateKey(object)) {
    throw HttpError(400, "duplicate key " + *duplicate);
  }
  // The parsed keys are views into the parser's buffers, which the next call on this thread
  // overwrites, so they are copied into strings.
  std::vector<std::string> keys;
  for (const auto field : object) keys.emplace_back(field.key);
  return keys;
}

template <class T>
T ReadBody(std::string_view text, std::initializer_list<std::string_view> requiredKeys) {
  const auto keys = ObjectKeys(text);
  for (const auto required : requiredKeys) {
    // Only presence is tested: a required key holding null passes here, and FromJson decides about
    // its value.
    if (std::find(keys.begin(), keys.end(), required) == keys.end()) {
      throw HttpError(400, "missing field " + std::string(required));
    }
  }
  try {
    return FromJson<T>(text);
  } catch (const JsonError& error) {
    throw HttpError(400, error.what());
  }
}

template <class T>
void ReadBodyOver(std::string_view text, T& target) {
  // Called for its exceptions alone; the keys are dropped because an overwrite has no required
  // ones. It runs first, so a refused body never reaches target.
  ObjectKeys(text);
  try {
    FromJsonOverwrite(text, target);
  } catch (const JsonError& error) {
    throw HttpError(400, error.what());
  }
}

// The templates are defined in this source file, so other files can link only against the types
// instantiated here. A new body record needs its own line.
template User ReadBody<User>(std::string_view, std::initializer_list<std::string_view>);
template Water ReadBody<Water>(std::string_view, std::initializer_list<std::string_view>);
template UnbindCadrd ReadBody<UnbindCadrd>(std::string_view,
                                           std::initializer_list<std::string_view>);
template void ReadBodyOver<User>(std::string_view, User&);

}  // namespace rorizar::devserver
