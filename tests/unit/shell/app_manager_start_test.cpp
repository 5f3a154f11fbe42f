/*
 * Exercises the app manager's start-up through a client harness whose store, log and location
 * service are fakes. A test takes an unstarted client, fills the store or sets layout settings,
 * then starts the scene and runs frames; the store has to be filled before the start, because
 * start-up reads it to choose the first screen. Checks then compare the active screen, the session
 * held in memory, the machine catalogue and what remains in the store. Other tests cover the
 * debugging wipe, the flush at shutdown and the handling of a second manager.
 */
#include <gtest/gtest.h>

#include "backend/json.hpp"
#include "platform/date_time.hpp"
#include "platform/ui/canvas.hpp"
#include "platform/ui/scene_instance.hpp"
#include "tests/unit/shell/shell_fixture.hpp"

namespace rorizar::shell_test {
namespace {

// The pop-up of the current scene, as the screens find it.
PopUp* CurrentPopUp() {
  Scene* scene = Scene::Current();
  // Null means either that no scene is current or that the scene has no pop-up instance yet;
  // WakeProbe counts both as not awake.
  return scene != nullptr ? PopUp::InstanceIn(*scene) : nullptr;
}

TEST(AppManagerStart, FirstStartShowsPhoneEntryWithoutTheBar) {
  auto client = FirstStart();
  AppManager& manager = Manager(*client);

  EXPECT_FALSE(manager.debugging) << "a released layout must not wipe the store at every start";
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"LoginScreen"});
  EXPECT_FALSE(client->Visible("BottomBar"));
  EXPECT_EQ(manager.activeScreenIndex, Screen::PhoneEntry);
  // The manager must know as many screens as the scene holds, because the stored-session test uses
  // the expected screen index to look into the scene's own list.
  EXPECT_EQ(manager.screens.size(), client->scene->Screens().size());
  EXPECT_EQ(client->fakes.store.DeleteAllCount(), 0u);
  EXPECT_EQ(client->fakes.app.FullScreen(), false);
  EXPECT_EQ(client->fakes.app.TargetFrameRate(), 30);
  // Every screen but the shown one has its canvas off.
  for (View* screen : client->scene->Screens()) {
    // Comparing the two booleans catches both faults: a shown screen with its canvas off and a
    // hidden screen with its canvas left on.
    EXPECT_EQ(screen->GetComponent<Canvas>()->enabled, screen->name() == "LoginScreen")
        << screen->name();
  }
}

// Notes, when its screen is first shown, whether the pop-up had woken by then.
class WakeProbe final : public Component {
  RORIZAR_COMPONENT(WakeProbe)
 public:
  // Stays empty until the first OnEnable, so a screen that was never shown can be told from one
  // shown too early, which gives false.
  std::optional<bool> popUpAwake;

 protected:
  void OnEnable() override {
    // Only the first enabling counts. A later one would find the pop-up awake and overwrite the
    // evidence of a first showing that came too early.
    if (!popUpAwake) popUpAwake = CurrentPopUp() != nullptr;
  }
};

TEST(AppManagerStart, TheFirstScreenIsShownInAWakeScene) {
  auto client = Unstarted();
  // The probe has to be attached before the scene starts, or it would miss the first showing.
  auto& probe = client->Find("LoginScreen")->AddComponent<WakeProbe>();
  client->scene->Start();
  // An assertion rather than an expectation, since the next check dereferences the optional.
  ASSERT_TRUE(probe.popUpAwake.has_value()) << "the first screen was never shown";
  EXPECT_TRUE(*probe.popUpAwake) << "start-up showed the first screen before the overlays woke";
}

TEST(AppManagerStart, TheClassDefaultsMatchAFreshManagerAndState) {
  // Built without a scene or a layout, so the values checked are the ones the class itself sets,
  // which hold for each field a layout leaves out.
  AppManager fresh;
  EXPECT_FALSE(fresh.debugging) << "a layout that leaves it out would wipe the store at start";
  EXPECT_EQ(fresh.codeLength, 4);
  EXPECT_EQ(fresh.timeDelay, 60.0f);
  EXPECT_TRUE(fresh.codeSendAllwed);
  EXPECT_EQ(fresh.codeAttempts, 0);
  const AppState state;
  // This date stands for having no saved time: ReadsTheSavedTime expects it both when the key is
  // missing and when its text cannot be read.
  EXPECT_EQ(state.savedTime, (DateTime{1992, 4, 29}));
  EXPECT_TRUE(state.currentVodomats.empty());
  EXPECT_TRUE(state.stocks.articles.empty());
  EXPECT_TRUE(state.stocks.banners.empty());
  EXPECT_FALSE(state.noInternet);
}

// One row of the start-up table: the store and settings to prepare before the start, then what
// must hold after it.
struct StoredStart {
  // Becomes the suffix of the test's name, so GoogleTest needs it to be unique and made of
  // letters, digits or underscores.
  const char* name;
  std::vector<std::pair<std::string, std::string>> store;
  std::vector<std::pair<std::string, std::string>> settings;
  // Serves both as the expected activeScreenIndex and as the position in the scene's screen list.
  std::int32_t screen;
  bool barShown;
  // An empty optional and an empty string are different results: a stored JSON null gives nullopt,
  // while a missing key keeps the default, which is "" unless the layout sets another.
  std::optional<std::string> token;  // the session's token afterwards
  // Zero is also expected when a list is stored but there is no session, as in the EmptyToken row:
  // the list is loaded only for a signed-in customer.
  std::size_t machines;
  bool errorLogged;
};

class AppManagerStoredSession : public ::testing::TestWithParam<StoredStart> {};

TEST_P(AppManagerStoredSession, DecidesTheFirstScreen) {
  const StoredStart& c = GetParam();
  auto client = Unstarted(c.settings);
  // Written between building the client and starting its scene, because start-up makes its
  // decision from these values.
  for (const auto& [key, value] : c.store) client->fakes.store.SetString(key, value);
  client->scene->Start();
  client->Frames(1);
  AppManager& manager = Manager(*client);

  EXPECT_EQ(manager.activeScreenIndex, c.screen);
  EXPECT_EQ(ShownScreens(*client).size(), 1u);
  EXPECT_TRUE(client->scene->Screens()[static_cast<std::size_t>(c.screen)]->ActiveInHierarchy());
  EXPECT_EQ(client->Visible("BottomBar"), c.barShown);
  EXPECT_EQ(manager.State().userInfo.access_token, c.token);
  // The stored list is decoded off the UI thread, within a frame or two.
  client->Frames(2);
  EXPECT_EQ(fakes::Catalogue(*client).Machines().size(), c.machines);
  std::size_t errors = 0;
  for (const auto& [level, line] : client->fakes.log.Lines()) {
    // Push messaging errors are left out of the count, so that they cannot make a sound session
    // look damaged.
    if (level == LogLevel::Error && line.find("Push messaging") == std::string::npos) ++errors;
  }
  EXPECT_EQ(errors > 0, c.errorLogged);
  // No log line of any level may carry a token. The non-empty text tokens in the table all begin
  // with this prefix, so the search also finds one that was logged cut short.
  for (const auto& [level, line] : client->fakes.log.Lines()) {
    EXPECT_EQ(line.find("session-token"), std::string::npos) << line;
  }
}

// The second machine has neither a number nor an id, so the count of 2 in the Token row also shows
// that an entry with missing keys is kept.
const std::string kMachines =
    R"({"vodomats":[{"address":"Ленина, 1","externalNumber":12,"id":"7"},{"address":"Мира, 5"}]})";

// The rows separate three outcomes: no session and no error, a usable session, and a stored
// session that is refused with an error in the log. The length limit is pinned from its accepted
// side: "session-token-" has 14 characters, so 4096 - 14 more make a token of exactly 4096, which
// is kept, while the one with 1 << 20 more is refused. In the DamagedMachineList row only the list
// is lost: the error is logged, but the customer stays signed in.
INSTANTIATE_TEST_SUITE_P(
    Table, AppManagerStoredSession,
    ::testing::Values(
        StoredStart{"NothingStored", {}, {}, Screen::PhoneEntry, false, "", 0, false},
        StoredStart{"EmptyToken",
                    {{"userInfo", StoredSession("")}, {"allVodomats", kMachines}},
                    {},
                    Screen::PhoneEntry,
                    false,
                    "",
                    0,
                    false},
        StoredStart{"NoTokenKey",
                    {{"userInfo", R"({"user":{"phone":"7900"}})"}},
                    {},
                    Screen::PhoneEntry,
                    false,
                    "",
                    0,
                    false},
        StoredStart{"NullToken",
                    {{"userInfo", R"({"access_token":null})"}},
                    {},
                    Screen::PhoneEntry,
                    false,
                    std::nullopt,
                    0,
                    false},
        StoredStart{"Token",
                    {{"userInfo", StoredSession("session-token-1")}, {"allVodomats", kMachines}},
                    {},
                    Screen::Home,
                    true,
                    "session-token-1",
                    2,
                    false},
        StoredStart{"TokenWithoutMachines",
                    {{"userInfo", StoredSession("session-token-1")}},
                    {},
                    Screen::Home,
                    true,
                    "session-token-1",
                    0,
                    false},
        // The stored text lacks the token: the layout's default token stands and is a session.
        StoredStart{"DefaultTokenFromTheLayout",
                    {{"userInfo", R"({"user":{"phone":"7900"}})"}},
                    {{"defaultAccessToken", "session-token-preset"}},
                    Screen::Home,
                    true,
                    "session-token-preset",
                    0,
                    false},
        StoredStart{"DamagedSession",
                    {{"userInfo", R"({"access_token":"session-token-1",)"}},
                    {},
                    Screen::PhoneEntry,
                    false,
                    "",
                    0,
                    true},
        StoredStart{"TokenOfTheWrongType",
                    {{"userInfo", R"({"access_token":42})"}},
                    {},
                    Screen::PhoneEntry,
                    false,
                    "",
                    0,
                    true},
        // A token the HTTP client would refuse to send would fail every request from the start,
        // after every restart: such a session is no session.
        StoredStart{"TokenWithALineBreak",
                    {{"userInfo", StoredSession(R"(session-token-1\r\nX-Injected: 1)")},
                     {"allVodomats", kMachines}},
                    {},
                    0,
                    false,
                    "",
                    0,
                    true},
        StoredStart{"TokenOfMegabytes",
                    {{"userInfo", StoredSession("session-token-" + std::string(1 << 20, 'a'))}},
                    {},
                    0,
                    false,
                    "",
                    0,
                    true},
        StoredStart{"TokenOfTheLongestLength",
                    {{"userInfo", StoredSession("session-token-" + std::string(4096 - 14, 'a'))}},
                    {},
                    2,
                    true,
                    "session-token-" + std::string(4096 - 14, 'a'),
                    0,
                    false},
        StoredStart{"DamagedMachineList",
                    {{"userInfo", StoredSession("session-token-1")}, {"allVodomats", "[1,2"}},
                    {},
                    Screen::Home,
                    true,
                    "session-token-1",
                    0,
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AppManagerStart, AStoredSessionIsReadOverTheDefaults) {
  auto client = Unstarted({{"defaultPhone", "79990000000"}});
  client->fakes.store.SetString("userInfo", StoredSession("session-token-1"));
  client->fakes.store.SetString("allVodomats", kMachines);
  client->scene->Start();
  AppManager& manager = Manager(*client);

  // No frame has run yet, so the session must have been read within the start itself. The machine
  // list needs the frames run further down.
  ASSERT_TRUE(manager.State().userInfo.user.has_value());
  EXPECT_EQ(manager.State().userInfo.user->phone, "79001112233");
  EXPECT_EQ(manager.State().userInfo.user->fullname, "Anna");
  // Keys the stored text lacks keep the fresh record's values.
  EXPECT_EQ(manager.State().userInfo.user->region, (Region{5, "Пермь"}));
  EXPECT_TRUE(manager.State().userInfo.user->firstTime);
  client->Frames(2);
  const std::vector<Rorizar>& machines = fakes::Catalogue(*client).Machines();
  ASSERT_EQ(machines.size(), 2u);
  EXPECT_EQ(machines[0].address, "Ленина, 1");
  EXPECT_EQ(machines[0].externalNumber, 12);
  EXPECT_EQ(machines[1].address, "Мира, 5");
}

TEST(AppManagerStart, DebuggingWipesTheStoreAndOpensCodeEntryForTheDefaultPhone) {
  // Differs from 79001112233, the number in both the stored session and phoneToShow, so a phone
  // left over from the wiped store would show up in the checks.
  auto client = Unstarted({{"defaultPhone", "79001234567"}});
  AppManager& manager = Manager(*client);
  // Set before the scene starts, because the wipe is part of start-up.
  manager.debugging = true;
  client->fakes.store.SetString("userInfo", StoredSession("session-token-1"));
  client->fakes.store.SetString("allVodomats", kMachines);
  client->fakes.store.SetString("savedTime", "17.05.2026 13:45:10");
  client->fakes.store.SetString("phoneToShow", "+ 7 (900) 111-22-33");
  // Puts the old values on disk first. Without this the durable store would be empty anyway, and
  // the check after the start would prove nothing about the wipe.
  client->fakes.store.Flush();
  client->scene->Start();
  client->Frames(1);

  EXPECT_TRUE(client->fakes.store.Values().empty());
  // Wiped on disk too: a kill before the next flush must not bring the old session back.
  EXPECT_TRUE(client->fakes.store.DurableValues().empty());
  EXPECT_EQ(client->fakes.store.DeleteAllCount(), 1u);
  EXPECT_EQ(ShownScreens(*client), std::vector<std::string>{"CodeScreen"});
  EXPECT_EQ(manager.activeScreenIndex, Screen::Code);
  EXPECT_FALSE(client->Visible("BottomBar"));
  ASSERT_TRUE(manager.State().userInfo.user.has_value());
  EXPECT_EQ(manager.State().userInfo.user->phone, "79001234567");
  EXPECT_EQ(manager.phoneNumber, "79001234567");
  // The wiped store held the session: nothing of it survives into memory either.
  EXPECT_EQ(manager.State().userInfo.access_token, "");
  EXPECT_TRUE(fakes::Catalogue(*client).Machines().empty());
  EXPECT_EQ(manager.State().savedTime, (DateTime{1992, 4, 29}));
}

TEST(AppManagerStart, TheLayoutDefaultsReachFreshRecords) {
  auto client = Unstarted({{"defaultPhone", "79005550000"}, {"defaultAccessToken", "preset"}});
  client->scene->Start();
  // These records are built without any reference to the client, so the layout's defaults must be
  // kept where a default constructor can reach them.
  EXPECT_EQ(UserInfo{}.access_token, "preset");
  EXPECT_EQ(User{}.phone, "79005550000");
  EXPECT_EQ(Manager(*client).State().userInfo.access_token, "preset");
}

TEST(AppManagerStart, ReadsTheSavedTime) {
  struct Case {
    std::optional<std::string> stored;
    DateTime expected;
    bool warned;
  };
  const DateTime saved{2026, 5, 17, 13, 45, 10};
  // A missing time is normal and gives the default date quietly; text that cannot be read gives
  // the same date with a warning. "31.02.2026 10:00:00" has the right shape but names a day
  // February lacks, so a check of the format alone would let it through.
  for (const Case& c : {Case{std::nullopt, DateTime{1992, 4, 29}, false},
                        Case{GeneralDateTimeText(saved), saved, false},
                        Case{"yesterday", DateTime{1992, 4, 29}, true},
                        Case{"31.02.2026 10:00:00", DateTime{1992, 4, 29}, true}}) {
    // Each case gets its own client, so a warning from one case is not counted in the next.
    auto client = Unstarted();
    if (c.stored) client->fakes.store.SetString("savedTime", *c.stored);
    client->scene->Start();
    EXPECT_EQ(Manager(*client).State().savedTime, c.expected) << c.stored.value_or("(none)");
    EXPECT_EQ(client->fakes.log.Count(LogLevel::Warning) > 0, c.warned)
        << c.stored.value_or("(none)");
  }
}

TEST(AppManagerStart, StartsTheLocationServiceAtTheFirstFrameOnly) {
  auto client = Unstarted();
  client->scene->Start();
  EXPECT_TRUE(client->fakes.location.Starts().empty()) << "started before the first frame";
  client->Frames(1);
  ASSERT_EQ(client->fakes.location.Starts().size(), 1u);
  EXPECT_EQ(client->fakes.location.Starts()[0].desiredAccuracyMetres, 10.0f);
  EXPECT_EQ(client->fakes.location.Starts()[0].updateDistanceMetres, 10.0f);
  client->Frames(30);
  EXPECT_EQ(client->fakes.location.Starts().size(), 1u);
}

TEST(AppManagerStart, FlushesTheStoreWhenTheClientShutsDown) {
  auto client = FirstStart();
  client->fakes.store.SetString("phoneToShow", "+ 7 (900) 111-22-33");
  // The value is still only in memory here, which shows that the later durable value was written
  // by the shutdown.
  EXPECT_EQ(client->fakes.store.Durable("phoneToShow"), std::nullopt);
  // Destroying the scene plays the part of the shutdown. The fakes belong to the harness and
  // outlive it, so the store can still be read.
  client->scene.reset();
  EXPECT_EQ(client->fakes.store.Durable("phoneToShow"), "+ 7 (900) 111-22-33");
}

TEST(AppManagerStart, AFailedFlushAtShutdownIsLogged) {
  auto client = FirstStart();
  // Switched on only after the start, so that the flush that fails is the one made at shutdown.
  client->fakes.store.FailFlushes(true);
  client->scene.reset();
  EXPECT_TRUE(client->fakes.log.Contains("The store could not be written at exit"));
}

// A second manager in the scene: the first found is kept, the extra one is logged and destroyed
// before it can run a start-up of its own.
TEST(AppManagerInstance, ASecondManagerIsLoggedAndDestroyed) {
  auto client = Unstarted();
  // Gives the kept manager a session to open. Had the extra one wiped the store first, the home
  // screen expected below would not be reached.
  client->fakes.store.SetString("userInfo", StoredSession("session-token-1"));
  auto extra = std::make_unique<View>("SecondManager");
  auto& second = extra->AddComponent<AppManager>();
  second.debugging = true;  // would wipe the store if it ran its start-up
  // The scene owns the extra view from here on. The reference to its manager dies when start-up
  // destroys it, so the checks below ask the scene instead.
  client->scene->AddRoot(std::move(extra), Scene::RootKind::Overlay);
  client->scene->Start();
  client->Frames(1);

  EXPECT_TRUE(client->fakes.log.Contains("Too much objects AppManager"));
  EXPECT_EQ(client->scene->FindAll<AppManager>().size(), 1u);
  EXPECT_EQ(SceneInstance<AppManager>(), client->Get<AppManager>("AppManager"));
  EXPECT_EQ(client->fakes.store.DeleteAllCount(), 0u);
  EXPECT_EQ(SceneInstance<AppManager>()->activeScreenIndex, Screen::Home);
  client->Frames(2);
  // A second start here would mean that the extra manager had lived to run its first frame.
  EXPECT_EQ(client->fakes.location.Starts().size(), 1u);
}

TEST(AppManagerInstance, IsCachedAndForgottenWithItsScene) {
  {
    auto client = FirstStart();
    AppManager* first = SceneInstance<AppManager>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, &Manager(*client));
    EXPECT_EQ(SceneInstance<AppManager>(), first);
  }
  // The client and its scene ended with the block above. A cached pointer that was not cleared
  // would now point to a destroyed manager.
  EXPECT_EQ(SceneInstance<AppManager>(), nullptr);
}

// Debugging mode wipes the store at every start: a layout that does not mention it at all must
// keep the customer signed in.
TEST(AppManagerStart, ALayoutWithoutTheDebuggingFieldKeepsTheStore) {
  LayoutFiles folder = LayoutFolder(ClientHarness::LayoutDir());
  std::string manager = *folder("overlays/app.json");
  const std::string field = "\"debugging\": false,";
  // If the layout spelled the field differently, nothing would be removed and the test would prove
  // nothing; erasing at npos would also throw.
  ASSERT_NE(manager.find(field), std::string::npos);
  // The text searched for includes the trailing comma, so the JSON stays well formed once it is
  // gone.
  manager.erase(manager.find(field), field.size());
  ClientHarness::Options options;
  options.start = false;
  // Replaces only this one overlay and passes other paths to the real folder. Both values are
  // captured by copy, so the function does not depend on the locals here.
  options.files = [folder, manager](const std::string& path) -> std::optional<std::string> {
    return path == "overlays/app.json" ? std::optional<std::string>(manager) : folder(path);
  };
  ClientHarness client(std::move(options));
  client.fakes.store.SetString("userInfo", StoredSession("session-token-1"));
  client.scene->Start();
  client.Frames(1);

  EXPECT_EQ(client.fakes.store.DeleteAllCount(), 0u);
  EXPECT_EQ(Manager(client).activeScreenIndex, Screen::Home);
  EXPECT_EQ(Manager(client).State().userInfo.access_token, "session-token-1");
}

}  // namespace
}  // namespace rorizar::shell_test
