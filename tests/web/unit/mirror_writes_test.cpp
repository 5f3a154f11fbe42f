// The accessibility mirror's writes into the page, spread over frames.
#include "platform/web/mirror_writes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rorizar {
namespace {

MirrorNode Node(const std::string& key, const std::string& name = "") {
  MirrorNode node;
  node.key = key;
  node.role = AccessibleRole::Button;
  node.name = name.empty() ? key : name;
  return node;
}

// What the page was told, in order: "set KEY NAME", "remove KEY", "order K1 K2...".
struct Page {
  std::vector<std::string> told;
  MirrorWrites::Sink Sink() {
    return {[this](const MirrorNode& n) { told.push_back("set " + n.key + " " + n.name); },
            [this](const std::string& key) { told.push_back("remove " + key); },
            [this](const std::vector<std::string>& order) {
              std::string line = "order";
              for (const std::string& key : order) line += " " + key;
              told.push_back(line);
            }};
  }
  std::vector<std::string> Take() { return std::exchange(told, {}); }
};

const auto kNoTimeLeft = [] { return false; };

TEST(MirrorWrites, AScreenOfNodesIsWrittenOverFramesAndItsOrderOnlyOnceAllAreThere) {
  MirrorWrites writes;
  Page page;
  MirrorChanges screen;
  for (int i = 0; i < 20; ++i) screen.added.push_back(Node("row" + std::to_string(i)));
  for (const MirrorNode& node : screen.added) screen.order.push_back(node.key);
  writes.Take(screen);

  // A frame without time to spare still writes its share, and no order yet.
  writes.Write(page.Sink(), kNoTimeLeft);
  auto first = page.Take();
  ASSERT_EQ(first.size(), MirrorWrites::kEachFrame);
  EXPECT_EQ(first.front(), "set row0 row0");
  EXPECT_TRUE(writes.Waiting());
  writes.Write(page.Sink(), kNoTimeLeft);
  EXPECT_EQ(page.Take().size(), MirrorWrites::kEachFrame);
  // The rest fits this frame: the order follows the last node.
  writes.Write(page.Sink(), [] { return true; });
  auto last = page.Take();
  ASSERT_EQ(last.size(), 20 - 2 * MirrorWrites::kEachFrame + 1);
  EXPECT_EQ(last.back().rfind("order row0 row1 ", 0), 0u) << last.back();
  EXPECT_FALSE(writes.Waiting());
  writes.Write(page.Sink(), [] { return true; });
  EXPECT_TRUE(page.Take().empty());
}

TEST(MirrorWrites, ANodeThatChangesOrGoesWhileItWaitsIsWrittenAsItIsNow) {
  MirrorWrites writes;
  Page page;
  const std::size_t k = MirrorWrites::kEachFrame;
  auto key = [](std::size_t i) { return "n" + std::to_string(i); };
  MirrorChanges first;
  for (std::size_t i = 0; i < k + 4; ++i) first.added.push_back(Node(key(i)));
  writes.Take(first);
  // After one frame the last four wait: one of them changes and one goes before either was
  // written, and n0 goes after it was.
  writes.Write(page.Sink(), kNoTimeLeft);
  page.Take();
  MirrorChanges second;
  second.changed.push_back(Node(key(k + 2), "renamed"));
  second.removed = {key(k + 3), "n0"};
  second.order = {"n1", key(k + 2)};
  writes.Take(second);
  writes.Write(page.Sink(), [] { return true; });
  const std::vector<std::string> expected = {
      "remove " + key(k + 3),           "remove n0",
      "set " + key(k) + " " + key(k),   "set " + key(k + 1) + " " + key(k + 1),
      "set " + key(k + 2) + " renamed", "order n1 " + key(k + 2)};
  EXPECT_EQ(page.Take(), expected);

  // Gone and back again before the next frame: removed, then written anew.
  MirrorChanges gone;
  gone.removed = {"n1"};
  writes.Take(gone);
  MirrorChanges back;
  back.added.push_back(Node("n1", "again"));
  writes.Take(back);
  writes.Write(page.Sink(), kNoTimeLeft);
  const std::vector<std::string> again = {"remove n1", "set n1 again"};
  EXPECT_EQ(page.Take(), again);
}

}  // namespace
}  // namespace rorizar
