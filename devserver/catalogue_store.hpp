#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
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

// What the service sells and where: cities, machines with their tariffs, promotions and their
// pictures, and the operator's contacts.
class CatalogueStore {
 public:
  explicit CatalogueStore(Database& db) : db_(db) {}

  std::vector<RegionRow> Regions();
  // Every machine, ordered by the number printed on it.
  std::vector<MachineRow> Machines();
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
  std::vector<MachineRow> Query(std::string_view where,
                                const std::function<void(Statement&)>& bind);
  Database& db_;
};

}  // namespace rorizar::devserver
