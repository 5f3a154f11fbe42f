/*
 * Computes what the map shows, and where, from the zoom, the centre and the view's rectangle. The
 * centre is projected to tile coordinates; differences from it times kTile give layout units, with
 * y negated because tiles count southward and the screen upward. SetZoom and SetCenter normalise,
 * compare, store and then signal, and Pan ends in SetCenter. VisibleMarkers and MarkerAt fill the
 * same buffer, found_, and build the same image rectangles, so a tap hits what is drawn.
 */
#include "platform/ui/map_view.hpp"

#include <algorithm>
#include <cmath>

#include "platform/platform.hpp"
#include "platform/ui/scene_instance.hpp"
#include "platform/ui/view.hpp"

namespace rorizar {

namespace {

constexpr double kTile = MapView::kTileUnits;

// Floor rather than truncation brings negative values into the period too: Wrap(-1, 8) = -1 + 8 =
// 7.
double Wrap(double v, double period) {
  return v - std::floor(v / period) * period;
}

// Values in range come back untouched, free of rounding, which SetCenter's exact comparison relies
// on. 180 becomes -180, and 190 becomes 10 - 180 = -170.
double NormalLongitude(double longitude) {
  if (longitude >= -180.0 && longitude < 180.0) return longitude;
  return Wrap(longitude + 180.0, 360.0) - 180.0;
}

// A dark-blue pin with a white dot, 64 × 84 pixels like the layout's machine marker, so that
// the marker's size does not depend on whether that file could be read. Each pixel is sampled
// 4 × 4 times for smooth edges.
std::shared_ptr<Texture> DrawPin() {
  constexpr int w = 64;
  constexpr int h = 84;
  constexpr double cx = w / 2.0;
  constexpr double cy = h - 30.0;  // the head's centre, counted from the bottom row
  constexpr double r = 28.0;
  // 0: outside, 1: the pin's body, 2: the white dot.
  auto part = [&](double x, double y) {
    const double d = std::hypot(x - cx, y - cy);
    // Tested before the body, because the dot lies inside the head and would otherwise be taken
    // for it.
    if (d <= 10.0) return 2;
    if (d <= r) return 1;
    // The tip: from where the head is widest down to the bottom centre, tangent-free but narrow.
    if (y < cy && y >= 1.0 && std::abs(x - cx) < (y - 1.0) / (cy - 1.0) * r * 0.8) return 1;
    return 0;
  };
  auto texture = Texture::Create(w, h);
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, 0u);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int body = 0;
      int dot = 0;
      for (int sy = 0; sy < 4; ++sy) {
        for (int sx = 0; sx < 4; ++sx) {
          // Samples sit at the centres of a 4 × 4 grid inside the pixel, at offsets 0.125, 0.375,
          // 0.625 and 0.875.
          const int p = part(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
          body += p == 1;
          dot += p == 2;
        }
      }
      const int covered = body + dot;
      // An untouched pixel stays transparent, and channel never divides by zero.
      if (covered == 0) continue;
      // The dot's white blends into the body's blue by how much of the pixel each covers.
      auto channel = [&](int blue, int white) { return (blue * body + white * dot) / covered; };
      // Alpha is the share of the 16 samples covered: 8 of them give 8 * 255 / 16 = 127.
      const std::uint32_t a = static_cast<std::uint32_t>(covered * 255 / 16);
      px[static_cast<std::size_t>(y) * w + x] =
          (a << 24) | (static_cast<std::uint32_t>(channel(0x0F, 255)) << 16) |
          (static_cast<std::uint32_t>(channel(0x1C, 255)) << 8) |
          static_cast<std::uint32_t>(channel(0x44, 255));
    }
  }
  texture->SetPixels32(std::move(px));
  texture->Apply();
  return texture;
}

}  // namespace

// Drawn on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const std::shared_ptr<Texture>& BuiltInMarkerTexture() {
  static const std::shared_ptr<Texture> pin = DrawPin();
  return pin;
}

std::shared_ptr<Texture> LoadLayoutTexture(Platform& platform, const std::string& file,
                                           std::string& error) {
  // Only files inside the layout's folder: the name comes from data.
  if (file.empty() || file.front() == '/' || file.find("..") != std::string::npos) {
    error = "not a file of the layout";
    return nullptr;
  }
  const auto bytes = platform.app.ReadFile(platform.app.ReadOnlyFolder() + "/" + file);
  if (!bytes) {
    error = "the file cannot be read";
    return nullptr;
  }
  std::shared_ptr<Picture> picture = platform.pictures.Decode(*bytes, error);
  if (!picture || picture->Empty()) {
    // The decoder's own reason is kept when it gave one.
    if (error.empty()) error = "an empty picture";
    return nullptr;
  }
  return std::make_shared<Texture>(std::move(picture));
}

MapView::MapView() : markers_(*this), location_(*this) {}

MapView::~MapView() = default;

MapView* MapView::Instance() {
  return SceneInstance<MapView>();
}

// Writes zoom_ and center_ directly, so the starting position raises no signals. A startZoom of 25
// becomes 20. When the image fails to load, defaultTexture_ stays null and DefaultMarkerTexture
// falls back to the pin.
void MapView::Awake() {
  zoom_ = std::clamp(startZoom, kMinZoom, kMaxZoom);
  center_ = GeoPosition{std::clamp(startLatitude, -kMaxMercatorLatitude, kMaxMercatorLatitude),
                        NormalLongitude(startLongitude)};
  if (defaultMarkerImage.empty()) return;
  std::string error;
  defaultTexture_ = LoadLayoutTexture(platform(), defaultMarkerImage, error);
  if (!defaultTexture_) {
    platform().log.Warning("Map view: the default marker image " + defaultMarkerImage +
                           " cannot be used (" + error + "); the built-in pin is used");
  }
}

void MapView::Update() {
  location_.Follow();
}

// Other code may share the markers and outlive the map, so they are taken off it here.
void MapView::OnDestroy() {
  markers_.RemoveAll();
}

const std::shared_ptr<Texture>& MapView::DefaultMarkerTexture() const {
  return defaultTexture_ ? defaultTexture_ : BuiltInMarkerTexture();
}

void MapView::SetZoom(int zoom) {
  zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
  // Compared after clamping: ZoomIn at level 20 asks for 21, gets 20 and raises nothing.
  if (zoom == zoom_) return;
  zoom_ = zoom;
  onZoomChanged.Emit();
}

void MapView::SetCenter(GeoPosition center) {
  // A NaN would pass through the clamp and never compare equal, so such input leaves the centre as
  // it was.
  if (!std::isfinite(center.latitude) || !std::isfinite(center.longitude)) return;
  center.latitude = std::clamp(center.latitude, -kMaxMercatorLatitude, kMaxMercatorLatitude);
  center.longitude = NormalLongitude(center.longitude);
  // Compared after normalising, so longitude 190 raises nothing when the centre is already at
  // -170.
  if (center.latitude == center_.latitude && center.longitude == center_.longitude) return;
  // Stored before the signal, so handlers that read center() get the new value.
  center_ = center;
  onCenterChanged.Emit();
}

Rect MapView::ViewRect() const {
  return view().RectInRoot();
}

TileCoordinates MapView::CenterTile() const {
  return ProjectToTile(center_.longitude, center_.latitude, zoom_);
}

Vec2 MapView::TileToScreen(double tileX, double tileY, const TileCoordinates& c,
                           const Rect& rect) const {
  // At zoom 3 the world is 8 tiles wide. With the centre at x = 7.9 and a position at 0.1, dx is
  // -7.8; the nearest copy adds 8, giving 0.2 tiles or 25.6 units to the right.
  const double world = std::ldexp(1.0, zoom_);
  double dx = tileX - c.x;
  // The copy of the world nearest the centre.
  dx -= std::round(dx / world) * world;
  // Not wrapped: the world repeats only from east to west.
  const double dy = tileY - c.y;
  return Vec2{static_cast<float>(rect.x + rect.width / 2.0 + dx * kTile),
              static_cast<float>(rect.y + rect.height / 2.0 - dy * kTile)};
}

Vec2 MapView::GeoToScreen(double longitude, double latitude) const {
  const TileCoordinates t = ProjectToTile(longitude, latitude, zoom_);
  return TileToScreen(t.x, t.y, CenterTile(), ViewRect());
}

GeoPosition MapView::ScreenToGeo(Vec2 point) const {
  const Rect rect = ViewRect();
  const TileCoordinates c = CenterTile();
  TileCoordinates t;
  t.x = c.x + (point.x - (rect.x + rect.width / 2.0)) / kTile;
  t.y = c.y - (point.y - (rect.y + rect.height / 2.0)) / kTile;
  GeoPosition g = TileToGeo(t, zoom_);
  // A point past the world's side edge gives a tile x outside the world, hence a longitude outside
  // the usual range.
  g.longitude = NormalLongitude(g.longitude);
  return g;
}

// Tests the position alone: a marker standing outside whose image reaches in does not count.
bool MapView::InsideView(double longitude, double latitude) const {
  return ViewRect().Contains(GeoToScreen(longitude, latitude));
}

void MapView::Pan(Vec2 delta) {
  // Without this, the trip through the projection and back could shift the centre by rounding and
  // raise a signal for no movement.
  if (delta.x == 0 && delta.y == 0) return;
  const double world = std::ldexp(1.0, zoom_);
  TileCoordinates c = CenterTile();
  // The centre moves against the pointer: a drag of 64 units to the right lowers x by half a tile.
  // x wraps around the world, while y stops at its north and south edges.
  c.x = Wrap(c.x - delta.x / kTile, world);
  c.y = std::clamp(c.y + delta.y / kTile, 0.0, world);
  SetCenter(TileToGeo(c, zoom_));
}

void MapView::VisibleMarkers(std::vector<DrawnMarker>& out) {
  out.clear();
  const Rect rect = ViewRect();
  // Written as a negated comparison so that a NaN size returns here too.
  if (!(rect.width > 0) || !(rect.height > 0) || markers_.Count() == 0) return;
  const TileCoordinates c = CenterTile();
  // A position up to one image beyond the edge may still show part of its image.
  const double margin = markers_.MaxImageExtent() / kTile;
  const double halfW = rect.width / 2.0 / kTile + margin;
  const double halfH = rect.height / 2.0 / kTile + margin;
  found_.clear();
  // The box is not wrapped, so near the date line it may run below 0 or past the world's width.
  // The positions found are used as they come, relative to c.
  markers_.index().Query(zoom_, c.x - halfW, c.y - halfH, c.x + halfW, c.y + halfH, found_);
  for (const MarkerIndex::Found& f : found_) {
    MapMarker& m = *f.marker;
    // SetEnabled does not notify the map, so switched-off markers are dropped here.
    if (!m.enabled()) continue;
    const Vec2 p{static_cast<float>(rect.x + rect.width / 2.0 + (f.x - c.x) * kTile),
                 static_cast<float>(rect.y + rect.height / 2.0 - (f.y - c.y) * kTile)};
    const Rect image = m.ImageRect(p);
    // The query's margin is generous; this is the exact test. An image that merely touches the
    // edge is left out.
    if (image.x >= rect.x + rect.width || image.x + image.width <= rect.x ||
        image.y >= rect.y + rect.height || image.y + image.height <= rect.y) {
      continue;
    }
    const auto& texture = m.texture() ? m.texture() : DefaultMarkerTexture();
    // The marker goes out as a raw pointer, so the list must not be used after markers are
    // removed.
    out.push_back(DrawnMarker{&m, image, texture->picture()});
  }
  std::sort(out.begin(), out.end(), [](const DrawnMarker& a, const DrawnMarker& b) {
    return a.marker->drawOrder() < b.marker->drawOrder();
  });
}

std::shared_ptr<MapMarker> MapView::MarkerAt(Vec2 point) {
  const Rect rect = ViewRect();
  // A point outside the view hits nothing, even where a marker's image extends past the edge.
  if (!rect.Contains(point) || markers_.Count() == 0) return nullptr;
  const TileCoordinates c = CenterTile();
  const double margin = markers_.MaxImageExtent() / kTile;
  const double px = c.x + (point.x - (rect.x + rect.width / 2.0)) / kTile;
  const double py = c.y - (point.y - (rect.y + rect.height / 2.0)) / kTile;
  found_.clear();
  // Searches around the tapped point, not the whole view: with a largest image extent of 64 units
  // the margin is half a tile.
  markers_.index().Query(zoom_, px - margin, py - margin, px + margin, py + margin, found_);
  MapMarker* best = nullptr;
  for (const MarkerIndex::Found& f : found_) {
    MapMarker& m = *f.marker;
    if (!m.enabled()) continue;
    const Vec2 p{static_cast<float>(rect.x + rect.width / 2.0 + (f.x - c.x) * kTile),
                 static_cast<float>(rect.y + rect.height / 2.0 - (f.y - c.y) * kTile)};
    if (!m.ImageRect(p).Contains(point)) continue;
    // The highest draw order wins, which is the marker VisibleMarkers puts last and so on top.
    if (best == nullptr || m.drawOrder() > best->drawOrder()) best = &m;
  }
  // Turns the raw pointer into shared ownership, so the caller can keep the marker through its own
  // removal.
  return best != nullptr ? best->weak_from_this().lock() : nullptr;
}

bool MapView::Tap(Vec2 point) {
  if (std::shared_ptr<MapMarker> marker = MarkerAt(point)) {
    // `marker` keeps it alive while a handler removes it from the map.
    marker->onClick.Emit(*marker);
    return true;
  }
  onMapClick.Emit();
  return false;
}

void MapView::VisibleTiles(std::vector<VisibleTile>& out) const {
  out.clear();
  const Rect rect = ViewRect();
  if (!(rect.width > 0) || !(rect.height > 0)) return;
  const TileCoordinates c = CenterTile();
  const int world = 1 << zoom_;
  const double left = c.x - rect.width / 2.0 / kTile;
  const double top = c.y - rect.height / 2.0 / kTile;
  const int x0 = static_cast<int>(std::floor(left));
  // The small subtraction avoids an extra column when the edge falls exactly on a tile border: a
  // right edge at 5.0 ends with tile 4.
  const int x1 = static_cast<int>(std::floor(c.x + rect.width / 2.0 / kTile - 1e-9));
  // Rows are cut to the world, but columns may run past it and are wrapped below.
  const int y0 = std::max(0, static_cast<int>(std::floor(top)));
  const int y1 =
      std::min(world - 1, static_cast<int>(std::floor(c.y + rect.height / 2.0 / kTile - 1e-9)));
  for (int ty = y0; ty <= y1; ++ty) {
    for (int tx = x0; tx <= x1; ++tx) {
      VisibleTile t;
      t.zoom = zoom_;
      // The remainder of a negative number is negative in C++, hence the added world: at zoom 3,
      // tx = -1 gives (-1 + 8) % 8 = 7.
      t.x = ((tx % world) + world) % world;
      t.y = ty;
      // Placed by the unwrapped tx, so repeated copies of the world lie side by side. The
      // rectangle's y is its lower edge, which is tile row ty + 1.
      t.rect = Rect{static_cast<float>(rect.x + rect.width / 2.0 + (tx - c.x) * kTile),
                    static_cast<float>(rect.y + rect.height / 2.0 - (ty + 1 - c.y) * kTile),
                    static_cast<float>(kTile), static_cast<float>(kTile)};
      out.push_back(t);
    }
  }
}

}  // namespace rorizar
