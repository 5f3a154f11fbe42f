#include <gtest/gtest.h>

#include "platform/ui/image.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/toggle.hpp"
#include "signin/agreement_screen.hpp"
#include "tests/unit/signin/signin_fixture.hpp"

namespace rorizar::signin_test {
namespace {

const Color kGrey = Color::Rgba(128, 128, 128);
const Color kBlue = Color::Rgba(0, 0, 255);

TEST(Agreement, ContinueGoesHomeOnlyOnceTheBoxIsTickedAndTickingRecolours) {
  auto client = SignedInOn(Screen::Agreement);
  Label* caption = client->Get<Label>("AgreementScreen/Agree/Text");
  Image* button = client->Get<Image>("AgreementScreen/Continue");
  auto* screen = client->Get<AgreementScreen>("AgreementScreen");
  ASSERT_NE(caption, nullptr);
  ASSERT_NE(button, nullptr);
  ASSERT_NE(screen, nullptr);
  // The look comes from the layout; the two states must differ for the recolouring to show.
  const Color unticked = screen->disabledColor;
  const Color ticked = screen->enabledColor;
  ASSERT_NE(unticked, ticked);
  EXPECT_FALSE(client->Get<Toggle>("AgreementScreen/Agree/Toggle")->isOn());
  EXPECT_EQ(caption->color, unticked);

  ASSERT_TRUE(client->Tap("AgreementScreen/Continue"));
  client->Frames(1);
  EXPECT_EQ(ShownScreen(*client), Screen::Agreement);

  ASSERT_TRUE(client->Tap("AgreementScreen/Agree/Toggle"));
  EXPECT_EQ(caption->color, ticked);
  EXPECT_EQ(button->color, ticked);

  ASSERT_TRUE(client->Tap("AgreementScreen/Agree/Toggle"));
  EXPECT_EQ(caption->color, unticked);
  EXPECT_EQ(button->color, unticked);
  ASSERT_TRUE(client->Tap("AgreementScreen/Continue"));
  EXPECT_EQ(ShownScreen(*client), Screen::Agreement);

  ASSERT_TRUE(client->Tap("AgreementScreen/Agree/Toggle"));
  ASSERT_TRUE(client->Tap("AgreementScreen/Continue"));
  EXPECT_EQ(ShownScreen(*client), Screen::Home);
  EXPECT_TRUE(client->Visible("BottomBar"));
  // Acceptance is neither stored nor sent.
  EXPECT_FALSE(client->fakes.store.HasKey("agreement"));
  for (const auto& sent : client->fakes.http.Sent()) {
    EXPECT_EQ(sent.request.body.value_or("").find("agree"), std::string::npos);
  }
}

// The bar's Home tab would take a customer who just signed in past the agreement without
// accepting it; nothing of the bar is there until Continue has led home.
TEST(Agreement, CannotBeSkippedThroughTheBottomBar) {
  auto client = OnCodeScreen();
  client->fakes.http.Respond(kLoginUrl, FakeHttp::Ok(SessionReply("fresh-token")));
  client->Type("CodeScreen/CodePanel/Input", "2468");
  client->Frames(2);
  ASSERT_EQ(ShownScreen(*client), Screen::Agreement);
  EXPECT_FALSE(client->Visible("BottomBar"));

  // Nor after a look at the city list on the way.
  client->fakes.http.Respond(kRegionsUrl, FakeHttp::Ok(R"({"regions":[]})"));
  ASSERT_TRUE(client->Tap("AgreementScreen/City"));
  client->Frames(1);
  ASSERT_EQ(ShownScreen(*client), Screen::CityChoice);
  EXPECT_FALSE(client->Visible("BottomBar"));
  client->Back();
  client->Frames(1);
  ASSERT_EQ(ShownScreen(*client), Screen::Agreement);
  EXPECT_FALSE(client->Visible("BottomBar"));

  ASSERT_TRUE(client->Tap("AgreementScreen/Agree/Toggle"));
  ASSERT_TRUE(client->Tap("AgreementScreen/Continue"));
  EXPECT_EQ(ShownScreen(*client), Screen::Home);
  EXPECT_TRUE(client->Visible("BottomBar"));
}

// The session is stored as soon as the code is right; a customer who quit at the agreement then
// started on the home screen without ever accepting it.
TEST(Agreement, QuittingAtItAndRestartingAsksAgainUntilItIsAccepted) {
  auto client = OnCodeScreen();
  client->fakes.http.Respond(kLoginUrl, FakeHttp::Ok(SessionReply("fresh-token")));
  client->Type("CodeScreen/CodePanel/Input", "2468");
  client->Frames(2);
  ASSERT_EQ(ShownScreen(*client), Screen::Agreement);
  auto stored = client->fakes.store.DurableValues();
  ASSERT_TRUE(stored.count("userInfo")) << "signed in, the session is kept at once";

  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept ? "accepted this time" : "quit again");
    auto next = fakes::Unstarted();
    for (const auto& [key, value] : stored) next->fakes.store.SetString(key, value);
    next->fakes.store.Flush();
    next->fakes.http.SetHandler([](const HttpRequest&) { return FakeHttp::Ok("{}"); });
    next->scene->Start();
    next->Frames(2);
    ASSERT_EQ(ShownScreen(*next), Screen::Agreement);
    EXPECT_FALSE(next->Visible("BottomBar"));
    EXPECT_EQ(Manager(*next).State().userInfo.access_token, "fresh-token");
    if (accept) {
      ASSERT_TRUE(next->Tap("AgreementScreen/Agree/Toggle"));
      ASSERT_TRUE(next->Tap("AgreementScreen/Continue"));
      ASSERT_EQ(ShownScreen(*next), Screen::Home);
    }
    stored = next->fakes.store.DurableValues();
  }
  // Accepted once, the next start opens at home.
  auto last = fakes::Unstarted();
  for (const auto& [key, value] : stored) last->fakes.store.SetString(key, value);
  last->fakes.http.SetHandler([](const HttpRequest&) { return FakeHttp::Ok("{}"); });
  last->scene->Start();
  last->Frames(2);
  EXPECT_EQ(ShownScreen(*last), Screen::Home);
  EXPECT_TRUE(last->Visible("BottomBar"));
}

// A store written before the agreement was remembered holds accepted sessions only.
TEST(Agreement, AStoredSessionWithoutTheMarkOpensAtHome) {
  auto client = fakes::Unstarted();
  client->fakes.store.SetString("userInfo", SessionReply("old-token"));
  client->fakes.http.SetHandler([](const HttpRequest&) { return FakeHttp::Ok("{}"); });
  client->scene->Start();
  client->Frames(2);
  EXPECT_EQ(ShownScreen(*client), Screen::Home);
}

TEST(Agreement, WithoutColoursFromTheLayoutItUsesGreyAndBlue) {
  AgreementScreen defaults;
  EXPECT_EQ(defaults.disabledColor, kGrey);
  EXPECT_EQ(defaults.enabledColor, kBlue);
}

}  // namespace
}  // namespace rorizar::signin_test
