// Journeys through the whole system: the client binary, headless and on virtual time, driven by
// the scripts of tests/journeys/scripts, against the development backend on 127.0.0.1. The test
// prepares the backend through its HTTP interface, runs the client, and checks what the scripts
// cannot see: the backend's log, the dumped view tree and the pixels of a screenshot.

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "backend/json.hpp"
#include "platform/desktop/desktop_pictures.hpp"
#include "platform/number_text.hpp"
#include "tests/fakes/child_process.hpp"
#include "tests/journeys/end_to_end/service_calls.hpp"
#include "tests/journeys/end_to_end/view_dump.hpp"

namespace rorizar {
namespace {

using journey::DevServer;
using journey::DevServerOptions;
using journey::DumpedView;
using journey::ProgramResult;
using journey::ReadDump;
using journey::ReadWholeFile;
using journey::RunningProgram;
using journey::ServiceCalls;
using journey::Shown;
using journey::ShownText;

const std::string kClient = std::string(RORIZAR_BINARY_DIR) + "/src/rorizar";
const std::string kDevServer = std::string(RORIZAR_BINARY_DIR) + "/devserver/rorizar-devserver";
const std::string kScripts = std::string(RORIZAR_SOURCE_DIR) + "/tests/journeys/scripts/";
const std::string kPhone = "79001234567";
// The token of the backend's /admin/ switches in these journeys.
const std::string kAdminToken = "journey-admin-token-7d2a";
// A watchdog for one run of the client: its scripts take a few seconds.
constexpr double kClientSeconds = 90;
// The headless screen: 390 x 844 layout units at 2 device pixels each.
constexpr double kScreenHeight = 844;
constexpr double kScale = 2;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// What a run left to read when it failed. The client logs whole replies (the machine list is
// 80 KB), so its error stream is cut to the start of each line.
std::string Digest(const ProgramResult& r) {
  std::string out = "exit status " + std::to_string(r.exitCode) + "\n--- stdout\n" + r.out +
                    "--- stderr, lines cut at 300 bytes\n";
  for (const auto& line : Lines(r.err)) {
    out += line.substr(0, 300) + (line.size() > 300 ? " [...]" : "") + "\n";
  }
  return out;
}

// The request lines of the backend's log ("GET /api/v1/user 200"), without their time of day.
std::vector<std::string> Requests(const std::string& log) {
  static const std::regex request(R"(^\d\d:\d\d:\d\d\.\d{3} ((GET|POST) \S+ \d{3})$)");
  std::vector<std::string> out;
  for (const auto& line : Lines(log)) {
    std::smatch m;
    if (std::regex_match(line, m, request)) out.push_back(m[1]);
  }
  return out;
}

int Count(const std::vector<std::string>& lines, const std::string& wanted) {
  int n = 0;
  for (const auto& line : lines) n += line == wanted ? 1 : 0;
  return n;
}

std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& wanted) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == wanted) return i;
  }
  return lines.size();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += "  " + line + "\n";
  return out;
}

std::string LocalText(std::time_t seconds, const char* pattern) {
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::strftime(text, sizeof text, pattern, &local);
  return text;
}

// Each copy of a template in a dump, in tree order, with its parts by name ("Number" for
// ".../AddressOfflineRow/Number"), shown or not.
struct Instance {
  DumpedView view;
  std::map<std::string, DumpedView> parts;

  std::string Text(const std::string& part) const {
    const auto it = parts.find(part);
    return it == parts.end() ? "(no " + part + ")" : it->second.text.value_or("(no text)");
  }
};

std::vector<Instance> Instances(const std::vector<DumpedView>& views, const std::string& path) {
  std::vector<Instance> out;
  for (const auto& v : views) {
    if (v.path == path) {
      out.push_back({v, {}});
    } else if (!out.empty() && v.path.rfind(path + "/", 0) == 0) {
      out.back().parts[v.path.substr(path.size() + 1)] = v;
    }
  }
  return out;
}

// The shown rows of a list, top row first (a recycling list reuses its rows in any order).
std::vector<Instance> Rows(const std::vector<DumpedView>& views, const std::string& rowPath) {
  std::vector<Instance> rows;
  for (auto& row : Instances(views, rowPath)) {
    if (row.view.shown) rows.push_back(std::move(row));
  }
  // y grows upward: the higher a row, the larger its top edge.
  std::stable_sort(rows.begin(), rows.end(), [](const Instance& a, const Instance& b) {
    return a.view.rect[1] + a.view.rect[3] > b.view.rect[1] + b.view.rect[3];
  });
  return rows;
}

struct Rgb {
  int r = 0, g = 0, b = 0;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

Rgb FromArgb(std::uint32_t p) {
  return {static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
          static_cast<int>(p & 0xFF)};
}

// A screenshot read back, sampled at layout coordinates (x from the left, y from the bottom).
class Screenshot {
 public:
  explicit Screenshot(const std::string& path)
      : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Screenshot() { cairo_surface_destroy(surface_); }
  Screenshot(const Screenshot&) = delete;
  Screenshot& operator=(const Screenshot&) = delete;

  bool Ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  Rgb At(double x, double y) const {
    const int px = static_cast<int>(x * kScale);
    const int py = static_cast<int>((kScreenHeight - y) * kScale);
    const int width = cairo_image_surface_get_width(surface_);
    const int height = cairo_image_surface_get_height(surface_);
    if (px < 0 || py < 0 || px >= width || py >= height) return {-1, -1, -1};
    const auto* row = cairo_image_surface_get_data(surface_) +
                      static_cast<std::ptrdiff_t>(py) * cairo_image_surface_get_stride(surface_);
    return FromArgb(reinterpret_cast<const std::uint32_t*>(row)[px]);
  }

 private:
  cairo_surface_t* surface_;
};

// How an element lays its picture out: stretched over the whole element, or fitted inside it
// with its proportions kept, centred.
enum class PictureFitting { Stretched, KeepsAspect };

// The picture at `address` is what the screenshot shows in `rect`, where it is not clipped by
// `clip` (its scroll view): the same fractions of the drawn picture and of the picture must have
// the same colour. The backend's pictures are gradients from corner
// to corner with a lighter band across the middle, so the points tell a picture apart from
// another, from a flipped one and from none (white). False when no point could be looked at.
bool ExpectPictureShown(const Screenshot& shot, std::array<double, 4> rect,
                        const std::array<double, 4>& clip, const std::string& picture,
                        const std::string& address,
                        PictureFitting fitting = PictureFitting::Stretched) {
  SCOPED_TRACE(address);
  std::string error;
  DesktopPictures codecs;
  const auto decoded = codecs.Decode(picture, error);
  if (!decoded) {
    ADD_FAILURE() << error;
    return false;
  }
  if (fitting == PictureFitting::KeepsAspect) {
    const double scale = std::min(rect[2] / decoded->Width(), rect[3] / decoded->Height());
    const double w = decoded->Width() * scale;
    const double h = decoded->Height() * scale;
    rect = {rect[0] + (rect[2] - w) / 2, rect[1] + (rect[3] - h) / 2, w, h};
  }
  int looked = 0;
  for (const double u : {0.25, 0.5, 0.75}) {
    for (const double v : {0.2, 0.5, 0.8}) {  // from the top, clear of the band's edges
      const double x = rect[0] + u * rect[2];
      const double y = rect[1] + (1 - v) * rect[3];
      if (x < clip[0] || x > clip[0] + clip[2] || y < clip[1] || y > clip[1] + clip[3]) continue;
      ++looked;
      // Picture rows run bottom-up.
      const Rgb expected = FromArgb(decoded->GetPixel(
          static_cast<int>(u * decoded->Width()), static_cast<int>((1 - v) * decoded->Height())));
      const Rgb shown = shot.At(x, y);
      EXPECT_TRUE(Near(shown, expected, 24))
          << "at (" << u << ", " << v << ") of " << rect[0] << "," << rect[1] << " " << rect[2]
          << "x" << rect[3] << ": shown " << shown << ", the picture has " << expected;
    }
  }
  return looked > 0;
}

// Every journey has a development backend of its own on a free loopback port, with a fresh
// database, SMS codes fixed at 1234 and orders that pour in a moment. The fixture owns it, so it
// is stopped however the journey ends.
class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& binary : {kClient, kDevServer}) {
      if (!std::filesystem::exists(binary)) GTEST_SKIP() << binary << " is not built";
    }
    StartServer(0);
  }

  void StartServer(int port) {
    DevServerOptions options;
    options.port = port;
    options.extraArgs = {"--order-step-ms", "50", "--admin-token", kAdminToken};
    server_ = std::make_unique<DevServer>(kDevServer, folder_.Path(), options);
    service_ = std::make_unique<ServiceCalls>(server_->Address(), kAdminToken);
  }

  // Stops the backend and starts it again on the same port with its database seeded afresh:
  // every session it issued is gone.
  void RestartFresh() {
    const int port = server_->Port();
    EXPECT_TRUE(server_->Stop()) << "the devserver did not end cleanly";
    server_.reset();
    StartServer(port);
  }

  const ServiceCalls& Service() const { return *service_; }
  std::string Folder() const { return folder_.Path(); }
  std::string ServerLog() const { return ReadWholeFile(server_->LogPath()); }

  // Starts the client on a script of tests/journeys/scripts, in the test's folder (where the
  // scripts' dumps land), with the data folder every run of the journey shares.
  std::unique_ptr<RunningProgram> StartClient(const std::string& script) {
    logMark_ = SettledLogSize();
    const std::string stem = std::filesystem::path(script).stem().string();
    return std::make_unique<RunningProgram>(
        std::vector<std::string>{
            kClient, "--headless", "--fast", "--lang", "ru", "--location", "none", "--data-dir",
            Folder() + "/data", "--screenshots", Folder() + "/shots/" + stem, "--dumps", Folder(),
            "--set", "servAddress=" + server_->Address(), "--script", kScripts + script},
        Folder());
  }

  ProgramResult RunClient(const std::string& script) {
    ProgramResult r = StartClient(script)->Finish(kClientSeconds);
    ExpectNoErrorLogged(r);
    return r;
  }

  // A failed screen sequence (a reply that does not decode, a misused element) shows nowhere but
  // in the log. The push service's missing dependency is the desktop's normal state.
  static void ExpectNoErrorLogged(const ProgramResult& r) {
    for (const auto& line : Lines(r.err)) {
      if (line.find("[Error]") != std::string::npos &&
          line.find("Push messaging is unavailable") == std::string::npos &&
          line.find("Script failed") == std::string::npos) {
        ADD_FAILURE() << "the client logged: " << line.substr(0, 500);
      }
    }
  }

  // The requests the backend logged since the last run of the client started, but for the
  // test's own switches.
  std::vector<std::string> RequestsOfLastRun() const {
    std::vector<std::string> out;
    SettledLogSize();
    for (auto& line : Requests(ServerLog().substr(logMark_))) {
      if (line.find(" /admin/") == std::string::npos) out.push_back(std::move(line));
    }
    return out;
  }

  // The backend logs a request after its reply has gone, so the last line of the test's own
  // preparation can come a moment after the reply: the log is taken as complete once it has not
  // grown for a tenth of a second.
  std::size_t SettledLogSize() const {
    std::size_t size = ServerLog().size();
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::size_t now = ServerLog().size();
      if (now == size) break;
      size = now;
    }
    return size;
  }

  std::string Shot(const std::string& script, const std::string& name) const {
    return Folder() + "/shots/" + std::filesystem::path(script).stem().string() + "/" + name +
           ".png";
  }

  // The customer the scripts sign in as, known to the backend beforehand: a session of the
  // test's own, a bound card and a machine to buy at.
  struct Customer {
    std::string token;
    std::string card;
    Rorizar machine;  // one whose litre costs 4.5
  };
  Customer PrepareCustomer() {
    Customer c;
    c.token = Service().SignIn(kPhone);
    c.card = Service().BindCard(c.token);
    for (const auto& m : Service().Machines(c.token)) {
      if (m.waterCost == 4.5f) {
        c.machine = m;
        break;
      }
    }
    EXPECT_TRUE(c.machine.id.has_value()) << "the backend has no machine at 4.5 a litre";
    return c;
  }

  // The customer bought 20 l with the card: 90 р., 5% of which (4.5) came back as points.
  Customer CustomerWithBalance() {
    Customer c = PrepareCustomer();
    Service().BuyAndWait(c.token, c.machine, 20, false, c.card);
    EXPECT_EQ(FloatText(Service().Customer(c.token).pointsCount), "4.5");
    return c;
  }

 private:
  journey::TempFolder folder_;
  std::unique_ptr<DevServer> server_;
  std::unique_ptr<ServiceCalls> service_;
  std::size_t logMark_ = 0;
};

// Phone, SMS, a wrong code, the right code, the agreement and home; the session outlives the
// run.
TEST_F(EndToEnd, SignInPastAWrongCodeReachesHomeAndTheNextStartOpensThere) {
  CustomerWithBalance();
  if (HasFailure()) return;

  ProgramResult r = RunClient("end_to_end_sign_in.script");
  ASSERT_EQ(r.exitCode, 0) << Digest(r);
  // The backend saw one SMS, the wrong code refused, then the one sign-in of the right code,
  // and nothing asked with a session before it.
  const auto signIn = RequestsOfLastRun();
  ASSERT_GE(signIn.size(), 4u) << Joined(signIn);
  EXPECT_EQ(signIn[0], "POST /api/v1/register 200");
  EXPECT_EQ(signIn[1], "POST /api/v1/login 400");
  EXPECT_EQ(signIn[2], "POST /api/v1/login 200");
  EXPECT_EQ(Count(signIn, "POST /api/v1/login 200"), 1) << Joined(signIn);
  EXPECT_EQ(signIn[3], "GET /api/v1/user 200") << "the home screen asks for the customer first";

  // The store kept the session: the next start opens on home and is served with the token.
  r = RunClient("end_to_end_signed_in_start.script");
  ASSERT_EQ(r.exitCode, 0) << Digest(r);
  const auto again = RequestsOfLastRun();
  ASSERT_FALSE(again.empty());
  EXPECT_EQ(again[0], "GET /api/v1/user 200") << Joined(again);
  EXPECT_EQ(Count(again, "POST /api/v1/register 200") + Count(again, "POST /api/v1/login 200"), 0)
      << Joined(again);
}

// The profile edited through its controls (the birth date through the picker) is what the
// backend keeps and what the next start shows; feedback goes with its photo; logout ends on the
// phone entry.
TEST_F(EndToEnd, ProfileEditsLastFeedbackCarriesItsPhotoAndLogoutSignsOut) {
  const std::string token = Service().SignIn(kPhone);
  ASSERT_EQ(Service().PostJson("/api/v1/user/update", R"({"birthday":"10.10.1990"})", token).status,
            200);
  // A photo as a gallery holds one: a PNG, which the client sends on as a JPEG.
  Picture photo(64, 48);
  for (int y = 0; y < photo.Height(); ++y) {
    for (int x = 0; x < photo.Width(); ++x) {
      photo.SetPixel(x, y,
                     0xFF000000u | static_cast<std::uint32_t>(x * 4) << 16 |
                         static_cast<std::uint32_t>(y * 5) << 8 | 0x80u);
    }
  }
  DesktopPictures codecs;
  const auto png = codecs.EncodePng(photo);
  ASSERT_TRUE(png);
  {
    std::ofstream out(Folder() + "/photo.jpg", std::ios::binary);
    out << *png;
  }

  ProgramResult r = RunClient("end_to_end_quick_sign_in.script");
  ASSERT_EQ(r.exitCode, 0) << Digest(r);
  r = RunClient("end_to_end_profile.script");
  ASSERT_EQ(r.exitCode, 0) << Digest(r);
  const User kept = Service().Customer(token);
  EXPECT_EQ(kept.fullname, "Иван Петров");
  EXPECT_EQ(kept.email, "ivan@example.org");
  EXPECT_EQ(kept.birthday, "12.09.1981");
  EXPECT_TRUE(kept.emailMailing);
  EXPECT_FALSE(kept.smsMailing);
  const auto edits = RequestsOfLastRun();
  EXPECT_GE(Count(edits, "POST /api/v1/user/update 200"), 4) << Joined(edits);

  r = RunClient("end_to_end_profile_again.script");
  ASSERT_EQ(r.exitCode, 0) << Digest(r);
  // The preview showed the picked photo before it was sent.
  const Screenshot attached(Shot("end_to_end_profile_again.script", "03-feedback"));
  ASSERT_TRUE(attached.Ok());
  const std::array<double, 4> preview{30, 302, 120, 120};
  EXPECT_TRUE(ExpectPictureShown(attached, preview, preview, *png, "photo.jpg",
                                 PictureFitting::KeepsAspect));

  const auto requests = RequestsOfLastRun();
  EXPECT_EQ(Count(requests, "POST /api/v1/feedback 200"), 1) << Joined(requests);
  EXPECT_EQ(Count(requests, "GET /api/v1/logout 200"), 1) << Joined(requests);
  EXPECT_NE(ServerLog().find(" with a picture"), std::string::npos)
      << "the feedback was stored with its photo";
}

// The purchase history made beforehand, then the specials with their pictures.
TEST_F(EndToEnd, HistoryAndSpecialsShowWhatTheBackendHolds) {
  const Customer c = PrepareCustomer();
  if (HasFailure()) return;
  Service().BuyAndWait(c.token, c.machine, 20, false, c.card);  // 90 р., +4.5
  Service().BuyAndWait(c.token, c.machine, 10, false, c.card);  // 45 р., +2.25
  Service().BuyAndWait(c.token, c.machine, 1, true, "");        // 4.5 р. from the points
  // More orders than the panel shows at once, so the history must be scrolled to its end; even
  // volumes earn whole kopecks: +10.35 in all.
  for (int litres : {2, 4, 6, 8, 12, 14}) {
    Service().BuyAndWait(c.token, c.machine, litres, false, c.card);
  }
  ASSERT_EQ(FloatText(Service().Customer(c.token).pointsCount), "12.6");

  ProgramResult r = RunClient("end_to_end_quick_sign_in.script");
  ASSERT_EQ(r.exitCode, 0) << Digest(r);
  r = RunClient("end_to_end_history_specials.script");
  ASSERT_EQ(r.exitCode, 0) << Digest(r);

  // History: the backend lists the orders oldest first and the panel opens at the end of the
  // list, so the latest order is the bottom row and the oldest ones are scrolled out of view.
  const auto history = ReadDump(Folder() + "/history.json");
  const auto rows = Rows(history, "HomeScreen/HistoryPanel/List/HystoryRow");
  const auto reply = Service().Get("/api/v1/orders", c.token);
  ASSERT_EQ(reply.status, 200);
  const auto orders = FromJson<Orders>(reply.body).orders;
  ASSERT_EQ(orders.size(), 9u);
  for (std::size_t i = 1; i < orders.size(); ++i) EXPECT_LT(orders[i - 1].id, orders[i].id);
  const std::vector<std::pair<std::string, std::string>> volumeAndPrice = {
      {"20 л.", "90 р."}, {"10 л.", "45 р."}, {"1 л.", "4.5 р. + 4.5 б."},
      {"2 л.", "9 р."},   {"4 л.", "18 р."},  {"6 л.", "27 р."},
      {"8 л.", "36 р."},  {"12 л.", "54 р."}, {"14 л.", "63 р."}};
  ASSERT_GE(rows.size(), 3u);
  ASSERT_LT(rows.size(), orders.size()) << "every order fits: the scrolling is not shown";
  // Row k from the bottom shows order k from the end.
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const std::size_t row = rows.size() - 1 - k;
    const std::size_t i = orders.size() - 1 - k;
    SCOPED_TRACE("history row " + std::to_string(row) + ", order " + std::to_string(i));
    const Order& order = orders[i];
    const auto created = static_cast<std::time_t>(std::stoll(order.created.value_or("0")));
    EXPECT_EQ(rows[row].Text("UserIncome"), volumeAndPrice[i].first);
    EXPECT_EQ(rows[row].Text("Price"), volumeAndPrice[i].second);
    EXPECT_EQ(rows[row].Text("Date"), LocalText(created, "%d/%m/%Y"));
    EXPECT_EQ(rows[row].Text("Time"), LocalText(created, "%H:%M"));
    EXPECT_EQ(rows[row].Text("OrderStatus"), order.waterStatus.value_or("?"));
    EXPECT_EQ(rows[row].Text("PaymentStatus"), order.payStatus.value_or("?"));
  }
  EXPECT_EQ(rows.back().Text("PaymentStatus"), "Оплачен картой");

  // Specials: the home screen had fetched the promotions (once: the specials screen found them
  // and asked nothing), so the articles stand in the order received; each picture, banners'
  // too, was downloaded and is drawn where it belongs.
  EXPECT_EQ(Count(RequestsOfLastRun(), "GET /api/v1/stocks 200"), 1) << Joined(RequestsOfLastRun());
  const Stocks stocks = Service().Promotions(c.token);
  ASSERT_FALSE(stocks.articles.empty());
  ASSERT_FALSE(stocks.banners.empty());
  const auto specials = ReadDump(Folder() + "/specials.json");
  EXPECT_EQ(ShownText(specials, "SpecialsScreen/Region"), "Пермь");
  const auto articles = Instances(specials, "SpecialsScreen/Articles/Article");
  const auto banners = Instances(specials, "SpecialsScreen/Banners/Banner");
  ASSERT_EQ(articles.size(), stocks.articles.size());
  ASSERT_EQ(banners.size(), stocks.banners.size());
  const auto articleList = Shown(specials, "SpecialsScreen/Articles");
  const auto bannerStrip = Shown(specials, "SpecialsScreen/Banners");
  ASSERT_EQ(articleList.size(), 1u);
  ASSERT_EQ(bannerStrip.size(), 1u);

  const Screenshot shot(Shot("end_to_end_history_specials.script", "02-specials"));
  ASSERT_TRUE(shot.Ok());
  const auto log = Requests(ServerLog());
  int picturesLookedAt = 0;
  const auto checkPicture = [&](const std::string& address, const std::array<double, 4>& rect,
                                const std::array<double, 4>& clip) {
    const std::string path = address.substr(std::min(address.find("/pictures/"), address.size()));
    EXPECT_GE(Count(log, "GET " + path + " 200"), 1) << "the client never fetched " << address;
    const auto picture = Service().Get(address);
    ASSERT_EQ(picture.status, 200) << address;
    picturesLookedAt += ExpectPictureShown(shot, rect, clip, picture.body, address) ? 1 : 0;
  };
  for (std::size_t i = 0; i < stocks.articles.size(); ++i) {
    SCOPED_TRACE("article " + std::to_string(i));
    const auto& article = stocks.articles[i];
    EXPECT_EQ(articles[i].Text("Header"), article.title.value_or("?"));
    EXPECT_EQ(articles[i].Text("Body"), article.body.value_or("?"));
    ASSERT_EQ(articles[i].parts.count("Picture"), 1u);
    checkPicture(article.imgUrl.value_or(""), articles[i].parts.at("Picture").rect,
                 articleList[0].rect);
  }
  for (std::size_t i = 0; i < stocks.banners.size(); ++i) {
    SCOPED_TRACE("banner " + std::to_string(i));
    checkPicture(stocks.banners[i].imgUrl.value_or(""), banners[i].view.rect, bannerStrip[0].rect);
  }
  // The first article and the first banner at least are on the screen.
  EXPECT_GE(picturesLookedAt, 2);
}

// The backend fails every request, with an error status or by closing the connection; the
// no-network view offers the saved machines, and Reconnect brings the home screen back once the
// service is up.
struct Outage {
  const char* name;
  const char* down;  // the faults that take the service down
};

void PrintTo(const Outage& outage, std::ostream* out) {
  *out << outage.name;
}

class EndToEndOutage : public EndToEnd, public ::testing::WithParamInterface<Outage> {};

TEST_P(EndToEndOutage, NoNetworkOffersTheSavedMachinesAndReconnectFillsHome) {
  const Customer c = CustomerWithBalance();
  if (HasFailure()) return;

  const auto listSavedFrom = std::time(nullptr);
  ProgramResult r = RunClient("end_to_end_quick_sign_in.script");
  ASSERT_EQ(r.exitCode, 0) << Digest(r);
  const auto listSavedTo = std::time(nullptr);
  // The home screen asks for the promotions only after it has saved the machine list.
  const auto signIn = RequestsOfLastRun();
  ASSERT_LT(IndexOf(signIn, "GET /api/v1/vodomats 200"), IndexOf(signIn, "GET /api/v1/stocks 200"))
      << "the machine list was not saved before the run ended:\n"
      << Joined(signIn);
  const auto machines = Service().Machines(c.token);
  ASSERT_FALSE(machines.empty());

  // Down, and slow to say so: the backend holds each request 1.5 s before failing it, and while
  // a request is out the client's virtual time runs no faster than real time. The script's
  // second attempt (from the offline list) goes out right after "dump offline.json"; the
  // service comes back half a second later, while that attempt is held, so it still fails as
  // the script expects, and the attempt after the script's Reconnect is served.
  Service().SetFaults(GetParam().down);
  auto client = StartClient("end_to_end_no_network.script");
  if (!client->WaitForOutput("dump offline.json", 60)) {
    FAIL() << "the script did not reach the offline list\n" << Digest(client->Finish(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  Service().SetFaults(R"({"failRate":0,"dropRate":0,"latencyMs":0})");
  r = client->Finish(kClientSeconds);
  ASSERT_EQ(r.exitCode, 0) << Digest(r);
  ExpectNoErrorLogged(r);

  // Two failed attempts (the first and the one from the offline list), then the one after
  // Reconnect, served, and the rest of the home loading behind it.
  const auto requests = RequestsOfLastRun();
  // The service logs a request when it answers it, and the offline list's attempt is held: on a
  // fast machine the attempt after Reconnect is served while it is still held, so that failure
  // may be logged after the success.
  ASSERT_GE(requests.size(), 4u) << Joined(requests);
  EXPECT_EQ(requests[0], "GET /api/v1/user 500") << Joined(requests);
  const std::vector<std::string> firstFour(requests.begin(), requests.begin() + 4);
  EXPECT_EQ(std::count(firstFour.begin(), firstFour.end(), "GET /api/v1/user 500"), 2)
      << Joined(requests);
  const auto served = std::find(firstFour.begin(), firstFour.end(), "GET /api/v1/user 200");
  ASSERT_NE(served, firstFour.end()) << Joined(requests);
  ASSERT_NE(served + 1, firstFour.end()) << Joined(requests);
  EXPECT_EQ(*(served + 1), "GET /api/v1/vodomats 200") << Joined(requests);

  // The offline list: the saved machines in the order of the list, "№ " and their numbers,
  // with their cities; and the time the list was saved.
  const auto offline = ReadDump(Folder() + "/offline.json");
  const auto rows = Rows(offline, "NoInternet/Offline/List/AddressOfflineRow");
  ASSERT_GE(rows.size(), 5u);
  ASSERT_LE(rows.size(), machines.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("offline row " + std::to_string(i));
    const Rorizar& m = machines[i];
    EXPECT_EQ(rows[i].Text("Number"), "№ " + std::to_string(m.externalNumber));
    EXPECT_EQ(rows[i].Text("Address"),
              m.region.value_or(Region{}).name.value_or("") + ", " + m.address.value_or(""));
  }
  const auto saved = ShownText(offline, "NoInternet/Offline/SavedTime");
  ASSERT_TRUE(saved.has_value());
  const std::set<std::string> minutes = {LocalText(listSavedFrom, "Список от %d/%m/%Y %H:%M"),
                                         LocalText(listSavedTo, "Список от %d/%m/%Y %H:%M")};
  EXPECT_EQ(minutes.count(*saved), 1u) << *saved;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, EndToEndOutage,
    ::testing::Values(Outage{"ErrorStatus", R"({"failRate":1,"latencyMs":1500})"},
                      Outage{"DroppedConnection", R"({"dropRate":1,"latencyMs":1500})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The backend no longer knows the stored session; the first request is refused and the client
// signs the customer out with the message.
TEST_F(EndToEnd, ExpiredSessionSignsOutWithTheMessage) {
  ProgramResult r = RunClient("end_to_end_quick_sign_in.script");
  ASSERT_EQ(r.exitCode, 0) << Digest(r);
  EXPECT_GE(Count(RequestsOfLastRun(), "GET /api/v1/user 200"), 1);

  RestartFresh();
  r = RunClient("end_to_end_expired_session.script");
  ASSERT_EQ(r.exitCode, 0) << Digest(r);
  // One refused request, and the loading stopped there.
  EXPECT_EQ(RequestsOfLastRun(), std::vector<std::string>{"GET /api/v1/user 403"});

  // The sign-out cleared the store: the next start is signed out and asks nothing.
  r = RunClient("end_to_end_signed_out_start.script");
  ASSERT_EQ(r.exitCode, 0) << Digest(r);
  EXPECT_TRUE(RequestsOfLastRun().empty()) << Joined(RequestsOfLastRun());
}

}  // namespace
}  // namespace rorizar
