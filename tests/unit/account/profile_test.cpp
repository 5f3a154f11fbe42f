/*
 * Drives the profile screen of a simulated client: filling it from the session's record, editing
 * the record, opening support links, logging out and listing the cards. The record in
 * manager().State().userInfo is what the parts share. A filling copies it into the widgets, an
 * edit changes it and posts it to kUpdateUrl, and a reply that decodes is merged into it, saved to
 * the store and shown by another filling. A test signs in with SignedInOn, acts, runs some frames
 * so that the started tasks can get on, and only then reads the widgets, the recorded requests and
 * the store.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "account/profile_card_row.hpp"
#include "platform/ui/prefab.hpp"
#include "platform/ui/toggle.hpp"
#include "tests/unit/account/account_fixture.hpp"

namespace rorizar::account_test {
namespace {

// Paths of the widgets in the view tree. The name and the e-mail are text inputs that the edit
// tests also type into, while the rows ending in Value are only read here.
constexpr const char* kName = "ProfileScreen/Name";
constexpr const char* kEmail = "ProfileScreen/Email";
constexpr const char* kCity = "ProfileScreen/City/Value";
constexpr const char* kPhone = "ProfileScreen/Phone/Value";
constexpr const char* kBirthDate = "ProfileScreen/BirthDate/Value";
constexpr const char* kGender = "ProfileScreen/Gender/Value";
constexpr const char* kSmsToggle = "ProfileScreen/SmsMailing/Toggle";
constexpr const char* kEmailToggle = "ProfileScreen/EmailMailing/Toggle";

using ProfileFilling = AccountTest;

TEST_F(ProfileFilling, ShowsTheRecordAndSetsTheTogglesWithoutSendingAnything) {
  // Both consents are the reverse of what Customer() holds, as the SmsOff and EmailOn cases
  // further down show, so toggles left at the usual customer's state would fail the test.
  User user = Customer();
  user.smsMailing = false;
  user.emailMailing = true;
  SignedInOn(kProfileScreen, user);

  EXPECT_EQ(client->Text(kName), "Анна");
  EXPECT_EQ(client->Text(kEmail), "anna@example.org");
  EXPECT_EQ(client->Text(kCity), "Пермь");
  EXPECT_EQ(client->Text(kPhone), "79041234567");
  EXPECT_EQ(client->Text(kBirthDate), "01.02.1990");
  EXPECT_EQ(client->Text(kGender), "Женский");
  EXPECT_FALSE(client->Get<Toggle>(kSmsToggle)->isOn());
  EXPECT_TRUE(client->Get<Toggle>(kEmailToggle)->isOn());
  EXPECT_FALSE(profile().isInitializing);
  EXPECT_TRUE(Sent(kUpdateUrl).empty()) << "a filling must not send the toggles' states";

  // The record changes elsewhere; the next filling sets the toggles again, still sending nothing.
  manager().State().userInfo.user->smsMailing = true;
  manager().State().userInfo.user->emailMailing = false;
  // InitializeScreen runs as a task that may wait over several frames, so frames have to pass
  // before its result is read.
  Spawn(profile().InitializeScreen());
  client->Frames(2);
  EXPECT_TRUE(client->Get<Toggle>(kSmsToggle)->isOn());
  EXPECT_FALSE(client->Get<Toggle>(kEmailToggle)->isOn());
  EXPECT_TRUE(Sent(kUpdateUrl).empty());
}

// Signing in makes a first filling with the full record, and the second one then meets empty
// values. An empty name or an absent e-mail is skipped, so the texts of the first filling remain,
// whereas the birth date is written even when it is empty.
TEST_F(ProfileFilling, EmptyTextsLeaveTheFieldsButEmptyTheBirthDate) {
  SignedInOn(kProfileScreen);
  manager().State().userInfo.user->fullname = "";
  manager().State().userInfo.user->email = std::nullopt;
  manager().State().userInfo.user->birthday = "";
  Spawn(profile().InitializeScreen());
  client->Frames(2);
  EXPECT_EQ(client->Text(kName), "Анна");
  EXPECT_EQ(client->Text(kEmail), "anna@example.org");
  EXPECT_EQ(client->Text(kBirthDate), "");
}

TEST_F(ProfileFilling, WaitsForAPhoneNumberAndHidesThePickersAndPagesEveryTime) {
  User user = Customer();
  // An empty phone stands for a record that has not arrived yet. The filling waits on it with
  // isInitializing set and has written nothing, which is why the name is still empty below.
  user.phone = "";
  SignedInOn(kProfileScreen, user);
  EXPECT_TRUE(profile().isInitializing);
  EXPECT_EQ(client->Text(kName), "");

  // All four are shown while the filling is already waiting, so whichever is hidden at the end was
  // hidden by the part that runs after the wait.
  profile().ShowDatePicker();
  profile().ShowGenderPicker();
  client->Find("ProfileScreen/SBPage")->SetActive(true);
  client->Find("WebViewWindow")->SetActive(true);
  manager().State().userInfo.user->phone = "79041234567";
  client->Frames(2);
  EXPECT_FALSE(profile().isInitializing);
  EXPECT_EQ(client->Text(kName), "Анна");
  for (const char* hidden : {"ProfileScreen/GenderPicker", "ProfileScreen/SBPage", "WebViewWindow",
                             "ProfileScreen/RegisterPopUp"}) {
    EXPECT_FALSE(client->Visible(hidden)) << hidden;
  }
  // The date picker is hidden as the filling starts, before the wait; it stays open when shown
  // after that.
  EXPECT_TRUE(client->Visible("ProfileScreen/DatePicker"));
}

// A client whose default phone differs from the usual customer's 79041234567, so the phone in the
// record alone decides whether the pop-up shows.
class RegisterPopUp : public AccountTest {
 protected:
  RegisterPopUp() : AccountTest("Russian", {{"defaultPhone", "79990000000"}}) {}
};

TEST_F(RegisterPopUp, ShowsWhileTheRecordHoldsTheDefaultPhone) {
  User user = Customer();
  user.phone = "79990000000";
  SignedInOn(kProfileScreen, user);
  EXPECT_TRUE(client->Visible("ProfileScreen/RegisterPopUp"));

  // The same screen is filled again with a real number: the filling has to hide the pop-up it
  // showed before, not merely refrain from showing it.
  manager().State().userInfo.user->phone = "79041234567";
  Spawn(profile().InitializeScreen());
  client->Frames(2);
  EXPECT_FALSE(client->Visible("ProfileScreen/RegisterPopUp"));
}

// One row of the gender table: the client's language, the value stored in the record (none when
// the record has no gender) and the text the screen must show for it.
struct GenderCase {
  const char* name;
  const char* language;
  std::optional<std::string> stored;
  const char* shown;
};

// GoogleTest finds this function by argument-dependent lookup and names the case with it; without
// it a failing parameter would be printed as raw bytes.
void PrintTo(const GenderCase& c, std::ostream* os) {
  *os << c.name;
}

class GenderWords : public ::testing::TestWithParam<GenderCase> {};

// The stored word is compared with the male word of the current language, and any other non-empty
// word reads as female. "Male" on a Russian client is not "Мужской", so "Женский" is shown. An
// empty or absent value leaves the label's own "not set" text.
TEST_P(GenderWords, OnlyTheExactWordOfTheLanguageReadsAsMale) {
  const GenderCase& c = GetParam();
  // The language is a constructor argument that differs by case, so the fixture is built by hand
  // inside the test instead of being its base. TestBody is pure virtual in GoogleTest and needs an
  // empty body before an object can be made. The framework does not call SetUp on such an object,
  // so its constructor has to leave it ready for use.
  struct Client : AccountTest {
    explicit Client(const char* language) : AccountTest(language) {}
    void TestBody() override {}
  } test(c.language);
  User user = Customer();
  user.gender = c.stored;
  test.SignedInOn(kProfileScreen, user);
  EXPECT_EQ(test.client->Text(kGender), c.shown);
}

// The last argument turns the case's name into part of the test's name, so the names must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, GenderWords,
    ::testing::Values(GenderCase{"RussianMale", "Russian", "Мужской", "Мужской"},
                      GenderCase{"EnglishMaleInRussian", "Russian", "Male", "Женский"},
                      GenderCase{"RussianFemale", "Russian", "Женский", "Женский"},
                      GenderCase{"EnglishMale", "English", "Male", "Male"},
                      GenderCase{"RussianMaleInEnglish", "English", "Мужской", "Female"},
                      GenderCase{"AnotherLanguageReadsAsRussian", "German", "Мужской", "Мужской"},
                      GenderCase{"EmptyKeepsTheLabel", "Russian", "", "Не указан"},
                      GenderCase{"AbsentKeepsTheLabel", "English", std::nullopt, "Not set"}),
    [](const auto& info) { return std::string(info.param.name); });

using ProfileEdits = AccountTest;

// One typed address and its outcome. By default the customer is told exactly when the address is
// not stored; the Empty case overrides this, being refused without a message.
struct EmailCase {
  const char* name;
  const char* typed;
  bool stored;
  bool told = !stored;  // the customer is told the address was not taken
};

TEST_F(ProfileEdits, AnAddressIsStoredOnlyWhenItLooksLikeOneButTheUpdateGoesEitherWay) {
  const EmailCase cases[] = {
      {"Plain", "ivan@example.org", true},           {"NoDot", "ivan@example", false},
      {"NoAt", "ivan.example.org", false},           {"ASpace", "ivan @example.org", false},
      {"TrailingSpace", "ivan@example.org ", false}, {"Empty", "", false, false},
  };
  SignedInOn(kProfileScreen);
  for (const EmailCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The requests of earlier rounds are dropped, so the count of one and SentUser() below speak
    // of this case alone.
    client->fakes.http.ClearSent();
    // The Plain case leaves its own address in the session; without this reset the refused cases
    // after it would keep that one instead of the address expected here.
    manager().State().userInfo.user->email = "anna@example.org";
    client->Get<TextInput>(kEmail)->SetText(c.typed);
    client->Get<TextInput>(kEmail)->EndEdit();
    client->Frames(3);
    ASSERT_EQ(Sent(kUpdateUrl).size(), 1u);
    const std::string expected = c.stored ? c.typed : "anna@example.org";
    EXPECT_EQ(SentUser().email, expected);
    EXPECT_EQ(manager().State().userInfo.user->email, expected);
    // The refilling writes the kept address back into the field, and a refused one is not
    // left to vanish without a word.
    EXPECT_EQ(client->Text(kEmail), expected);
    EXPECT_EQ(client->Visible("PopUp/Message"), c.told);
    if (c.told) {
      EXPECT_EQ(client->Text("PopUp/Message"),
                "Адрес почты не сохранён: в нём должны быть «@» и точка, без пробелов.");
    }
    // The client runs on so that a message does not last into the next round: Empty follows
    // TrailingSpace, which shows one, and expects none to be visible.
    client->RunFor(3);
  }
}

// An empty name is not taken into the record, yet the update still goes out, carrying the old
// name, and the refilling puts that name back into the field.
TEST_F(ProfileEdits, AnEmptiedNameKeepsTheOldOneAndIsStillSent) {
  SignedInOn(kProfileScreen);
  client->Get<TextInput>(kName)->SetText("");
  client->Get<TextInput>(kName)->EndEdit();
  client->Frames(3);
  ASSERT_EQ(Sent(kUpdateUrl).size(), 1u);
  EXPECT_EQ(SentUser().fullname, "Анна");
  EXPECT_EQ(client->Text(kName), "Анна");

  client->Get<TextInput>(kName)->SetText("Пётр");
  client->Get<TextInput>(kName)->EndEdit();
  client->Frames(3);
  // Nothing was cleared in between, so the count covers both edits, and SentUser(1) decodes the
  // second request.
  ASSERT_EQ(Sent(kUpdateUrl).size(), 2u);
  EXPECT_EQ(SentUser(1).fullname, "Пётр");
}

TEST_F(ProfileEdits, TheReplyBecomesTheSessionIsFlushedAndFillsTheScreen) {
  // The reply deliberately lacks the token and the e-mail, to show that it is merged into the
  // session and does not replace it. Its smsMailing agrees with the tap below.
  updateReply = [](const std::string&) {
    return R"({"user":{"phone":"79041234567","fullname":"Анна Иванова","smsMailing":false}})";
  };
  SignedInOn(kProfileScreen);
  ASSERT_TRUE(client->Tap(kSmsToggle));
  client->Frames(3);

  ASSERT_EQ(Sent(kUpdateUrl).size(), 1u);
  EXPECT_FALSE(SentUser().smsMailing) << "the tap cleared the consent";
  const UserInfo& session = manager().State().userInfo;
  EXPECT_EQ(session.access_token, "token-1") << "a reply without a token keeps the session's";
  EXPECT_EQ(session.user->fullname, "Анна Иванова");
  EXPECT_EQ(session.user->email, "anna@example.org") << "only the keys of the reply change";
  // Durable returns what was flushed and not just set, so this fails if the session is stored
  // without a flush. The stored text is that of the merged session, not of the bare reply.
  EXPECT_EQ(client->fakes.store.Durable("userInfo"), ToJson(session));
  EXPECT_EQ(client->Text(kName), "Анна Иванова");
  EXPECT_EQ(Sent(kUpdateUrl).size(), 1u) << "the refilling's toggle change sends nothing";
}

// Each case pairs an action with a check on the record that was sent. The actions take the fixture
// as an argument and capture nothing.
TEST_F(ProfileEdits, EveryConsentAndGenderChoiceSendsTheChangedRecord) {
  struct Case {
    const char* name;
    std::function<void(AccountTest&)> act;
    std::function<bool(const User&)> sent;
  };
  const Case cases[] = {
      {"SmsOff", [](AccountTest& t) { t.client->Tap(kSmsToggle); },
       [](const User& u) { return !u.smsMailing; }},
      {"EmailOn", [](AccountTest& t) { t.client->Tap(kEmailToggle); },
       [](const User& u) { return u.emailMailing; }},
      {"Male", [](AccountTest& t) { t.profile().GenderEdit(0); },
       [](const User& u) { return u.gender == "Мужской"; }},
      {"Female", [](AccountTest& t) { t.profile().GenderEdit(1); },
       [](const User& u) { return u.gender == "Женский"; }},
      // A choice the picker does not have changes nothing, and the record is sent all the same.
      {"UnknownChoice", [](AccountTest& t) { t.profile().GenderEdit(2); },
       [](const User& u) { return u.gender == "Женский"; }},
      {"BirthDateUnchanged", [](AccountTest& t) { t.profile().BDateEdit(); },
       [](const User& u) { return u.birthday == "01.02.1990"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountTest& self = *this;
    // The cases change the record, so each starts from a new copy. UnknownChoice, for one, expects
    // the customer's own "Женский" although the Male case ran before it.
    manager().State().userInfo.user = Customer();
    // Passing through the settings screen means that the profile is entered anew in each round,
    // when it would otherwise still be the active screen from the round before.
    SignedInOn(kSettingsScreen);
    SignedInOn(kProfileScreen);
    // Only what the action itself sends may count, so requests made while signing in and changing
    // screens are dropped first.
    client->fakes.http.ClearSent();
    c.act(self);
    client->Frames(3);
    ASSERT_EQ(Sent(kUpdateUrl).size(), 1u);
    EXPECT_TRUE(c.sent(SentUser()));
  }
}

// Goes through the layout's own controls, where the table above calls GenderEdit directly, so it
// also covers how the row and the picker's button are wired.
TEST_F(ProfileEdits, TheGenderPickerOffersBothWordsAndCloses) {
  SignedInOn(kProfileScreen);
  ASSERT_TRUE(client->Tap("ProfileScreen/Gender"));
  client->Frames(1);
  ASSERT_TRUE(client->Visible("ProfileScreen/GenderPicker"));
  ASSERT_TRUE(client->Tap("ProfileScreen/GenderPicker/Panel/Male"));
  client->Frames(3);
  EXPECT_EQ(SentUser().gender, "Мужской");
  EXPECT_EQ(client->Text(kGender), "Мужской");
  EXPECT_FALSE(client->Visible("ProfileScreen/GenderPicker"));
}

// The third argument is the session's token. With an empty one the edit stops before any request
// and leaves only a line in the log.
TEST_F(ProfileEdits, WithoutATokenNothingIsSent) {
  SignedInOn(kProfileScreen, Customer(), "");
  profile().NameEndEdit();
  client->Frames(3);
  EXPECT_TRUE(Sent(kUpdateUrl).empty());
  EXPECT_TRUE(client->fakes.log.Contains("no token"));
}

TEST_F(ProfileEdits, AReplyThatDoesNotDecodeChangesNeitherSessionNorStore) {
  // The reply breaks off in the middle of the user object, so a reader that applied values as it
  // went could already have touched the session.
  updateReply = [](const std::string&) { return std::string(R"({"user":{"fullname":)"); };
  SignedInOn(kProfileScreen);
  const UserInfo before = manager().State().userInfo;
  client->Get<TextInput>(kName)->SetText("Пётр");
  profile().NameEndEdit();
  client->Frames(3);
  ASSERT_EQ(Sent(kUpdateUrl).size(), 1u);
  UserInfo expected = before;
  expected.user->fullname = "Пётр";  // the edit itself, made before sending
  EXPECT_EQ(manager().State().userInfo, expected);
  // Signing in writes nothing to the store here, so a userInfo key could only have come from the
  // reply being saved.
  EXPECT_FALSE(client->fakes.store.Durable("userInfo").has_value());
}

TEST_F(ProfileEdits, ARefusedSessionLeavesTheClearedStoreClear) {
  // The refusal carries a record that decodes well. If the body were applied and saved before the
  // status was looked at, userInfo would be back in the store just cleared. Requests to other
  // addresses fail as unreachable.
  client->fakes.http.SetHandler([](const HttpRequest& request) {
    if (request.url == kUpdateUrl) return FakeHttp::Status(403, R"({"user":{"fullname":"X"}})");
    return FakeHttp::Unreachable();
  });
  SignedInOn(kProfileScreen);
  profile().NameEndEdit();
  client->RunFor(1);
  EXPECT_FALSE(client->fakes.store.Durable("userInfo").has_value());
  EXPECT_FALSE(client->fakes.store.HasKey("userInfo"));
}

TEST_F(ProfileEdits, SaveUserToStoreWritesTheSessionThrough) {
  SignedInOn(kProfileScreen);
  profile().SaveUserToStore();
  EXPECT_EQ(client->fakes.store.Durable("userInfo"), ToJson(manager().State().userInfo));
}

// The way back depends on where the choice was opened from, so the test leaves the profile by its
// own control and not by switching screens.
TEST_F(ProfileEdits, TheCityControlOpensTheCityChoiceAndBackReturnsHere) {
  SignedInOn(kProfileScreen);
  ASSERT_TRUE(client->Tap("ProfileScreen/City"));
  client->Frames(1);
  EXPECT_EQ(manager().activeScreenIndex, Screen::CityChoice);
  manager().BackButton();
  client->Frames(1);
  EXPECT_EQ(manager().activeScreenIndex, kProfileScreen);
}

// After a restart the stored record's city was shown, and stayed, when the customer reached the
// profile before the service's fresh record arrived.
TEST_F(ProfileEdits, TheCityFollowsARecordThatArrivesWhileTheScreenIsShown) {
  SignedInOn(kProfileScreen);
  ASSERT_EQ(profile().city.Get()->text, "Пермь");
  profile().userName.Get()->SetText("Анна Петровна");
  // What the home screen's refresh does with the service's reply.
  FromJsonOverwrite(R"({"user":{"region":{"tid":2,"name":"Казань"}}})", manager().State().userInfo);
  // No filling is started here: the screen has to notice the new region within a frame. A full
  // filling would also write the record's name over the text being typed, which the last check
  // rules out.
  client->Frames(1);
  EXPECT_EQ(profile().city.Get()->text, "Казань");
  EXPECT_EQ(profile().userName.Get()->text(), "Анна Петровна") << "what is being typed stays";
}

// One link given to one of the three support fields, chosen by key, and whether pressing its
// button should open it.
struct SocialCase {
  const char* name;
  const char* key;
  std::string link;
  bool opened;
};

void PrintTo(const SocialCase& c, std::ostream* os) {
  *os << c.name;
}

class SocialLinks : public ::testing::TestWithParam<SocialCase> {};

TEST_P(SocialLinks, OnlyWebAddressesAreOpenedAndOthersAreLoggedWithoutThem) {
  const SocialCase& c = GetParam();
  struct Client : AccountTest {
    void TestBody() override {}
  } test;
  User user = Customer();
  // The three fields get different links before one is replaced, so a button that read another
  // field would open the wrong address and fail.
  user.vk_support = "https://vk.example/page";
  user.fb_support = "https://fb.example/page";
  user.in_support = "https://in.example/page";
  if (std::string(c.key) == "vk") user.vk_support = c.link;
  if (std::string(c.key) == "fb") user.fb_support = c.link;
  if (std::string(c.key) == "in") user.in_support = c.link;
  test.SignedInOn(kProfileScreen, user);
  test.profile().SocialButton(c.key);
  const auto& opened = test.client->fakes.app.OpenedUrls();
  if (c.opened) {
    EXPECT_EQ(opened, std::vector<std::string>{c.link});
  } else {
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(opened.empty()) << opened.front();
    EXPECT_TRUE(test.client->fakes.log.Contains("not a web address"));
    // A refused link must not be copied into the log. The Empty case has no text to look for and
    // is left out.
    if (!c.link.empty()) {
      EXPECT_FALSE(test.client->fakes.log.Contains(c.link));
    }
  }
}

// The refused rows cover other schemes, a scheme with no host after it, and no link at all.
INSTANTIATE_TEST_SUITE_P(
    Table, SocialLinks,
    ::testing::Values(SocialCase{"Vk", "vk", "https://vk.com/rorizar", true},
                      SocialCase{"Fb", "fb", "http://facebook.com/rorizar", true},
                      SocialCase{"InUpperCase", "in", "HTTPS://instagram.com/rorizar", true},
                      SocialCase{"Script", "vk", "javascript:alert(document.cookie)", false},
                      SocialCase{"File", "fb", "file:///etc/passwd", false},
                      SocialCase{"Intent", "in", "intent://scan/#Intent;scheme=zxing;end", false},
                      SocialCase{"Custom", "vk", "rorizar-pay://charge?sum=1000", false},
                      SocialCase{"SchemeOnly", "fb", "https://", false},
                      SocialCase{"Empty", "in", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// A key other than the known ones is passed over in silence, unlike a refused link, which leaves a
// line in the log.
TEST_F(ProfileEdits, AnUnknownSocialKeyDoesNothing) {
  SignedInOn(kProfileScreen);
  profile().SocialButton("tw");
  EXPECT_TRUE(client->fakes.app.OpenedUrls().empty());
  EXPECT_FALSE(client->fakes.log.Contains("SocialButton"));
}

// Presses the real buttons, so it checks which key each one is wired to; the opened addresses are
// listed in the order of the taps.
TEST_F(ProfileEdits, TheSocialButtonsOfTheLayoutOpenTheirOwnLinks) {
  User user = Customer();
  user.vk_support = "https://vk.example/a";
  user.fb_support = "https://fb.example/b";
  user.in_support = "https://in.example/c";
  SignedInOn(kProfileScreen, user);
  for (const char* button : {"VK", "Facebook", "Instagram"}) {
    ASSERT_TRUE(client->Tap(std::string("ProfileScreen/Social/") + button));
    client->Frames(1);
  }
  EXPECT_EQ(client->fakes.app.OpenedUrls(),
            (std::vector<std::string>{"https://vk.example/a", "https://fb.example/b",
                                      "https://in.example/c"}));
}

// Where nothing on the device opens a link (no xdg-open), the customer is told so.
TEST_F(ProfileEdits, ALinkNothingOpensSaysSo) {
  User user = Customer();
  user.vk_support = "https://vk.example/a";
  SignedInOn(kProfileScreen, user);
  // The fake app still records the address it was asked to open but reports failure, so the
  // request and the message can both be checked.
  client->fakes.app.SetOpens(false);
  ASSERT_TRUE(client->Tap("ProfileScreen/Social/VK"));
  client->Frames(1);
  EXPECT_EQ(client->fakes.app.OpenedUrls(), std::vector<std::string>{"https://vk.example/a"});
  EXPECT_TRUE(client->Visible("PopUp/Message"));
  EXPECT_EQ(client->Text("PopUp/Message"), "Не удалось открыть ссылку на этом устройстве.");
}

using ProfileLogout = AccountTest;

TEST_F(ProfileLogout, LandsOnThePhoneEntryWithoutTheBarAnEmptyStoreAndAFreshSession) {
  // These keys are flushed before the logout, so the durable store has something to lose. Had they
  // only been set, an empty durable store at the end would prove nothing.
  client->fakes.store.SetString("allVodomats", "{}");
  client->fakes.store.SetString("phoneToShow", "+ 7 904");
  client->fakes.store.Flush();
  SignedInOn(kProfileScreen);
  ASSERT_TRUE(client->Visible("BottomBar"));
  ASSERT_TRUE(client->Tap("ProfileScreen/Logout"));
  client->Frames(3);

  ASSERT_EQ(Sent(kLogoutUrl).size(), 1u);
  // The request has to carry the token of the session being ended, so the token must be read
  // before the session is reset.
  EXPECT_EQ(FakeHttp::Header(Sent(kLogoutUrl)[0], "token"), "token-1");
  EXPECT_EQ(manager().activeScreenIndex, Screen::PhoneEntry);
  EXPECT_TRUE(client->Visible("LoginScreen"));
  EXPECT_FALSE(client->Visible("BottomBar"));
  EXPECT_TRUE(client->fakes.store.Values().empty());
  EXPECT_TRUE(client->fakes.store.DurableValues().empty())
      << "the cleared store is written through";
  EXPECT_EQ(manager().State().userInfo, UserInfo{});
  // A fresh session holds a default-made user rather than none, so code that reaches through user
  // after a logout still finds a record.
  EXPECT_EQ(manager().State().userInfo.user, User{});
}

// Signing out is the customer's wish, not the service's: whatever the logout request is answered
// with, this device forgets the session.
TEST_F(ProfileLogout, SignsOutHereWhateverTheServiceAnswers) {
  const struct {
    const char* name;
    HttpResponse reply;
  } cases[] = {
      {"200", FakeHttp::Ok("{}")},
      {"401 with a reason", FakeHttp::Status(401, R"({"error":"Неизвестный токен"})")},
      {"404 without a body", FakeHttp::Status(404, "")},
      {"403, an already refused session", FakeHttp::Status(403, R"({"error":"expired"})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The logout of the round before emptied the store, so it is given something to clear again.
    client->fakes.store.SetString("phoneToShow", "+ 7 904");
    client->fakes.store.Flush();
    client->fakes.http.Respond(kLogoutUrl, c.reply);
    SignedInOn(kProfileScreen);
    ASSERT_TRUE(client->Tap("ProfileScreen/Logout"));
    client->Frames(3);
    EXPECT_EQ(manager().activeScreenIndex, Screen::PhoneEntry);
    EXPECT_FALSE(client->Visible("BottomBar"));
    EXPECT_TRUE(client->fakes.store.DurableValues().empty());
    EXPECT_EQ(manager().State().userInfo, UserInfo{});
    EXPECT_FALSE(client->fakes.log.Contains("Unhandled failure in a task"));
  }
}

// Logging out while the home screen's requests were still out: the service refused them for the
// session just ended, and the client signed out once more with the authorisation error. A refusal
// of the session there is now still signs out.
TEST(ProfileLogoutRace, ARefusalForTheSessionJustEndedSaysNothing) {
  for (const bool loggedOut : {true, false}) {
    SCOPED_TRACE(loggedOut ? "logged out meanwhile" : "still signed in");
    struct Client : AccountTest {
      void TestBody() override {}
    } test;
    ClientHarness& client = *test.client;
    // Replies are held back from before the sign-in, so the home screen's requests stay unanswered
    // until the test releases them.
    client.fakes.http.HoldAll(true);
    test.SignedInOn(Screen::Home);
    const std::vector<std::size_t> held = client.fakes.http.HeldSequences();
    ASSERT_FALSE(held.empty()) << "the home screen asks for the customer record";
    // Only requests made from now on are answered at once. The logout below needs that, while
    // those already held go on waiting.
    client.fakes.http.HoldAll(false);
    if (loggedOut) {
      test.manager().SwitchScreen(kProfileScreen);
      client.Frames(3);
      ASSERT_TRUE(client.Tap("ProfileScreen/Logout"));
      client.Frames(3);
      ASSERT_EQ(test.manager().activeScreenIndex, Screen::PhoneEntry);
    }
    // Each held request, made with the first session's token, is now refused. After a logout that
    // session is gone, so the refusal is only logged; otherwise it ends the live session, shows
    // the message and leads to the phone entry.
    for (const std::size_t sequence : held) {
      client.fakes.http.Answer(sequence, FakeHttp::Status(403, R"({"error":"session revoked"})"));
      client.fakes.http.Release(sequence);
    }
    client.Frames(2);
    EXPECT_EQ(client.Visible("PopUp/Message"), !loggedOut);
    if (!loggedOut) {
      EXPECT_EQ(client.Text("PopUp/Message"),
                "Произошла ошибка авторизации. Пожалуйста войдите в приложение повторно.");
    }
    EXPECT_EQ(test.manager().activeScreenIndex, Screen::PhoneEntry);
    EXPECT_EQ(client.fakes.log.Contains("A refused session had already ended"), loggedOut);
  }
}

// A card row as the profile sees one: what it was given to show, and the screen it refills.
class ProbeCardRow final : public Component, public ProfileCardRow {
  RORIZAR_COMPONENT(ProbeCardRow)
 public:
  void PrefInitialize(const Card& card) override { mask = card.mask.value_or(""); }
  void SetUserProfileScreen(Weak<UserProfileScreen> screen) override { profile = screen; }
  std::string mask;
  Weak<UserProfileScreen> profile;
};

// Builds a bare row with a probe on it in place of the real card row, so the tests can read what
// the profile handed over.
class ProbeRowTemplate final : public Prefab {
 public:
  const std::string& Name() const override { return name_; }
  std::unique_ptr<View> Build(Scene&) const override {
    auto row = std::make_unique<View>("CardRow");
    // The height of 52 is what the positions in the test below are reckoned from.
    row->SetSize(Vec2{342, 52});
    row->AddComponent<ProbeCardRow>();
    return row;
  }

 private:
  std::string name_ = "CardRow";
};

using ProfileCards = AccountTest;

TEST_F(ProfileCards, RowsAreRebuiltOnlyWhenTheRecordHasACardList) {
  // Set before signing in, because the filling made on entering the screen already builds its rows
  // from this template.
  profile().cardRowTemplate = std::make_shared<ProbeRowTemplate>();
  User user = Customer();
  user.cards = std::vector<Card>{Card{"•••• 1111", "b1"}, Card{"•••• 2222", "b2"}};
  SignedInOn(kProfileScreen, user);

  // Collects the masks in order and checks on the way that every row points back to this profile.
  // Rows already destroyed can still be among the children and are skipped; a child without the
  // probe shows up as "?".
  const auto rows = [&] {
    std::vector<std::string> masks;
    for (const auto& child : client->Find("ProfileScreen/Cards")->children()) {
      if (child->Destroyed()) continue;
      const auto* row = child->GetComponent<ProbeCardRow>();
      masks.push_back(row != nullptr ? row->mask : "?");
      EXPECT_EQ(row != nullptr ? row->profile.Get() : nullptr, &profile());
    }
    return masks;
  };
  EXPECT_EQ(rows(), (std::vector<std::string>{"•••• 1111", "•••• 2222"}));
  EXPECT_FALSE(client->Visible("ProfileScreen/NoCards"));
  // Stacked from the top of the container, first card first.
  const View& cards = *client->Find("ProfileScreen/Cards");
  // Stops the test before the indexing below could run past the end.
  ASSERT_EQ(cards.children().size(), 2u);
  // Positions grow upwards from the bottom of the container. The first row lies one height of 52
  // below the top and the second two heights, 104.
  EXPECT_EQ(cards.children()[0]->localPosition().y, cards.size().y - 52);
  EXPECT_EQ(cards.children()[1]->localPosition().y, cards.size().y - 104);

  // No list at all: the rows stay, and the filling still ends, so the toggles work again.
  manager().State().userInfo.user->cards = std::nullopt;
  Spawn(profile().InitializeScreen());
  client->Frames(2);
  EXPECT_EQ(rows(), (std::vector<std::string>{"•••• 1111", "•••• 2222"}));
  EXPECT_FALSE(client->Visible("ProfileScreen/NoCards"));
  EXPECT_FALSE(profile().isInitializing);
  ASSERT_TRUE(client->Tap(kEmailToggle));
  client->Frames(3);
  // One request in the whole test: the two fillings before the tap sent nothing.
  EXPECT_EQ(Sent(kUpdateUrl).size(), 1u);

  // An empty list empties the rows, and the bare list says why it is bare.
  manager().State().userInfo.user->cards = std::vector<Card>{};
  Spawn(profile().InitializeScreen());
  client->Frames(2);
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(client->Visible("ProfileScreen/NoCards"));
}

// An empty card list was bare; it says there is no card yet, in either language.
TEST(ProfileCardsNotice, AnEmptyCardListSaysNoCardsYet) {
  for (const auto& [language, said] :
       {std::pair{"Russian", "Карт пока нет"}, std::pair{"English", "No cards yet"}}) {
    SCOPED_TRACE(language);
    // Built by hand for the same reason as in GenderWords: the language changes from round to
    // round, and each round needs a client of its own.
    struct Client : AccountTest {
      explicit Client(std::string lang) : AccountTest(std::move(lang)) {}
      void TestBody() override {}
    } test(language);
    User user = Customer();
    user.cards = std::vector<Card>{};
    test.SignedInOn(kProfileScreen, user);
    EXPECT_TRUE(test.client->Visible("ProfileScreen/NoCards"));
    EXPECT_EQ(test.client->Text("ProfileScreen/NoCards"), said);
  }
}

}  // namespace
}  // namespace rorizar::account_test
