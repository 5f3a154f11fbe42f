#include "purchase/web_view_window.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "account/user_profile_screen.hpp"
#include "backend/logged_text.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/waits.hpp"
#include "platform/ui/scene.hpp"
#include "shell/app_manager.hpp"
#include "shell/screen_context.hpp"
#include "shell/screens.hpp"

namespace rorizar {

namespace {

constexpr std::string_view kLocalPageSuffix = ".html";
// A page shipped with the client comes with its picture and its script; the page itself goes
// last, so that what it refers to is in place when it is loaded.
constexpr const char* kLocalPageParts[] = {".jpg", ".js", ".html"};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

}  // namespace

bool IsWebAddress(const std::string& url) {
  std::string_view rest;
  if (StartsWith(url, "https://")) {
    rest = std::string_view(url).substr(8);
  } else if (StartsWith(url, "http://")) {
    rest = std::string_view(url).substr(7);
  } else {
    return false;
  }
  for (const char c : url) {
    // Control characters have no place in an address and may end it early in the web view.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
  }
  const std::size_t hostEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, hostEnd);
  // Credentials in the address would be sent to the host as a login of the page's choosing.
  if (authority.find('@') != std::string_view::npos) return false;
  return !authority.empty() && authority.front() != ':';
}

bool IsLocalPageName(const std::string& name) {
  if (name.size() <= kLocalPageSuffix.size()) return false;
  if (name.compare(name.size() - kLocalPageSuffix.size(), kLocalPageSuffix.size(),
                   kLocalPageSuffix) != 0) {
    return false;
  }
  for (const char c : name) {
    if (c == '/' || c == '\\' || c == '\0') return false;
  }
  return name.find("..") == std::string::npos;
}

std::string EscapeSpaces(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == ' ') {
      out += "%20";
    } else {
      out += c;
    }
  }
  return out;
}

std::string AddressForLog(const std::string& url) {
  // A payment form's address is its key (a one-time token in the path or the query): the log
  // keeps where the page is, not the key to it.
  constexpr std::size_t kLongestShownSegment = 23;
  constexpr std::size_t kShownPrefix = 4;
  const std::size_t schemeEnd = url.find("://");
  const std::size_t pathStart = schemeEnd == std::string::npos ? 0 : url.find('/', schemeEnd + 3);
  if (pathStart == std::string::npos) return url.substr(0, url.find_first_of("?#"));
  std::string out = url.substr(0, pathStart);
  const std::size_t pathEnd = std::min(url.find_first_of("?#", pathStart), url.size());
  std::size_t at = pathStart;
  while (at < pathEnd) {
    const std::size_t next = std::min(url.find('/', at + 1), pathEnd);
    const std::string segment = url.substr(at + 1, next - at - 1);
    out += '/';
    out += segment.size() > kLongestShownSegment ? segment.substr(0, kShownPrefix) + "…" : segment;
    at = next;
  }
  if (pathEnd < url.size()) out += url[pathEnd] == '?' ? "?…" : "#…";
  return out;
}

int WebViewWindow::TopMargin(int screenHeight) {
  // Rounded to the nearest pixel, halves to the even one (the default rounding mode).
  return static_cast<int>(std::nearbyint(static_cast<double>(screenHeight) * kTopBandShare));
}

namespace {

std::string RefusedPageMessage(std::size_t bytes) {
  return "A page message of " + std::to_string(bytes) + " bytes was refused: more than " +
         std::to_string(kLongestPageMessage) + " bytes";
}

}  // namespace

WebViewCallbacks WebViewWindow::Callbacks() {
  const Weak<WebViewWindow> self = WeakAs(this);
  Log& log = platform().log;
  WebViewCallbacks callbacks;
  // A page's message is logged like a body: its head, masked, then how much more there was.
  callbacks.onMessage = [&log](const std::string& message) {
    if (message.size() > kLongestPageMessage) {
      log.Warning(RefusedPageMessage(message.size()));
      return;
    }
    log.Info("CallFromJS[" + LoggedBody(message) + "]");
  };
  callbacks.onRefusedMessage = [&log](std::size_t bytes) {
    log.Warning(RefusedPageMessage(bytes));
  };
  callbacks.onError = [&log](const std::string& error) { log.Info("CallOnError[" + error + "]"); };
  callbacks.onStarted = [&log](const std::string& url) {
    log.Info("CallOnStarted[" + AddressForLog(url) + "]");
  };
  callbacks.onLoaded = [self, &log](const std::string& url) {
    log.Info("CallOnLoaded[" + AddressForLog(url) + "]");
    // The page reports the browser it runs in; the answer only goes to the log.
    WebViewWindow* window = self.Get();
    if (window != nullptr && window->webView) window->webView->EvaluateJS(kUserAgentScript);
  };
  return callbacks;
}

void WebViewWindow::ShowNotice(bool shown) {
  if (View* notice = unavailableNotice.Get()) notice->SetActive(shown);
}

Task<void> WebViewWindow::WebViewWindowInit(std::string url) {
  Url = url;
  // The page of an earlier opening goes now; its callbacks end with it.
  webView = platform().webView.Create();
  if (!webView) {
    platform().log.Warning("WebViewWindowInit: this device cannot show web pages");
    ShowNotice(true);
    co_return;
  }
  ShowNotice(false);
  webView->ClearCookies();
  webView->Init(Callbacks());
  webView->SetMargins(0, TopMargin(platform().app.ScreenHeight()), 0, 0);
  webView->SetVisibility(true);

  if (StartsWith(Url, "http")) {
    if (!IsWebAddress(Url)) {
      // The address came from the service; it is not repeated here, as it may carry a secret.
      platform().log.Warning("WebViewWindowInit: refused an address that is not http or https");
      co_return;
    }
    webView->Load(EscapeSpaces(Url));
    co_return;
  }
  if (!IsLocalPageName(Url)) {
    platform().log.Warning("WebViewWindowInit: refused a page name that is not a plain .html name");
    co_return;
  }
  Task<void> open = OpenLocalPage(Url);
  co_await open;
}

Task<void> WebViewWindow::OpenLocalPage(std::string name) {
  const Weak<WebViewWindow> self = WeakAs(this);
  AppServices& app = platform().app;
  Http& http = platform().http;
  Log& log = platform().log;
  const std::string stem = name.substr(0, name.size() - kLocalPageSuffix.size());
  std::string destination;
  for (const char* extension : kLocalPageParts) {
    const std::string file = stem + extension;
    const std::string source = JoinPath(app.ReadOnlyFolder(), file);
    destination = JoinPath(app.WritableFolder(), file);
    std::optional<std::string> bytes;
    if (source.find("://") != std::string::npos) {
      // The read-only folder lies inside the application's package: its files come by download.
      auto reply = std::make_shared<std::optional<HttpResponse>>();
      HttpRequest request;
      request.url = source;
      http.Send(std::move(request),
                [reply](HttpResponse response) { *reply = std::move(response); });
      while (!reply->has_value()) {
        NextFrameWait frame = NextFrame();
        co_await frame;
      }
      if ((*reply)->Succeeded()) bytes = std::move((*reply)->body);
    } else {
      bytes = app.ReadFile(source);
    }
    if (!self.Get()) co_return;
    if (!bytes) {
      log.Warning("WebViewWindowInit: " + file + " cannot be read; the page stays empty");
      co_return;
    }
    if (!app.WriteFile(destination, *bytes)) {
      log.Warning("WebViewWindowInit: " + file + " cannot be written; the page stays empty");
      co_return;
    }
  }
  if (webView) webView->Load("file://" + EscapeSpaces(destination));
}

void WebViewWindow::CloseWebView() {
  if (webView) webView->SetVisibility(false);
  const AppManager* manager = ScreenContext(*this).FindManager();
  if (manager != nullptr && manager->activeScreenIndex == Screen::Profile) {
    // The new card is only known to the service: sending the customer record brings it back.
    std::vector<UserProfileScreen*> profiles = scene().FindAll<UserProfileScreen>();
    if (profiles.empty()) {
      platform().log.Error("CloseWebView: no profile screen to refresh");
    } else {
      profiles.front()->UpdateWrapper();
    }
  }
  view().SetActive(false);
}

void WebViewWindow::OnDisable() {
  if (!webView) return;
  webView->SetVisibility(false);
  // A closed page is never shown again (each opening makes a new one), and a hidden browser
  // page would go on costing every frame: it goes now.
  webView.reset();
}

}  // namespace rorizar
