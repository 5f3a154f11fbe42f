#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account_store.hpp"
#include "backend/records.hpp"
#include "catalogue_store.hpp"
#include "order_store.hpp"

namespace rorizar::devserver {

// The service's rows as the client's wire records, and request bodies read with the client's own
// JSON mapping, so that the service cannot drift from what the client reads and writes.

User UserRecord(const CustomerRow& customer, const OperatorContacts& contacts);
// With a token: the session record a sign-in answers. Without: only the customer, so that a
// client reading the reply over its session keeps its own token.
std::string UserInfoJson(const CustomerRow& customer, const OperatorContacts& contacts,
                         const std::string* token);

Rorizar MachineRecord(const MachineRow& machine);
std::string VodomatsJson(const std::vector<Rorizar>& machines);
std::string RegionsJson(const std::vector<RegionRow>& regions);
Order OrderRecord(const OrderRow& order);
std::string BuyRespJson(const OrderRow& order);
std::string OrdersJson(const std::vector<OrderRow>& orders);
std::string StocksJson(const std::vector<ArticleRow>& articles,
                       const std::vector<BannerRow>& banners, const std::string& baseAddress);
std::string CardRespJson(const std::string& formUrl);

// Reads a request body into a record. Text that is not a JSON object, a value of the wrong type,
// or a missing required key answers 400 with the reason (HttpError).
template <class T>
T ReadBody(std::string_view text, std::initializer_list<std::string_view> requiredKeys);

// Same, over an existing record: only the keys present change it.
template <class T>
void ReadBodyOver(std::string_view text, T& target);

// The keys of a JSON object text; throws HttpError(400) when it is no JSON object.
std::vector<std::string> ObjectKeys(std::string_view text);

}  // namespace rorizar::devserver
