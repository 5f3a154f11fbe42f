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
  ResetRecordDefaults reset;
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

TEST(Agreement, WithoutColoursFromTheLayoutItUsesGreyAndBlue) {
  AgreementScreen defaults;
  EXPECT_EQ(defaults.disabledColor, kGrey);
  EXPECT_EQ(defaults.enabledColor, kBlue);
}

}  // namespace
}  // namespace rorizar::signin_test
