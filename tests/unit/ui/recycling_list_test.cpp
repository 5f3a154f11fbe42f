#include "platform/ui/recycling_list.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "platform/ui/list_source.hpp"
#include "platform/ui/prefab.hpp"
#include "tests/unit/ui/scene_fixture.hpp"

namespace rorizar {
namespace {

// Reads entry `index`, as a row controller does; counts how often it was filled.
class RowCell final : public Component, public CellReceiver {
  RORIZAR_COMPONENT(RowCell)
 public:
  void ScrollCellIndex(int index) override {
    shown = index;
    ++fills;
  }
  int shown = -1;
  int fills = 0;
};

// A row template with a receiver on the row and one on a child, counting how often it is built.
class CountingRow final : public Prefab {
 public:
  const std::string& Name() const override { return name_; }
  std::unique_ptr<View> Build(Scene&) const override {
    ++builds;
    auto row = std::make_unique<View>("Row");
    row->AddComponent<RowCell>();
    row->AddChild("Badge").AddComponent<RowCell>();
    return row;
  }
  mutable int builds = 0;

 private:
  std::string name_ = "CountingRow";
};

std::vector<int> Range(int first, int count) {
  std::vector<int> v(static_cast<std::size_t>(count));
  std::iota(v.begin(), v.end(), first);
  return v;
}

class RecyclingListTest : public testing::SceneTest {
 protected:
  static constexpr float kRowHeight = 80;
  static constexpr float kViewport = 400;  // five rows fit; six are built to cover a scroll

  RecyclingListTest() {
    View& v = AddScreen("Screen").AddChild("List");
    v.SetSize({300, kViewport});
    list = &v.AddComponent<RecyclingList>();
    list->rowTemplate = prefab;
    list->rowHeight = kRowHeight;
  }

  // Checks that every shown row was told the index the list shows it at, on every receiver of
  // the row, and returns those indices.
  std::vector<int> Filled() {
    std::vector<int> out;
    for (const auto& weak : list->Rows()) {
      View* row = weak.Get();
      if (row == nullptr || !row->activeSelf()) continue;
      const int shown = row->GetComponent<RowCell>()->shown;
      EXPECT_EQ(row->Find("Badge")->GetComponent<RowCell>()->shown, shown);
      out.push_back(shown);
    }
    EXPECT_EQ(out, list->ShownIndices());
    return out;
  }

  std::shared_ptr<CountingRow> prefab = std::make_shared<CountingRow>();
  RecyclingList* list = nullptr;
};

TEST_F(RecyclingListTest, RefillFromTheFirstRowShowsTheTopOfTheList) {
  list->totalCount = 1000;
  list->RefillCells();
  EXPECT_EQ(Filled(), Range(0, 6));
  EXPECT_EQ(prefab->builds, 6);
  // Screen y grows upward: the first row sits at the top of the viewport.
  EXPECT_FLOAT_EQ(list->Rows()[0]->localPosition().y, kViewport - kRowHeight);
  EXPECT_FLOAT_EQ(list->Rows()[1]->localPosition().y, kViewport - 2 * kRowHeight);
  list->RefillCells(500);
  EXPECT_EQ(Filled(), Range(500, 6));
}

TEST_F(RecyclingListTest, RefillFromTheLastRowEndsAtTheBottomOfTheViewport) {
  list->totalCount = 1000;
  list->RefillCellsFromEnd();
  EXPECT_EQ(Filled(), Range(995, 5)) << "the spare row has nothing past the end to show";
  EXPECT_FLOAT_EQ(list->Rows()[4]->localPosition().y, 0);
  EXPECT_FLOAT_EQ(list->ScrollOffset(), list->MaxScroll());
  list->totalCount = 2;  // a list shorter than its viewport shows from its first row
  list->RefillCellsFromEnd();
  EXPECT_EQ(Filled(), Range(0, 2));
}

TEST_F(RecyclingListTest, RowsAreBuiltOnceAcrossRefillsAndScrollsAndReusedRowsShowTheirNewIndex) {
  list->totalCount = 1000;
  list->RefillCells();
  View* firstRow = list->Rows()[0].Get();
  list->ScrollBy(10 * kRowHeight);
  EXPECT_EQ(list->Rows()[0].Get(), firstRow) << "the same row object is reused";
  EXPECT_EQ(firstRow->GetComponent<RowCell>()->shown, 10);
  // Down to the end and back in uneven steps, refilling from either end on the way.
  for (int step = 0; step < 3000; ++step) {
    list->ScrollBy(step < 1500 ? 53.5f : -61.0f);
    const std::vector<int> shown = Filled();
    ASSERT_FALSE(shown.empty());
    ASSERT_EQ(shown.front(), list->FirstVisibleIndex()) << "step " << step;
    ASSERT_EQ(shown, Range(shown.front(), static_cast<int>(shown.size()))) << "step " << step;
    if (step == 700) list->RefillCellsFromEnd();
    if (step == 2000) list->RefillCells(300);
  }
  EXPECT_EQ(Filled(), Range(0, 6));
  EXPECT_EQ(prefab->builds, 6);
  EXPECT_EQ(list->RowsBuilt(), 6u);
}

TEST_F(RecyclingListTest, EveryRefillFillsEveryShownRowAndASmallScrollFillsNone) {
  list->totalCount = 1000;
  list->RefillCells();
  auto fills = [&] {
    int n = 0;
    for (const auto& w : list->Rows()) n += w->GetComponent<RowCell>()->fills;
    return n;
  };
  EXPECT_EQ(fills(), 6);
  list->RefillCells();
  EXPECT_EQ(fills(), 12) << "a refill fills rows anew even when their index did not change";
  list->ScrollBy(kRowHeight / 2);
  EXPECT_EQ(fills(), 12) << "no row changed its index";
  list->ScrollBy(kRowHeight / 2);
  EXPECT_EQ(fills(), 18);
}

TEST_F(RecyclingListTest, CountChangesShowOnlyExistingEntriesWithoutBuildingAgain) {
  struct Step {
    int count;
    std::vector<int> shown;
    int builds;
  };
  const Step steps[] = {
      {3, Range(0, 3), 3}, {0, {}, 3},          {1000, Range(0, 6), 6},
      {4, Range(0, 4), 6}, {1, Range(0, 1), 6}, {1000, Range(0, 6), 6},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE("count " + std::to_string(s.count));
    list->totalCount = s.count;
    list->RefillCells();
    EXPECT_EQ(Filled(), s.shown);
    EXPECT_EQ(prefab->builds, s.builds);
  }
}

TEST_F(RecyclingListTest, RowsClearedFromOutsideAreBuiltAgain) {
  list->totalCount = 1000;
  list->RefillCells();
  ClearChildren(list->view());
  list->RefillCells(7);
  EXPECT_EQ(Filled(), Range(7, 6));
  EXPECT_EQ(prefab->builds, 12);
  RunFrame();
  EXPECT_EQ(list->view().children().size(), 6u);
}

TEST_F(RecyclingListTest, ListWithoutARowTemplateLogsAndShowsNothing) {
  list->rowTemplate = nullptr;
  list->totalCount = 10;
  list->RefillCells();
  EXPECT_TRUE(list->ShownIndices().empty());
  EXPECT_TRUE(fake.log.Contains("Screen/List"));
}

// A row that shows the entry its list's source has at its index, as the client's rows do.
class WordCell final : public Component, public CellReceiver {
  RORIZAR_COMPONENT(WordCell)
 public:
  void ScrollCellIndex(int index) override {
    const std::string* word = CellEntry<std::string>(index);
    shown = word != nullptr ? *word : "(none)";
  }
  std::string shown;
};

class WordRow final : public Prefab {
 public:
  const std::string& Name() const override { return name_; }
  std::unique_ptr<View> Build(Scene&) const override {
    auto row = std::make_unique<View>("Row");
    row->AddComponent<WordCell>();
    return row;
  }

 private:
  std::string name_ = "WordRow";
};

class RecyclingListSource : public testing::SceneTest {
 protected:
  RecyclingListSource() {
    View& v = AddScreen("Screen").AddChild("List");
    v.SetSize({300, 400});
    list = &v.AddComponent<RecyclingList>();
    list->rowTemplate = std::make_shared<WordRow>();
    list->rowHeight = 80;
    list->SetSource(std::make_shared<ListReading<std::string>>([this] { return held.get(); }));
  }

  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (const auto& weak : list->Rows()) {
      View* row = weak.Get();
      if (row != nullptr && row->activeSelf()) out.push_back(row->GetComponent<WordCell>()->shown);
    }
    return out;
  }

  std::unique_ptr<std::vector<std::string>> held =
      std::make_unique<std::vector<std::string>>(std::vector<std::string>{"a", "b", "c"});
  RecyclingList* list = nullptr;
};

TEST_F(RecyclingListSource, ARefillTakesTheSourcesCountAndEachRowItsEntry) {
  list->RefillCells();
  EXPECT_EQ(list->totalCount, 3);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"a", "b", "c"}));
  // The holder's list changes: the next refill shows it as it is now, longer or shorter.
  *held = {"x", "y", "z", "w", "v", "u", "t"};
  list->RefillCells();
  EXPECT_EQ(list->totalCount, 7);
  EXPECT_EQ(Shown(), (std::vector<std::string>{"x", "y", "z", "w", "v", "u"}));
  *held = {"only"};
  list->RefillCellsFromEnd();
  EXPECT_EQ(Shown(), (std::vector<std::string>{"only"}));
}

TEST_F(RecyclingListSource, ARowAskedForAnEntryTheSourceNoLongerHasGetsNone) {
  list->RefillCells();
  View* second = list->Rows()[1].Get();
  ASSERT_NE(second, nullptr);
  // Shrunk behind the list's back, before any refill: the row finds nothing at its index.
  *held = {"a"};
  static_cast<CellReceiver*>(second->GetComponent<WordCell>())->ScrollCellIndex(1);
  EXPECT_EQ(second->GetComponent<WordCell>()->shown, "(none)");
  // Gone altogether: an empty list, and no row left showing.
  held.reset();
  list->RefillCells();
  EXPECT_EQ(list->totalCount, 0);
  EXPECT_TRUE(Shown().empty());
}

}  // namespace
}  // namespace rorizar
