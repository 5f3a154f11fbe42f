#pragma once

#include <boost/describe.hpp>
#include <memory>
#include <string>

#include "platform/runtime/task.hpp"
#include "platform/ui/component.hpp"
#include "platform/ui/view.hpp"
#include "platform/web_view.hpp"

namespace rorizar {

// The payment page overlay: an embedded web page below the overlay's own band, which holds the
// close control. The client does not watch the page; closing it over the profile screen makes the
// profile fetch the customer record again, which brings a newly bound card into its list.
class WebViewWindow final : public Component {
  RORIZAR_COMPONENT(WebViewWindow)
 public:
  // The share of the screen height the band at the top keeps for the overlay's own controls.
  static constexpr double kTopBandShare = 0.11653131;
  static constexpr const char* kUserAgentScript =
      "window.webkit.messageHandlers.client.postMessage('ua=' + navigator.userAgent);";

  // The address most recently given to WebViewWindowInit.
  std::string Url;
  // The web view of the open page; none before the first opening, once the overlay is closed, or
  // where this device cannot show web pages.
  std::unique_ptr<EmbeddedWebView> webView;
  // Shown instead of a page where this device cannot show one.
  Weak<View> unavailableNotice;

  // Opens `Url` in a new web view: a web address, or the name of a page shipped with the client
  // that is first copied into the writable folder with its picture and script. A routine: the
  // caller starts it, and it may wait for a download.
  Task<void> WebViewWindowInit(std::string Url);
  void CloseWebView();

  // The band at the top, in pixels, for a screen `screenHeight` pixels high.
  static int TopMargin(int screenHeight);

  BOOST_DESCRIBE_CLASS(WebViewWindow, (), (Url, unavailableNotice, CloseWebView), (), ())

 protected:
  // The page belongs to the overlay: when the overlay is hidden by anyone, the page goes too
  // instead of floating over the client without its close control.
  void OnDisable() override;

 private:
  WebViewCallbacks Callbacks();
  Task<void> OpenLocalPage(std::string name);
  void ShowNotice(bool shown);
};

// Whether `url` is an http or https address with a host, fit to hand to the web view.
bool IsWebAddress(const std::string& url);
// Whether `name` is the plain file name of a page shipped with the client: "name.html", no
// folder, no way out of the folder it is looked up in.
bool IsLocalPageName(const std::string& name);
// `url` as the log shows it: no query, no fragment, and long path segments (keys) cut short.
std::string AddressForLog(const std::string& url);
// Every space as "%20"; nothing else is escaped.
std::string EscapeSpaces(const std::string& text);

}  // namespace rorizar
