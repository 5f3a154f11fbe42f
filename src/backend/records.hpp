#pragma once

// The records exchanged with the service and kept in the local store. Field names, order and
// types are the wire format: the JSON keys are the field names as spelled here.
//
// Absent and empty. Several consumers treat "not sent" differently from "sent empty": a session
// without any token sends "0" in the token header while an empty token is sent empty; a bound
// card is charged only when `cardBindingId` is present; the support phone, a machine's city and
// the customer's city are used only when present. So that the difference survives every record
// the same way:
// - every string field is `std::optional<std::string>` and every nested record is
//   `std::optional<Record>`; a constructor default makes the field present from the start
//   (`access_token`, `phone`, `region` of a customer, `user`), and JSON `null` makes it absent;
// - a list that a record constructs empty (the machine, order, city and promotion lists, and
//   `Cards::cards`) is a plain `std::vector`: it is never absent, and `null` empties it;
//   `User::cards` has no default and is `std::optional<std::vector<Card>>`;
// - numbers and bools are always present; `null` sets them to 0 / false.
// Writing never shows absence: an absent string is written as "", an absent list as [] and an
// absent record as an object of that record's defaults.

#include <boost/describe/class.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backend/record_defaults.hpp"
#include "platform/date_time.hpp"
#include "platform/log.hpp"
#include "platform/picture.hpp"
#include "platform/wall_clock.hpp"

namespace rorizar {

// A city.
struct Region {
  std::int32_t tid = 0;
  std::optional<std::string> name;

  friend bool operator==(const Region&, const Region&) = default;
};
BOOST_DESCRIBE_STRUCT(Region, (), (tid, name))

struct Regions {
  std::vector<Region> regions;

  friend bool operator==(const Regions&, const Regions&) = default;
};
BOOST_DESCRIBE_STRUCT(Regions, (), (regions))

struct UnbindCadrd;

// A bank card bound to the account.
struct Card {
  std::optional<std::string> mask;
  std::optional<std::string> bindingId;

  // The body that asks the service to unbind this card.
  UnbindCadrd Unbind() const;
  friend bool operator==(const Card&, const Card&) = default;
};
BOOST_DESCRIBE_STRUCT(Card, (), (mask, bindingId))

struct UnbindCadrd {
  std::optional<std::string> cardBindingId;

  UnbindCadrd() = default;
  explicit UnbindCadrd(const Card& card);
  friend bool operator==(const UnbindCadrd&, const UnbindCadrd&) = default;
};
BOOST_DESCRIBE_STRUCT(UnbindCadrd, (), (cardBindingId))

// The customer.
struct User {
  std::optional<std::string> phone = RecordDefaults::Phone();
  std::optional<Region> region = Region{5, "Пермь"};
  std::optional<std::string> birthday;
  std::optional<std::string> gender;
  std::optional<std::string> fullname;
  std::optional<std::string> email;
  std::optional<std::string> tel_support;
  std::optional<std::string> vk_support;
  std::optional<std::string> fb_support;
  std::optional<std::string> in_support;
  bool firstTime = true;
  float pointsCount = 0;
  std::int32_t code = 0;
  bool smsMailing = false;
  bool emailMailing = false;
  std::optional<std::vector<Card>> cards;

  friend bool operator==(const User&, const User&) = default;
};
BOOST_DESCRIBE_STRUCT(User, (),
                      (phone, region, birthday, gender, fullname, email, tel_support, vk_support,
                       fb_support, in_support, firstTime, pointsCount, code, smsMailing,
                       emailMailing, cards))

// The session: an empty token means signed out.
struct UserInfo {
  std::optional<std::string> access_token = RecordDefaults::AccessToken();
  std::optional<User> user = User{};

  // Every session counts as filled; the profile-completion branch that asks it never runs.
  bool isFilled() const { return true; }
  friend bool operator==(const UserInfo&, const UserInfo&) = default;
};
BOOST_DESCRIBE_STRUCT(UserInfo, (), (access_token, user))

// A vending machine.
struct Rorizar {
  double map_lat = 0;
  double map_lon = 0;
  std::optional<std::string> address;
  std::optional<Region> region;
  std::optional<std::string> id;
  std::int32_t externalNumber = 0;
  std::int32_t distance = 0;
  float waterCost = 0;

  // Machines are ordered by the number printed on them; any machine sorts after none.
  int CompareTo(const Rorizar* compareVodomat) const;
  friend bool operator==(const Rorizar&, const Rorizar&) = default;
};
BOOST_DESCRIBE_STRUCT(Rorizar, (),
                      (map_lat, map_lon, address, region, id, externalNumber, distance, waterCost))

struct Vodomats {
  std::vector<Rorizar> vodomats;

  friend bool operator==(const Vodomats&, const Vodomats&) = default;
};
BOOST_DESCRIBE_STRUCT(Vodomats, (), (vodomats))

// A purchase request.
struct Water {
  std::int32_t volume = 0;
  std::int32_t idVodomat = 0;
  bool useBonus = false;
  std::optional<std::string> cardBindingId;

  friend bool operator==(const Water&, const Water&) = default;
};
BOOST_DESCRIBE_STRUCT(Water, (), (volume, idVodomat, useBonus, cardBindingId))

// The address of the payment provider's card form.
struct CardResp {
  std::optional<std::string> formUrl;

  friend bool operator==(const CardResp&, const CardResp&) = default;
};
BOOST_DESCRIBE_STRUCT(CardResp, (), (formUrl))

struct Order {
  std::int32_t id = 0;
  float amount = 0;
  std::optional<std::string> payStatus;
  std::optional<std::string> waterStatus;
  float pointsCount = 0;
  // Seconds since 1970-01-01 00:00:00 UTC as decimal text.
  std::optional<std::string> created;
  bool useBonus = false;
  float bonusCount = 0;
  float volume = 0;

  // `created` in the device's local time. Throws std::invalid_argument when `created` is absent
  // or not a decimal number: showing some other date would pass off a broken reply as a real one.
  DateTime GetTimeCreated(const WallClock& clock) const;
  void PrintOrder(Log& log) const;
  friend bool operator==(const Order&, const Order&) = default;
};
BOOST_DESCRIBE_STRUCT(Order, (),
                      (id, amount, payStatus, waterStatus, pointsCount, created, useBonus,
                       bonusCount, volume))

struct BuyResp {
  std::optional<Order> order;

  friend bool operator==(const BuyResp&, const BuyResp&) = default;
};
BOOST_DESCRIBE_STRUCT(BuyResp, (), (order))

struct Orders {
  std::vector<Order> orders;

  friend bool operator==(const Orders&, const Orders&) = default;
};
BOOST_DESCRIBE_STRUCT(Orders, (), (orders))

// One article of the promotions.
struct Articles {
  std::optional<std::string> title;
  std::optional<std::string> body;
  std::optional<std::string> imgUrl;  // absolute address of the picture

  friend bool operator==(const Articles&, const Articles&) = default;
};
BOOST_DESCRIBE_STRUCT(Articles, (), (title, body, imgUrl))

struct Banner {
  std::optional<std::string> imgUrl;     // absolute address of the picture
  std::optional<std::string> bannerUrl;  // opened when the banner is tapped

  friend bool operator==(const Banner&, const Banner&) = default;
};
BOOST_DESCRIBE_STRUCT(Banner, (), (imgUrl, bannerUrl))

struct Stocks {
  std::vector<Articles> articles;
  std::vector<Banner> banners;

  friend bool operator==(const Stocks&, const Stocks&) = default;
};
BOOST_DESCRIBE_STRUCT(Stocks, (), (articles, banners))

struct Cards {
  std::vector<Card> cards;

  friend bool operator==(const Cards&, const Cards&) = default;
};
BOOST_DESCRIBE_STRUCT(Cards, (), (cards))

struct Points {
  std::int32_t points = 0;

  Points() = default;
  explicit Points(std::int32_t value) : points(value) {}
  friend bool operator==(const Points&, const Points&) = default;
};
BOOST_DESCRIBE_STRUCT(Points, (), (points))

struct RedirectURL {
  std::optional<std::string> redirectUrl;

  friend bool operator==(const RedirectURL&, const RedirectURL&) = default;
};
BOOST_DESCRIBE_STRUCT(RedirectURL, (), (redirectUrl))

// A picture of the image cache under the exact address it was requested with. Held in memory
// only: it has no JSON form, and the JSON mapping refuses it at compile time.
struct CachedImage {
  std::string imgUrl;
  std::shared_ptr<const Picture> texture;

  CachedImage() = default;
  CachedImage(std::string url, std::shared_ptr<const Picture> picture)
      : imgUrl(std::move(url)), texture(std::move(picture)) {}
};
BOOST_DESCRIBE_STRUCT(CachedImage, (), (imgUrl, texture))

}  // namespace rorizar
