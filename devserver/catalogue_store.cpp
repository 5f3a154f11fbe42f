/*
 * Answers catalogue questions from SQLite, keeping the machines in memory between changes.
 * Machines, MachinesInBox and Machine share one snapshot, which Load builds on first demand; the
 * other reads lock the database and query it on each call. SetBroken writes the row first and then
 * drops the snapshot, so the next reader loads a new one.
 */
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

std::shared_ptr<const MachineSnapshot> CatalogueStore::Load() {
  auto snapshot = std::make_shared<MachineSnapshot>();
  auto lock = db_.Lock();
  auto query = db_.Sql().Prepare(
      "SELECT m.id, m.external_number, m.region_tid, r.name, m.address, m.lat, m.lon, m.tariff, "
      "m.broken FROM machines m JOIN regions r ON r.tid = m.region_tid ORDER BY m.external_number");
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
    // The size before push_back is the index this row is about to get: 0 for the first, 1 for the
    // second. The id must be read before the row is moved away.
    snapshot->byId.emplace(row.id, snapshot->rows.size());
    snapshot->rows.push_back(std::move(row));
  }
  return snapshot;
}

std::shared_ptr<const MachineSnapshot> CatalogueStore::Machines() {
  // Holding the mutex through Load makes simultaneous first callers share one load instead of each
  // querying. If Load throws, snapshot_ stays empty and the next call tries again.
  std::lock_guard lock(snapshotMutex_);
  if (!snapshot_) snapshot_ = Load();
  return snapshot_;
}

// Limits are inclusive and compared as plain numbers, so a box across the 180th meridian finds
// nothing beyond it; the caller has to handle that case.
std::vector<MachineRow> CatalogueStore::MachinesInBox(double minLat, double maxLat, double minLon,
                                                      double maxLon) {
  const auto snapshot = Machines();
  std::vector<MachineRow> rows;
  for (const MachineRow& row : snapshot->rows) {
    if (row.lat >= minLat && row.lat <= maxLat && row.lon >= minLon && row.lon <= maxLon) {
      rows.push_back(row);
    }
  }
  return rows;
}

std::optional<MachineRow> CatalogueStore::Machine(std::int64_t id) {
  const auto snapshot = Machines();
  const auto found = snapshot->byId.find(id);
  if (found == snapshot->byId.end()) return std::nullopt;
  // Returned as a copy, so the caller does not depend on the snapshot staying alive.
  return snapshot->rows[found->second];
}

// Returns false when no machine has this id. SQLite counts a matched row even if its value stays
// the same, so marking a broken machine broken again still returns true.
bool CatalogueStore::SetBroken(std::int64_t id, bool broken) {
  bool changed = false;
  {
    // This scope releases the database before snapshotMutex_ is taken. Machines acquires the two
    // in the opposite order, so holding both here could deadlock.
    auto lock = db_.Lock();
    db_.Sql()
        .Prepare("UPDATE machines SET broken = ? WHERE id = ?")
        .Bind(1, broken ? 1 : 0)
        .Bind(2, id)
        .Run();
    // The count belongs to the connection's latest change, so it is read before another thread can
    // get the lock.
    changed = db_.Sql().Changes() > 0;
  }
  // Read afresh at the next request; requests under way finish with the list they started with.
  std::lock_guard lock(snapshotMutex_);
  // Dropping the snapshot before the update would let a reader load the old rows in between and
  // keep them.
  snapshot_.reset();
  return changed;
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
  // A banner that leads to no article has NULL in article_id and comes out with articleId 0.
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
  // The table's CHECK admits just 'png' and 'jpeg', so whatever is not the first is the second. A
  // third format would need a branch here too.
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
  // The values fill OperatorContacts by position, so their order must follow its fields. A setting
  // absent from the table yields an empty string.
  return {values["tel_support"], values["vk_support"], values["fb_support"], values["in_support"]};
}

}  // namespace rorizar::devserver
