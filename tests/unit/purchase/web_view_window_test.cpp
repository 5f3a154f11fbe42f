#include "purchase/web_view_window.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "shell/app_manager.hpp"
#include "tests/fakes/client_harness.hpp"
#include "tests/fakes/record_defaults_guard.hpp"

namespace rorizar {
namespace {

using fakes::ClientHarness;
using fakes::FakeHttp;
using fakes::WebViewRecord;

constexpr std::int32_t kSettingsScreen = 7;
const std::string kRefusedAddress =
    "WebViewWindowInit: refused an address that is not http or https";
const std::string kRefusedName =
    "WebViewWindowInit: refused a page name that is not a plain .html name";

// The real layout, signed out on the phone entry screen, where nothing is fetched; the test opens
// the page overlay the way the profile does: overlay shown, then the opening as its routine.
class WebViewWindowTest : public ::testing::Test {
 protected:
  WebViewWindowTest() { client.Frames(1); }

  WebViewWindow& Window() { return *client.Get<WebViewWindow>("WebViewWindow"); }
  AppManager& Manager() { return *client.Get<AppManager>("AppManager"); }

  void Open(const std::string& url) {
    client.Find("WebViewWindow")->SetActive(true);
    Window().StartRoutine(Window().WebViewWindowInit(url));
    client.Frames(2);
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines;
    for (const auto& [level, line] : client.fakes.log.Lines()) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> LinesStartingWith(const std::string& prefix) const {
    std::vector<std::string> lines;
    for (const std::string& line : LogLines()) {
      if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
  }

  fakes::RecordDefaultsGuard reset;
  ClientHarness client;
};

TEST_F(WebViewWindowTest, AWebAddressOpensInAFreshVisibleViewBelowTheBand) {
  client.fakes.app.SetScreenSize(720, 1280);
  Open("https://bank.test/pay form?order=1 2");

  ASSERT_EQ(client.fakes.webView.Windows().size(), 1u);
  const auto page = client.fakes.webView.LastWindow();
  // Cookies go before anything is loaded; the page is shown before its address is given.
  EXPECT_EQ(page->calls, (std::vector<std::string>{"ClearCookies", "Init", "SetMargins",
                                                   "SetVisibility", "Load"}));
  EXPECT_EQ(page->margins, (std::vector<WebViewRecord::Margins>{{0, 149, 0, 0}}));
  EXPECT_TRUE(page->Visible());
  // Only spaces are escaped: the rest of the address is the service's own.
  EXPECT_EQ(page->loads, (std::vector<std::string>{"https://bank.test/pay%20form?order=1%202"}));
  EXPECT_EQ(Window().Url, "https://bank.test/pay form?order=1 2");
}

TEST(WebViewWindowMargin, IsTheBandShareOfTheScreenHeightRounded) {
  struct Case {
    int height;
    int top;
  };
  for (const Case& c :
       {Case{1280, 149}, Case{1920, 224}, Case{1688, 197}, Case{844, 98}, Case{0, 0}}) {
    EXPECT_EQ(WebViewWindow::TopMargin(c.height), c.top) << "screen height " << c.height;
  }
}

// Addresses that are not an http or https address, and names that could reach outside the
// folder of shipped pages, open nothing; the log says why without repeating what was refused.
TEST_F(WebViewWindowTest, UnsafeAddressesAndPageNamesLoadNothing) {
  const std::vector<std::string> refused = {
      "HTTPS://bank.test/form",  // capitals: not a web address, and no page name either
      "httpfoo",
      "http://",
      "https://:443/form",
      "https://user:secret@bank.test/form",
      "http://bank.test/\nform",
      "javascript:alert(1)",
      "file:///etc/passwd",
      "../form.html",
      "pages/form.html",
      "pages\\form.html",
      ".html",
      "form.htm",
      std::string("form\0.html", 10),
  };
  for (const std::string& url : refused) {
    client.fakes.log.Clear();
    Open(url);
    const auto page = client.fakes.webView.LastWindow();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->loads.empty()) << url;
    EXPECT_TRUE(client.fakes.app.FilesRead().empty()) << url;
    // One fixed line: the refused text itself may carry a secret of the page it pointed to.
    const auto refusals = LinesStartingWith("WebViewWindowInit: refused");
    ASSERT_EQ(refusals.size(), 1u) << url;
    EXPECT_TRUE(refusals[0] == kRefusedAddress || refusals[0] == kRefusedName) << refusals[0];
  }
}

TEST_F(WebViewWindowTest, EveryLoadLogsItsStepsAndThenTheBrowserThePageRunsIn) {
  Open("https://bank.test/form");
  auto& webView = client.fakes.webView;
  // The form's one-time key stays out of the log.
  const std::string keyed = "https://bank.test/form/" + std::string(40, 'f') + "?order=7";
  webView.RaiseStarted(keyed);
  webView.RaiseLoaded(keyed);
  client.Frames(1);
  // The user-agent question is asked of the page once it has loaded, and only then.
  const auto page = webView.LastWindow();
  ASSERT_EQ(page->scripts.size(), 1u);
  EXPECT_NE(page->scripts[0].find("navigator.userAgent"), std::string::npos);
  EXPECT_NE(page->scripts[0].find("'ua='"), std::string::npos);
  webView.RaiseMessage("ua=TestBrowser/1.0");
  webView.RaiseError("connection reset");
  client.Frames(1);

  EXPECT_EQ(LinesStartingWith("Call"),
            (std::vector<std::string>{"CallOnStarted[https://bank.test/form/ffff…?…]",
                                      "CallOnLoaded[https://bank.test/form/ffff…?…]",
                                      "CallFromJS[ua=TestBrowser/1.0]",
                                      "CallOnError[connection reset]"}));
}

// A page is outside input: its messages reach the log like a body, 4 KB then how much more,
// and one beyond what the client takes is refused whole, whichever side noticed its length.
TEST_F(WebViewWindowTest, PageMessagesAreCappedInTheLogAndLongOnesRefused) {
  Open("https://bank.test/form");
  auto& webView = client.fakes.webView;
  struct Case {
    const char* name;
    std::size_t bytes;
    bool refusedByTheView;
    std::string logged;
  };
  const Case cases[] = {
      {"short", 10, false, "CallFromJS[xxxxxxxxxx]"},
      {"just under the log's cap", 4096, false, "CallFromJS[" + std::string(4096, 'x') + "]"},
      {"longer than the log's cap", 5000, false,
       "CallFromJS[" + std::string(4096, 'x') + " (904 more bytes)]"},
      {"too long, told by the view", 40 << 20, true,
       "A page message of 41943040 bytes was refused: more than 65536 bytes"},
      {"too long, delivered anyway", 70000, false,
       "A page message of 70000 bytes was refused: more than 65536 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    client.fakes.log.Clear();
    if (c.refusedByTheView) {
      webView.RaiseRefusedMessage(c.bytes);
    } else {
      webView.RaiseMessage(std::string(c.bytes, 'x'));
    }
    client.Frames(1);
    const auto lines = client.fakes.log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, c.logged);
  }
}

TEST(WebViewWindowLog, AddressesKeepWhereThePageIsButNotItsKey) {
  struct Case {
    std::string url;
    std::string logged;
  };
  const std::string key(64, 'a');
  for (const Case& c : {
           Case{"http://127.0.0.1:8080/cards/form/" + key,
                "http://127.0.0.1:8080/cards/form/aaaa…"},
           Case{"https://bank.test/pay/form.html?mdOrder=5e1b&lang=ru#top",
                "https://bank.test/pay/form.html?…"},
           Case{"https://bank.test/#" + key, "https://bank.test/#…"},
           Case{"https://bank.test", "https://bank.test"},
           Case{"file:///data/dir/form.html", "file:///data/dir/form.html"},
       }) {
    EXPECT_EQ(AddressForLog(c.url), c.logged) << c.url;
  }
}

TEST_F(WebViewWindowTest, ANewOpeningEndsTheEarlierPageAndItsCallbacks) {
  Open("https://bank.test/first");
  const auto first = client.fakes.webView.LastWindow();
  client.fakes.webView.RaiseLoaded("https://bank.test/first", first);
  Open("https://bank.test/second");

  ASSERT_EQ(client.fakes.webView.Windows().size(), 2u);
  EXPECT_TRUE(first->destroyed);
  EXPECT_TRUE(LinesStartingWith("CallOnLoaded").empty());
  EXPECT_EQ(client.fakes.webView.LastWindow()->cookieClears, 1u);
}

TEST_F(WebViewWindowTest, WithoutAWebViewTheOverlayShowsItsNoticeAndStillCloses) {
  client.fakes.webView.SetAvailable(false);
  Open("https://bank.test/form");
  EXPECT_TRUE(client.Visible("WebViewWindow/Notice"));
  EXPECT_EQ(Window().webView, nullptr);
  ASSERT_TRUE(client.Tap("WebViewWindow/Band/Close"));
  client.Frames(1);
  EXPECT_FALSE(client.Visible("WebViewWindow"));

  // A device that can show pages again shows the page, not the notice.
  client.fakes.webView.SetAvailable(true);
  Open("https://bank.test/form");
  EXPECT_FALSE(client.Visible("WebViewWindow/Notice"));
}

TEST_F(WebViewWindowTest, ClosingOverAnotherScreenOnlyHides) {
  Manager().SwitchScreen(kSettingsScreen);
  client.Frames(1);
  Open("https://bank.test/form");
  client.fakes.http.ClearSent();
  ASSERT_TRUE(client.Tap("WebViewWindow/Band/Close"));
  client.Frames(3);

  const auto page = client.fakes.webView.LastWindow();
  EXPECT_FALSE(page->Visible());
  // Hidden first, then gone: a closed page costs nothing while the client runs on.
  EXPECT_TRUE(page->destroyed);
  EXPECT_FALSE(client.Visible("WebViewWindow"));
  EXPECT_TRUE(client.fakes.http.Sent().empty());
}

TEST_F(WebViewWindowTest, HidingTheOverlayAnyOtherWayHidesThePageToo) {
  Open("https://bank.test/form");
  client.Find("WebViewWindow")->SetActive(false);
  EXPECT_FALSE(client.fakes.webView.LastWindow()->Visible());
  EXPECT_TRUE(client.fakes.webView.LastWindow()->destroyed);
}

// A page shipped with the client: its picture, script and the page itself are copied from the
// read-only folder into the writable one, in that order, and the copy is what is loaded.
class LocalPageTest : public WebViewWindowTest {
 protected:
  LocalPageTest() {
    // A folder of each test's own: ctest runs the cases of this fixture side by side.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root = std::filesystem::path(::testing::TempDir()) /
           (std::string("local page test ") + info->name() + " " + std::to_string(::getpid()));
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "read only");
    std::filesystem::create_directories(root / "data dir");
    readOnly = (root / "read only").string();
    writable = (root / "data dir").string();
    client.fakes.app.SetFolders(readOnly, writable);
  }
  ~LocalPageTest() override { std::filesystem::remove_all(root); }

  void Put(const std::string& name, const std::string& bytes) {
    std::ofstream(root / "read only" / name, std::ios::binary) << bytes;
  }
  std::string Copied(const std::string& name) {
    std::ifstream in(root / "data dir" / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::filesystem::path root;
  std::string readOnly;
  std::string writable;
};

TEST_F(LocalPageTest, CopiesPictureScriptAndPageInOrderThenLoadsTheCopy) {
  Put("form.jpg", "JPEG");
  Put("form.js", "script();");
  Put("form.html", "<html>form</html>");
  std::ofstream(root / "data dir" / "form.html") << "an older copy";
  Open("form.html");

  EXPECT_EQ(client.fakes.app.FilesWritten(),
            (std::vector<std::string>{writable + "/form.jpg", writable + "/form.js",
                                      writable + "/form.html"}));
  EXPECT_EQ(Copied("form.jpg"), "JPEG");
  EXPECT_EQ(Copied("form.js"), "script();");
  EXPECT_EQ(Copied("form.html"), "<html>form</html>");
  const auto page = client.fakes.webView.LastWindow();
  ASSERT_EQ(page->loads.size(), 1u);
  const std::string& loaded = page->loads[0];
  EXPECT_EQ(loaded.rfind("file:///", 0), 0u) << loaded;
  EXPECT_EQ(loaded.find(' '), std::string::npos) << loaded;
  // The copy in the writable folder, its blanks escaped.
  std::string expected = "file://" + writable + "/form.html";
  for (std::size_t at = expected.find(' '); at != std::string::npos; at = expected.find(' ', at)) {
    expected.replace(at, 1, "%20");
  }
  EXPECT_EQ(loaded, expected);
}

TEST_F(LocalPageTest, AMissingPartLeavesTheViewShownAndEmpty) {
  Put("form.jpg", "JPEG");
  Put("form.html", "<html>form</html>");
  Open("form.html");

  const auto page = client.fakes.webView.LastWindow();
  EXPECT_TRUE(page->Visible());
  EXPECT_TRUE(page->loads.empty());
  // Nothing after the missing script is copied.
  EXPECT_EQ(client.fakes.app.FilesWritten(), (std::vector<std::string>{writable + "/form.jpg"}));
  EXPECT_TRUE(client.fakes.log.Contains("form.js cannot be read"));
}

TEST_F(LocalPageTest, APackagedFolderIsDownloadedOneFileAfterAnother) {
  const std::string packaged = "jar:file:///app.apk!/assets";
  client.fakes.app.SetFolders(packaged, writable);
  client.fakes.http.SetHandler(
      [](const HttpRequest& request) { return FakeHttp::Ok("bytes of " + request.url); });
  Open("pay.html");
  client.RunFor(1);

  std::vector<std::string> urls;
  for (const auto& sent : client.fakes.http.Sent()) urls.push_back(sent.request.url);
  EXPECT_EQ(urls, (std::vector<std::string>{packaged + "/pay.jpg", packaged + "/pay.js",
                                            packaged + "/pay.html"}));
  EXPECT_EQ(Copied("pay.html"), "bytes of " + packaged + "/pay.html");
  ASSERT_EQ(client.fakes.webView.LastWindow()->loads.size(), 1u);
  const std::string& loaded = client.fakes.webView.LastWindow()->loads[0];
  EXPECT_EQ(loaded.rfind("file:///", 0), 0u) << loaded;
  EXPECT_NE(loaded.find("/data%20dir/pay.html"), std::string::npos) << loaded;
}

TEST_F(LocalPageTest, AFailedDownloadEndsTheOpening) {
  client.fakes.app.SetFolders("jar:file:///app.apk!/assets", writable);
  client.fakes.http.SetHandler([](const HttpRequest&) { return FakeHttp::Unreachable(); });
  Open("pay.html");
  client.RunFor(1);

  EXPECT_EQ(client.fakes.http.Sent().size(), 1u);
  EXPECT_TRUE(client.fakes.app.FilesWritten().empty());
  EXPECT_TRUE(client.fakes.webView.LastWindow()->loads.empty());
}

}  // namespace
}  // namespace rorizar
