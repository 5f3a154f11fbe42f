/*
 * Exercises HistoryContent by itself, on a holder added under the home screen, not through the
 * history panel. Each test signs in and then calls Filler(), which also sets the area that the
 * rows are read back from.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "home/history_content.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/scene.hpp"
#include "tests/unit/home/home_fixture.hpp"

namespace rorizar::home_test {
namespace {

// A filler under the home screen with a row area of its own; the template is left to the test.
class HistoryContentTest : public ClientTest {
 protected:
  HistoryContent& Filler() {
    View* home = client->Find("HomeScreen");
    // The ASSERT_ macros need a void function, so a missing screen ends the test by a throw.
    if (home == nullptr) throw std::runtime_error("the layout has no HomeScreen");
    View& holder = home->AddChild("Holder");
    area = &holder.AddChild("Rows");
    auto& filler = holder.AddComponent<HistoryContent>();
    filler.content = area->GetWeak();
    return filler;
  }

  // Null until Filler() has run; the scene owns the view.
  View* area = nullptr;
};

TEST_F(HistoryContentTest, SizesTheRowAreaAndBuildsRowsThatShowTheirOrder) {
  StartSignedIn();
  client->RunFor(1);
  AppManager& manager = Manager(*client);
  Order first;
  first.amount = 30;
  first.volume = 5;
  first.created = "0";
  Order second = first;
  second.amount = 45;
  second.useBonus = true;
  second.bonusCount = 15;
  manager.State().orders.orders = {first, second};

  HistoryContent& filler = Filler();
  filler.historyRowTemplate = client->scene->FindPrefab("HystoryRow");
  ASSERT_TRUE(filler.historyRowTemplate);

  // Two rows make a height of 200, 100 for each, and a negative count ends at 0.
  filler.UpdateContentHeight(2);
  EXPECT_EQ(area->size(), (Vec2{800, 200}));
  filler.UpdateContentHeight(-4);
  EXPECT_EQ(area->size(), (Vec2{800, 0}));

  // Added in reverse, so that a row filled by its place among the children would fail: child 0
  // must show order 1.
  filler.AddRow(1);
  filler.AddRow(0);
  ASSERT_EQ(area->children().size(), 2u);
  auto price = [&](std::size_t i) {
    View* label = area->children()[i]->Find("Price");
    return label != nullptr ? label->GetComponent<Label>()->text : std::string("<none>");
  };
  EXPECT_EQ(price(0), "45 р. + 15 б.");
  EXPECT_EQ(price(1), "30 р.");
}

TEST_F(HistoryContentTest, WithoutATemplateNothingIsBuiltAndTheFaultIsLogged) {
  StartSignedIn();
  HistoryContent& filler = Filler();
  filler.AddRow(0);
  EXPECT_TRUE(area->children().empty());
  EXPECT_TRUE(client->fakes.log.Contains("HistoryContent.AddRow"));
}

}  // namespace
}  // namespace rorizar::home_test
