/*
 * Pins down the contract of the fake platform services: what each call records, what it answers at
 * once and what it puts off. The web view, gallery, push and HTTP fakes queue their callbacks, and
 * these run only when the test calls DeliverCompletions, so a test decides the moment and the
 * thread. Raise and Answer methods play the part of the outside world by adding to that queue. The
 * last test reaches the fakes through the Platform interface and checks that both sides see the
 * same objects.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <atomic>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/fakes/fake_platform.hpp"

namespace rorizar::fakes {
namespace {

// The store keeps two layers: the current values, which GetString reads, and the flushed ones,
// which Durable reads. Here savedTime is t2 in the first and still t1 in the second.
TEST(MemoryStore, OnlyFlushedValuesSurviveARestart) {
  MemoryStore store;
  store.SetString("userInfo", "session");
  store.SetString("savedTime", "t1");
  ASSERT_TRUE(store.Flush());
  store.SetString("savedTime", "t2");
  EXPECT_EQ(store.GetString("savedTime"), "t2");
  EXPECT_EQ(store.Durable("savedTime"), "t1");

  // A failed flush leaves the durable layer alone but is still counted: one good flush and one
  // failed one make 2.
  store.FailFlushes(true);
  EXPECT_FALSE(store.Flush());
  EXPECT_EQ(store.FlushCount(), 2u);
  // A restart throws away the current layer and reloads the flushed one, so the unflushed t2 falls
  // back to t1.
  store.Restart();
  EXPECT_EQ(store.GetString("savedTime"), "t1");

  store.FailFlushes(false);
  // DeleteAll empties only the current layer, so a restart before the next flush would bring the
  // session back.
  store.DeleteAll();
  EXPECT_FALSE(store.HasKey("userInfo"));
  EXPECT_TRUE(store.Durable("userInfo").has_value()) << "a clear is durable only once flushed";
  ASSERT_TRUE(store.Flush());
  EXPECT_FALSE(store.Durable("userInfo").has_value());
  EXPECT_FALSE(store.GetString("missing").has_value());
}

// The format is PIC:, the width, x, the height, a colon, then eight-digit hex colours: either a
// single one for the whole picture or one for each pixel, split by commas.
TEST(FakePictures, DecodesItsFormatAndRefusesEverythingElse) {
  FakePictures pictures;
  std::string error;
  auto uniform = pictures.Decode("PIC:3x2:80FF0000", error);
  ASSERT_TRUE(uniform) << error;
  EXPECT_EQ(uniform->Width(), 3);
  EXPECT_EQ(uniform->Height(), 2);
  EXPECT_EQ(uniform->GetPixel(2, 1), 0x80FF0000u);

  // Colours run from left to right, and hex digits may be in either case.
  auto each = pictures.Decode("PIC:2x1:FF000001,ff000002", error);
  ASSERT_TRUE(each) << error;
  EXPECT_EQ(each->GetPixel(0, 0), 0xFF000001u);
  EXPECT_EQ(each->GetPixel(1, 0), 0xFF000002u);

  // The cases cover a missing, zero or negative side, a digit that is not hex, a colour of seven
  // digits, two colours for four pixels and a wrong separator. The last two are well formed, so
  // only their size can get them refused.
  const char* bad[] = {"",
                       "\xFF\xD8\xFF\xE0 jpeg",
                       "PIC:",
                       "PIC:3x:FF000000",
                       "PIC:0x5:FF000000",
                       "PIC:-1x5:FF000000",
                       "PIC:3x2:GG000000",
                       "PIC:3x2:FF00000",
                       "PIC:2x2:FF000001,FF000002",
                       "PIC:2x1:FF000001;FF000002",
                       "PIC:9000x1:FF000000",
                       "PIC:8192x8192:FF000000"};
  for (const char* bytes : bad) {
    // Cleared on each round, or the message of the previous case would satisfy the check below.
    error.clear();
    auto picture = pictures.Decode(bytes, error);
    EXPECT_FALSE(picture) << bytes;
    EXPECT_FALSE(error.empty()) << bytes;
  }
}

// One pixel differs from the other three, so the single-colour form could not carry this picture
// and the round trip has to use a colour for each pixel.
TEST(FakePictures, EncodingRoundTripsAndIsRecorded) {
  FakePictures pictures;
  Picture p(2, 2, 0xFF0000FF);
  p.SetPixel(1, 1, 0xFFFFFFFF);
  const std::optional<std::string> jpeg = pictures.EncodeJpeg(p, 100);
  ASSERT_TRUE(jpeg);
  std::string error;
  auto back = pictures.Decode(*jpeg, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->Pixels(), p.Pixels());
  EXPECT_EQ(pictures.EncodePng(Picture(4, 1, 7)), "PIC:4x1:00000007");
  ASSERT_EQ(pictures.Encodings().size(), 2u);
  EXPECT_EQ(pictures.Encodings()[0].format, FakePictures::Encoding::Format::Jpeg);
  EXPECT_EQ(pictures.Encodings()[0].quality, 100);
  // A default-made picture is refused with nullopt, not with an empty string.
  EXPECT_FALSE(pictures.EncodeJpeg(Picture(), 100).has_value());
}

// Each handler writes its own prefix into one shared list, so the list shows both which callback
// ran and in what order.
TEST(FakeWebView, CallbacksRunInCompletionsAndNeverForAGoneWindow) {
  FakeWebView webView;
  std::vector<std::string> seen;
  auto window = webView.Create();
  window->ClearCookies();
  window->Init(WebViewCallbacks{[&](const std::string& m) { seen.push_back("message " + m); },
                                [&](const std::string& e) { seen.push_back("error " + e); },
                                [&](const std::string& u) { seen.push_back("started " + u); },
                                [&](const std::string& u) { seen.push_back("loaded " + u); },
                                nullptr});
  window->SetMargins(0, 149, 0, 0);
  window->SetVisibility(true);
  window->Load("https://bank/form");
  window->EvaluateJS("send(navigator.userAgent)");

  // The record is held apart from the window, which lets the test read the destroyed flag after
  // the window itself is gone.
  auto record = webView.LastWindow();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->calls, (std::vector<std::string>{"ClearCookies", "Init", "SetMargins",
                                                     "SetVisibility", "Load", "EvaluateJS"}));
  EXPECT_EQ(record->margins.back(), (WebViewRecord::Margins{0, 149, 0, 0}));
  EXPECT_TRUE(record->Visible());
  EXPECT_EQ(record->loads, std::vector<std::string>{"https://bank/form"});

  webView.RaiseStarted("https://bank/form");
  webView.RaiseMessage("ua=test");
  webView.RaiseError("boom");
  webView.RaiseLoaded("https://bank/form");
  // Raising only queues. The four events arrive together below, in the order they were raised.
  EXPECT_TRUE(seen.empty());
  webView.DeliverCompletions();
  EXPECT_EQ(seen, (std::vector<std::string>{"started https://bank/form", "message ua=test",
                                            "error boom", "loaded https://bank/form"}));

  // This event is queued while the window still lives and delivered after its end, so it must be
  // dropped and the list stays at four.
  webView.RaiseMessage("late");
  window.reset();
  EXPECT_TRUE(record->destroyed);
  webView.DeliverCompletions();
  EXPECT_EQ(seen.size(), 4u) << "a callback reached a destroyed window";
}

// With SetLoadsComplete on, Load queues the started and loaded events itself and the test raises
// nothing. They still wait for the delivery step, so code under test is not re-entered from inside
// Load.
TEST(FakeWebView, LoadsCanCompleteByThemselves) {
  FakeWebView webView;
  webView.SetLoadsComplete(true);
  std::vector<std::string> seen;
  auto window = webView.Create();
  window->Init(WebViewCallbacks{
      nullptr, nullptr, [&](const std::string& u) { seen.push_back("started " + u); },
      [&](const std::string& u) { seen.push_back("loaded " + u); }, nullptr});
  window->Load("file:///tmp/form.html");
  EXPECT_TRUE(seen.empty()) << "a load called back inside Load";
  webView.DeliverCompletions();
  EXPECT_EQ(seen, (std::vector<std::string>{"started file:///tmp/form.html",
                                            "loaded file:///tmp/form.html"}));
}

// PickImage returns the permission straight away, while the path comes later through the callback.
// ShouldAsk does not stop a pick: both calls are recorded and stay open.
TEST(FakeGallery, PermissionAtOnceAndThePickLater) {
  FakeGallery gallery;
  gallery.SetPermission(GalleryPermission::ShouldAsk);
  std::vector<std::optional<std::string>> picked;
  auto onPicked = [&](std::optional<std::string> path) { picked.push_back(std::move(path)); };
  EXPECT_EQ(gallery.PickImage("Select a JPG image", "image/jpg", 6000, onPicked),
            GalleryPermission::ShouldAsk);
  EXPECT_EQ(gallery.PickImage("again", "image/jpg", 10, onPicked), GalleryPermission::ShouldAsk);
  ASSERT_EQ(gallery.Picks().size(), 2u);
  EXPECT_EQ(gallery.Picks()[0].maxSize, 6000);
  EXPECT_EQ(gallery.OpenPicks(), 2u);

  // Each answer uses up one open pick, oldest first. Two picks take two answers, nullopt being a
  // pick without a path, and the third answer finds none open and returns false.
  EXPECT_TRUE(gallery.AnswerPick("/photos/a.png"));
  EXPECT_TRUE(gallery.AnswerPick(std::nullopt));
  EXPECT_FALSE(gallery.AnswerPick("/photos/none"));
  EXPECT_TRUE(picked.empty()) << "answers run in the completions step";
  gallery.DeliverCompletions();
  EXPECT_EQ(picked, (std::vector<std::optional<std::string>>{"/photos/a.png", std::nullopt}));
  gallery.DeliverCompletions();
  EXPECT_EQ(picked.size(), 2u) << "each pick calls back once";
}

// The handlers are registered inside the answer callback, so a token handler count of zero proves
// that the callback has not run yet, even after the worker has answered.
TEST(FakePush, AnswersAndEventsComeInTheCompletionsStepOnItsThread) {
  FakePush push;
  push.SetStatus(PushDependencyStatus::Available);
  push.HoldAnswers(true);
  std::atomic<int> answered{0};
  // A default-made id stands for no thread, so the later comparison also fails if the callback
  // never ran.
  std::thread::id answerThread;
  push.CheckAndFixDependencies([&](PushDependencyStatus status) {
    EXPECT_EQ(status, PushDependencyStatus::Available);
    answerThread = std::this_thread::get_id();
    push.OnTokenReceived([&](const std::string& token) {
      EXPECT_EQ(token, "tok");
      ++answered;
    });
    push.OnMessageReceived([&](const PushMessage& m) {
      EXPECT_EQ(m.link, "l");
      ++answered;
    });
    push.Subscribe("/topics/active_users");
  });
  EXPECT_EQ(push.TokenHandlers(), 0u);
  push.AnswerHeldOnWorker();
  EXPECT_EQ(push.TokenHandlers(), 0u) << "answered on the worker";
  push.DeliverCompletions();
  EXPECT_EQ(answerThread, std::this_thread::get_id());
  EXPECT_EQ(push.Topics(), std::vector<std::string>{"/topics/active_users"});
  // One token and one message are queued here, and each adds one to the counter on delivery, which
  // gives 2.
  push.RaiseToken("tok");
  PushMessage message;
  message.link = "l";
  push.RaiseMessage(message);
  EXPECT_EQ(answered.load(), 0) << "an event was delivered inside the call";
  push.DeliverCompletions();
  EXPECT_EQ(answered.load(), 2);
  push.DeliverCompletions();
  EXPECT_EQ(answered.load(), 2) << "each event is delivered once";
  EXPECT_EQ(push.Checks(), 1u);
}

TEST(FakeAppServices, FilesAreRealAndTheRestIsRecorded) {
  // The process id in the name keeps test processes running at the same time out of each other's
  // folder.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("rorizar_fake_app_services_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  FakeAppServices app("/read/only", dir.string());
  const std::string path = (dir / "form.html").string();
  EXPECT_FALSE(app.ReadFile(path).has_value());
  // The length is given because the bytes hold a zero; without it the string would end after the
  // first letter.
  const std::string bytes("a\0b\xFF", 4);
  ASSERT_TRUE(app.WriteFile(path, bytes));
  EXPECT_EQ(app.ReadFile(path), bytes);
  // Missing parent folders are not created, so the write fails.
  EXPECT_FALSE(app.WriteFile((dir / "no/such/dir/x").string(), "x"));

  app.SetFullScreen(false);
  app.SetTargetFrameRate(30);
  app.OpenURL("tel://88001234567");
  // The fake accepts the screenshot but writes no file, so a test that needs one must create it.
  EXPECT_TRUE(app.CaptureScreenshot((dir / "shot.png").string()));
  EXPECT_FALSE(std::filesystem::exists(dir / "shot.png"));
  EXPECT_FALSE(app.QuitRequested());
  app.Quit();
  EXPECT_TRUE(app.QuitRequested());
  EXPECT_EQ(app.FullScreen(), false);
  EXPECT_EQ(app.TargetFrameRate(), 30);
  EXPECT_EQ(app.OpenedUrls(), std::vector<std::string>{"tel://88001234567"});
  EXPECT_EQ(app.ReadOnlyFolder(), "/read/only");
  app.SetScreenSize(1080, 1920);
  EXPECT_EQ(app.ScreenHeight(), 1920);
  std::filesystem::remove_all(dir);
}

TEST(FakePlatform, ServicesAreTheFakes) {
  FakePlatform fakes("/ro", "/rw");
  Platform& p = fakes.platform();
  // Equal addresses mean that a call made through the interface lands in the very fake the test
  // inspects.
  EXPECT_EQ(&p.log, &fakes.log);
  EXPECT_EQ(&p.http, &fakes.http);
  EXPECT_EQ(&p.store, &fakes.store);
  EXPECT_EQ(&p.wallClock, &fakes.wallClock);
  EXPECT_EQ(p.app.WritableFolder(), "/rw");
  p.log.Warning("through the interface");
  EXPECT_TRUE(fakes.log.Contains("through the interface"));
  EXPECT_EQ(p.wallClock.UtcOffsetSeconds(0), 0);
  EXPECT_FALSE(p.permissions.HasPermission(Permissions::kFineLocation));
  fakes.permissions.SetGrantOnRequest(true);
  p.permissions.RequestPermission(Permissions::kFineLocation);
  EXPECT_TRUE(p.permissions.HasPermission(Permissions::kFineLocation));
  // Starting without arguments records the default accuracy of 10 metres, and the status does not
  // move by itself.
  p.location.Start();
  ASSERT_EQ(fakes.location.Starts().size(), 1u);
  EXPECT_EQ(fakes.location.Starts()[0].desiredAccuracyMetres, 10.0f);
  EXPECT_EQ(p.location.Status(), LocationStatus::Stopped);

  // Picture requests decode with the platform's own pictures fake.
  fakes.http.Respond("http://img/1", FakeHttp::Ok(FakePictures::Bytes(1, 1, 0xFF00FF00)));
  HttpRequest request;
  request.url = "http://img/1";
  request.decodePicture = true;
  std::shared_ptr<const Picture> picture;
  p.http.Send(request, [&](HttpResponse r) { picture = r.picture; });
  fakes.DeliverCompletions();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->GetPixel(0, 0), 0xFF00FF00u);
}

}  // namespace
}  // namespace rorizar::fakes
