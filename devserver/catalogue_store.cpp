#include "catalogue_store.hpp"

#include <map>

namespace rorizar::devserver {

std::vector<RegionRow> CatalogueStore::Regions() {
  auto lock = db_.Lock();
  auto query = db_.Sql().Prepare("SELECT tid, name FROM regions ORDER BY tid");
  std::vector<RegionRow> rows;
  while (query.Step()) rows.push_back({static_cast<int>(query.Int(0)), query.Text(1)});
  return rows;
}

std::vector<MachineRow> CatalogueStore::Query(std::string_view where,
                                              const std::function<void(Statement&)>& bind) {
  // `where` is always one of this file's fixed texts; values travel as bound parameters.
  std::string sql =
      "SELECT m.id, m.external_number, m.region_tid, r.name, m.address, m.lat, m.lon, m.tariff, "
      "m.broken FROM machines m JOIN regions r ON r.tid = m.region_tid ";
  sql += where;
  sql += " ORDER BY m.external_number";
  auto lock = db_.Lock();
  auto query = db_.Sql().Prepare(sql);
  if (bind) bind(query);
  std::vector<MachineRow> rows;
  while (query.Step()) {
    MachineRow row;
    row.id = query.Int(0);
    row.externalNumber = static_cast<int>(query.Int(1));
    row.region = {static_cast<int>(query.Int(2)), query.Text(3)};
    row.address = query.Text(4);
    row.lat = query.Real(5);
    row.lon = query.Real(6);
    row.tariff = query.Real(7);
    row.broken = query.Int(8) != 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<MachineRow> CatalogueStore::Machines() {
  return Query("", nullptr);
}

std::vector<MachineRow> CatalogueStore::MachinesInBox(double minLat, double maxLat, double minLon,
                                                      double maxLon) {
  return Query("WHERE m.lat BETWEEN ? AND ? AND m.lon BETWEEN ? AND ?", [&](Statement& query) {
    query.Bind(1, minLat).Bind(2, maxLat).Bind(3, minLon).Bind(4, maxLon);
  });
}

std::optional<MachineRow> CatalogueStore::Machine(std::int64_t id) {
  auto rows = Query("WHERE m.id = ?", [&](Statement& query) { query.Bind(1, id); });
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

bool CatalogueStore::SetBroken(std::int64_t id, bool broken) {
  auto lock = db_.Lock();
  db_.Sql()
      .Prepare("UPDATE machines SET broken = ? WHERE id = ?")
      .Bind(1, broken ? 1 : 0)
      .Bind(2, id)
      .Run();
  return db_.Sql().Changes() > 0;
}

std::vector<ArticleRow> CatalogueStore::Articles(int regionTid) {
  auto lock = db_.Lock();
  auto query = db_.Sql().Prepare(
      "SELECT id, title, body, picture FROM articles WHERE region_tid = ? ORDER BY id");
  query.Bind(1, regionTid);
  std::vector<ArticleRow> rows;
  while (query.Step()) {
    rows.push_back({query.Int(0), query.Text(1), query.Text(2), query.Text(3)});
  }
  return rows;
}

std::vector<BannerRow> CatalogueStore::Banners(int regionTid) {
  auto lock = db_.Lock();
  auto query = db_.Sql().Prepare(
      "SELECT picture, COALESCE(article_id, 0) FROM banners WHERE region_tid = ? ORDER BY id");
  query.Bind(1, regionTid);
  std::vector<BannerRow> rows;
  while (query.Step()) rows.push_back({query.Text(0), query.Int(1)});
  return rows;
}

std::optional<ArticleRow> CatalogueStore::Article(std::int64_t id) {
  auto lock = db_.Lock();
  auto query = db_.Sql().Prepare("SELECT id, title, body, picture FROM articles WHERE id = ?");
  query.Bind(1, id);
  if (!query.Step()) return std::nullopt;
  return ArticleRow{query.Int(0), query.Text(1), query.Text(2), query.Text(3)};
}

std::optional<PictureRecipe> CatalogueStore::Picture(const std::string& name) {
  auto lock = db_.Lock();
  auto query = db_.Sql().Prepare(
      "SELECT format, width, height, from_rgb, to_rgb FROM pictures WHERE name = ?");
  query.Bind(1, name);
  if (!query.Step()) return std::nullopt;
  PictureRecipe recipe;
  recipe.format = query.Text(0) == "png" ? PictureFormat::Png : PictureFormat::Jpeg;
  recipe.width = static_cast<int>(query.Int(1));
  recipe.height = static_cast<int>(query.Int(2));
  recipe.fromRgb = static_cast<std::uint32_t>(query.Int(3));
  recipe.toRgb = static_cast<std::uint32_t>(query.Int(4));
  return recipe;
}

OperatorContacts CatalogueStore::Contacts() {
  auto lock = db_.Lock();
  auto query = db_.Sql().Prepare("SELECT name, value FROM settings");
  std::map<std::string, std::string> values;
  while (query.Step()) values[query.Text(0)] = query.Text(1);
  return {values["tel_support"], values["vk_support"], values["fb_support"], values["in_support"]};
}

}  // namespace rorizar::devserver
