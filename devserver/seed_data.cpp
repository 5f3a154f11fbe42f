/*
 * Fills a new database with cities, their machines, articles, banners, picture recipes and support
 * contacts. SeedDatabase walks a fixed list of cities and passes one random generator through
 * SeedCity, so each draw depends on those before it: adding, removing or reordering a draw changes
 * the machines that follow. Articles and banners refer to their pictures by name, and a banner
 * also holds the id of the article inserted just before it. The tables must already exist, and no
 * transaction is opened here.
 */
#include "seed_data.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

namespace rorizar::devserver {

namespace {

// The machine count applies only when no total is requested. The tid also feeds the machine
// numbers, picture names and colours, so it must be unique.
struct City {
  int tid;
  const char* name;
  double lat;
  double lon;
  int machines;
  std::vector<const char*> streets;
};

const std::vector<City>& Cities() {
  // The order matters: cities draw from the generator in turn, and the first ones take the
  // remainder when a requested total does not divide evenly.
  static const std::vector<City> cities = {
      {1,
       "Екатеринбург",
       56.8389,
       60.6057,
       70,
       {"ул. Малышева", "ул. Вайнера", "ул. 8 Марта", "ул. Белинского", "ул. Челюскинцев",
        "ул. Радищева", "пр-т Ленина", "ул. Куйбышева", "ул. Луначарского", "ул. Свердлова",
        "ул. Щорса", "ул. Академика Бардина"}},
      {2,
       "Казань",
       55.7963,
       49.1088,
       65,
       {"ул. Баумана", "ул. Кремлёвская", "ул. Пушкина", "ул. Декабристов", "ул. Чистопольская",
        "пр-т Ямашева", "ул. Островского", "ул. Габдуллы Тукая", "ул. Карла Маркса", "пр-т Победы",
        "ул. Адоратского"}},
      {3,
       "Уфа",
       54.7351,
       55.9587,
       55,
       {"ул. Коммунистическая", "ул. Айская", "ул. Менделеева", "ул. Российская", "пр-т Октября",
        "ул. Ленина", "ул. Гафури", "ул. Рихарда Зорге", "ул. Бакалинская", "ул. Пушкина"}},
      {4,
       "Челябинск",
       55.1598,
       61.4025,
       60,
       {"ул. Кирова", "ул. Труда", "Свердловский пр-т", "ул. Братьев Кашириных", "ул. Молдавская",
        "пр-т Победы", "ул. Воровского", "Комсомольский пр-т", "ул. Энтузиастов", "ул. Гагарина"}},
      {5,
       "Пермь",
       58.0105,
       56.2502,
       120,
       {"ул. Сибирская", "ул. Екатерининская", "ул. Петропавловская", "ул. Монастырская",
        "ул. Героев Хасана", "ул. Революции", "ул. Пушкина", "ул. Ленина", "Комсомольский пр-т",
        "ул. Стахановская", "ул. Мильчакова", "ул. Куйбышева", "ул. Попова", "ул. Уинская",
        "ш. Космонавтов", "ул. Подлесная", "ул. Ласьвинская", "ул. Юрша"}},
      {6,
       "Ижевск",
       56.8527,
       53.2115,
       55,
       {"ул. Пушкинская", "ул. Удмуртская", "ул. Кирова", "ул. Ленина", "ул. Холмогорова",
        "ул. 10 лет Октября", "ул. Карла Маркса", "ул. Ворошилова", "ул. Петрова", "ул. Майская"}},
  };
  return cities;
}

// A fixed generator of our own, so that the seed is the same on every platform and library
// version (std:: distributions are not).
class SplitMix {
 public:
  // The whole state is one 64-bit number, so equal seeds give equal sequences. Unsigned arithmetic
  // wraps around by definition, which the mixing relies on.
  explicit SplitMix(std::uint64_t state) : state_(state) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2 to the 53rd: the
  // result is at least 0 and below 1.
  double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
  // Gives 0 to n - 1; n must be positive. The bias of the remainder is negligible for the small
  // ranges used here.
  int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

constexpr double kMetresPerDegree = 111195.0;
// Machines stand within this distance of their city's centre.
constexpr double kCityRadiusMetres = 9000.0;
constexpr std::array kTariffs = {3.5, 4.0, 4.5, 5.0, 5.5};
// Every such machine of a city is out of order, so that the cancelled path exists in plain data.
constexpr int kBrokenEvery = 41;

struct Promotion {
  const char* title;
  const char* body;
};

constexpr std::array<Promotion, 3> kArticles = {{
    {"Бонусы за каждый литр",
     "Оплачивайте воду банковской картой в приложении и получайте 5% от суммы бонусными "
     "баллами. Баллами можно оплатить следующую покупку целиком."},
    {"Скидка по выходным",
     "В субботу и воскресенье литр воды в водоматах города стоит дешевле. Акция действует до "
     "конца месяца."},
    {"Новые водоматы рядом с вами",
     "Мы открыли новые водоматы в вашем районе. Найдите ближайший на карте в приложении."},
}};

constexpr std::array<std::uint32_t, 6> kPalette = {0x0F1C44, 0x66AC2C, 0x1E88E5,
                                                   0x00ACC1, 0xF4511E, 0x8E24AA};

// Stores only the recipe, not image bytes. Colours are widened to a signed 64-bit value for
// binding.
void InsertPicture(Connection& sql, const std::string& name, const char* format, int width,
                   int height, std::uint32_t from, std::uint32_t to) {
  sql.Prepare(
         "INSERT INTO pictures(name, format, width, height, from_rgb, to_rgb) VALUES(?, ?, ?, "
         "?, ?, ?)")
      .Bind(1, name)
      .Bind(2, format)
      .Bind(3, width)
      .Bind(4, height)
      .Bind(5, static_cast<std::int64_t>(from))
      .Bind(6, static_cast<std::int64_t>(to))
      .Run();
}

void SeedCity(Connection& sql, const City& city, int machines, SplitMix& random) {
  sql.Prepare("INSERT INTO regions(tid, name, centre_lat, centre_lon) VALUES(?, ?, ?, ?)")
      .Bind(1, city.tid)
      .Bind(2, city.name)
      .Bind(3, city.lat)
      .Bind(4, city.lon)
      .Run();

  // Prepared once and reused for each machine, which is why the loop ends with a reset.
  auto machine = sql.Prepare(
      "INSERT INTO machines(external_number, region_tid, address, lat, lon, tariff, broken) "
      "VALUES(?, ?, ?, ?, ?, ?, ?)");
  // A city's machines are numbered after its identifier; a city of more than 999 gets wider
  // numbers, so that numbers stay unique.
  const int numbers = machines <= 999 ? 1000 : 10000000;
  for (int i = 0; i < machines; ++i) {
    // Uniform over the disc: the square root keeps the outskirts from being sparse.
    const double r = kCityRadiusMetres * std::sqrt(random.Unit());
    // The draws stand in separate statements on purpose: within one expression their order could
    // differ between compilers, and the seed with it.
    const double angle = 2 * std::numbers::pi * random.Unit();
    const double lat = city.lat + r * std::cos(angle) / kMetresPerDegree;
    // A degree of longitude shrinks with the cosine of the latitude: at 58 degrees it is about 59
    // km instead of 111. Without the division the disc would be squeezed from east to west.
    const double lon =
        city.lon +
        r * std::sin(angle) / (kMetresPerDegree * std::cos(city.lat * std::numbers::pi / 180));
    std::string address = city.streets[random.Below(static_cast<int>(city.streets.size()))];
    address += ", " + std::to_string(1 + random.Below(180));
    // About one address in six gets a building part from 1 to 4, and only then is the second
    // number drawn.
    if (random.Below(6) == 0) address += "к" + std::to_string(1 + random.Below(4));
    const double tariff = kTariffs[random.Below(static_cast<int>(kTariffs.size()))];
    // Coordinates keep six decimals, about a tenth of a metre. Every 41st machine is marked
    // broken: a city of 70 has one, a city of 120 has two, and one with fewer than 41 has none.
    machine.Bind(1, city.tid * numbers + i + 1)
        .Bind(2, city.tid)
        .Bind(3, address)
        .Bind(4, std::round(lat * 1e6) / 1e6)
        .Bind(5, std::round(lon * 1e6) / 1e6)
        .Bind(6, tariff)
        .Bind(7, (i + 1) % kBrokenEvery == 0 ? 1 : 0);
    machine.Run();
    machine.Reset();
  }

  for (std::size_t a = 0; a < kArticles.size(); ++a) {
    // The two indexes are two apart in a palette of six, so the colours always differ: city 5 with
    // its first article takes entries 5 and 1.
    const auto from = kPalette[(city.tid + a) % kPalette.size()];
    const auto to = kPalette[(city.tid + a + 2) % kPalette.size()];
    // City and article number make the name unique, as in article-5-1.jpg.
    const std::string picture =
        "article-" + std::to_string(city.tid) + "-" + std::to_string(a + 1) + ".jpg";
    InsertPicture(sql, picture, "jpeg", 480, 320, from, to);
    sql.Prepare("INSERT INTO articles(region_tid, title, body, picture) VALUES(?, ?, ?, ?)")
        .Bind(1, city.tid)
        .Bind(2, kArticles[a].title)
        .Bind(3, kArticles[a].body)
        .Bind(4, picture)
        .Run();
    // Must be read before the banner's picture is inserted, which would replace the last inserted
    // id.
    const auto articleId = sql.LastInsertId();
    // Only the first two articles get a banner; it uses the article's two colours the other way
    // round.
    if (a < 2) {
      const std::string banner =
          "banner-" + std::to_string(city.tid) + "-" + std::to_string(a + 1) + ".png";
      InsertPicture(sql, banner, "png", 720, 240, to, from);
      sql.Prepare("INSERT INTO banners(region_tid, picture, article_id) VALUES(?, ?, ?)")
          .Bind(1, city.tid)
          .Bind(2, banner)
          .Bind(3, articleId)
          .Run();
    }
  }
}

}  // namespace

void SeedDatabase(Connection& sql, std::optional<int> machines) {
  // A constant seed, so every new database made with the same machine total gets the same
  // machines.
  SplitMix random(0x526F72697A6172ull);
  const auto& cities = Cities();
  const int count = static_cast<int>(cities.size());
  for (int c = 0; c < count; ++c) {
    // A total of 100 over six cities gives 16 each with 4 left over, so the first four get 17 and
    // the last two 16. With a total below six, the later cities have no machines but still get
    // their region, articles and banners.
    const int own =
        machines ? *machines / count + (c < *machines % count ? 1 : 0) : cities[c].machines;
    SeedCity(sql, cities[c], own, random);
  }

  const std::array<std::pair<const char*, const char*>, 4> settings = {{
      {"tel_support", "+78005550123"},
      {"vk_support", "https://vk.com/rorizar_water"},
      {"fb_support", "https://www.facebook.com/rorizar.water"},
      {"in_support", "https://www.instagram.com/rorizar.water"},
  }};
  for (const auto& [name, value] : settings) {
    sql.Prepare("INSERT INTO settings(name, value) VALUES(?, ?)")
        .Bind(1, name)
        .Bind(2, value)
        .Run();
  }
}

}  // namespace rorizar::devserver
