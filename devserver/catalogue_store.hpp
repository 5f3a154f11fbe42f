#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "database.hpp"
#include "pictures.hpp"

namespace rorizar::devserver {

struct RegionRow {
  int tid = 0;
  std::string name;
};

struct MachineRow {
  std::int64_t id = 0;
  int externalNumber = 0;
  RegionRow region;
  std::string address;
  double lat = 0;
  double lon = 0;
  double tariff = 0;
  bool broken = false;
};

struct ArticleRow {
  std::int64_t id = 0;
  std::string title;
  std::string body;
  std::string picture;
};

struct BannerRow {
  std::string picture;
  std::int64_t articleId = 0;
};

struct OperatorContacts {
  std::string telSupport;
  std::string vkSupport;
  std::string fbSupport;
  std::string inSupport;
};

// The machines as they are served, read from the database once and again only after a change
// (the admin endpoint's), so that requests for them wait neither for the database nor for one
// another. Never changed once made: a change makes a new one.
struct MachineSnapshot {
  std::vector<MachineRow> rows;  // ordered by the number printed on each
  std::unordered_map<std::int64_t, std::size_t> byId;
  // The all-machines reply, written by the first request that needs it.
  mutable std::once_flag replyOnce;
  mutable std::string reply;
};

// What the service sells and where: cities, machines with their tariffs, promotions and their
// pictures, and the operator's contacts.
class CatalogueStore {
 public:
  explicit CatalogueStore(Database& db) : db_(db) {}

  std::vector<RegionRow> Regions();
  // Every machine, ordered by the number printed on it.
  std::shared_ptr<const MachineSnapshot> Machines();
  // The machines inside a latitude and longitude box; the caller measures real distances.
  std::vector<MachineRow> MachinesInBox(double minLat, double maxLat, double minLon, double maxLon);
  std::optional<MachineRow> Machine(std::int64_t id);
  bool SetBroken(std::int64_t id, bool broken);

  std::vector<ArticleRow> Articles(int regionTid);
  std::vector<BannerRow> Banners(int regionTid);
  std::optional<ArticleRow> Article(std::int64_t id);
  std::optional<PictureRecipe> Picture(const std::string& name);

  OperatorContacts Contacts();

 private:
  std::shared_ptr<const MachineSnapshot> Load();
  Database& db_;
  std::mutex snapshotMutex_;
  std::shared_ptr<const MachineSnapshot>
      snapshot_;  // none until first asked for, or after a change
};

}  // namespace rorizar::devserver
