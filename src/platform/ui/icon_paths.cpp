/*
 * Turns small hand-written drawing functions into lists of steps that can be looked up by name.
 * Nothing is drawn here: a painter calls the pen, which appends a step for each call. The first
 * lookup runs all the painters once and keeps the result for the rest of the program, and later
 * lookups read from that store. A painter ends with a stroke or a fill, since a path left open
 * would add nothing to the picture.
 */
#include "platform/ui/icon_paths.hpp"

#include <cmath>
#include <initializer_list>
#include <tuple>
#include <utility>

namespace rorizar {

namespace {

// Records the steps of one icon.
struct Pen {
  // Borrowed, so the vector must outlive the pen. The drawing methods can be const because they
  // change only what this points to.
  std::vector<IconStep>* steps;
  // Values fill v from index 0 and the rest stay zero. Nothing checks the count, so six is the
  // limit, which Curve uses in full.
  void Add(IconStep::Op op, std::initializer_list<double> values) const {
    IconStep step;
    step.op = op;
    int i = 0;
    for (double v : values) step.v[i++] = v;
    steps->push_back(step);
  }
  void Move(double x, double y) const { Add(IconStep::Op::Move, {x, y}); }
  void Line(double x, double y) const { Add(IconStep::Op::Line, {x, y}); }
  void Curve(double x1, double y1, double x2, double y2, double x3, double y3) const {
    Add(IconStep::Op::Curve, {x1, y1, x2, y2, x3, y3});
  }
  // Without the new sub-path, a line would run from the last point to the circle's rightmost
  // point, where the arc starts.
  void Circle(double x, double y, double r) const {
    Add(IconStep::Op::NewSubPath, {});
    Arc(x, y, r, 0, 2 * M_PI);
  }
  void Arc(double x, double y, double r, double from, double to) const {
    Add(IconStep::Op::Arc, {x, y, r, from, to});
  }
  // Records only the four corners, clockwise on screen from the top right. The straight sides are
  // the lines that join each arc to the end of the one before, and Close adds the top one. The
  // radius must not exceed half the shorter side, or the corners overlap.
  void RoundRect(double x, double y, double w, double h, double r) const {
    Add(IconStep::Op::NewSubPath, {});
    // For the gift's lid (3, 7, 18, 3.5, 1) this arc has its centre at (20, 8) and runs from (20,
    // 7) to (21, 8); the next starts at (21, 9.5), which gives the right side.
    Arc(x + w - r, y + r, r, -M_PI / 2, 0);
    Arc(x + w - r, y + h - r, r, 0, M_PI / 2);
    Arc(x + r, y + h - r, r, M_PI / 2, M_PI);
    Arc(x + r, y + r, r, M_PI, 3 * M_PI / 2);
    Close();
  }
  void Close() const { Add(IconStep::Op::Close, {}); }
  void NewPath() const { Add(IconStep::Op::NewPath, {}); }
  void Stroke(double width = 2) const { Add(IconStep::Op::Stroke, {width}); }
  void Fill() const { Add(IconStep::Op::Fill, {}); }
};

void Home(const Pen& p) {
  p.Move(3, 11);
  p.Line(12, 3.5);
  p.Line(21, 11);
  p.Stroke();
  p.Move(5.5, 9.5);
  p.Line(5.5, 20.5);
  p.Line(10, 20.5);
  p.Line(10, 14.5);
  p.Line(14, 14.5);
  p.Line(14, 20.5);
  p.Line(18.5, 20.5);
  p.Line(18.5, 9.5);
  p.Stroke();
}

void Pin(const Pen& p) {
  p.Move(12, 21.5);
  p.Curve(7, 16, 5, 12.5, 5, 9.5);
  // Half a circle over the top, from (5, 9.5), where the curve before ends, to (19, 9.5), where
  // the next begins. A change of centre or radius must move those curve ends too.
  p.Arc(12, 9.5, 7, M_PI, 2 * M_PI);
  p.Curve(19, 12.5, 17, 16, 12, 21.5);
  p.Close();
  p.Stroke();
  p.Circle(12, 9.5, 2.6);
  p.Stroke();
}

void Gift(const Pen& p) {
  p.RoundRect(4, 10, 16, 11, 1.5);
  p.Stroke();
  p.RoundRect(3, 7, 18, 3.5, 1);
  p.Stroke();
  p.Move(12, 7);
  p.Line(12, 21);
  p.Stroke();
  p.Move(12, 7);
  p.Curve(10, 2.5, 6, 3, 7.5, 6);
  p.Line(8.5, 7);
  p.Move(12, 7);
  p.Curve(14, 2.5, 18, 3, 16.5, 6);
  p.Line(15.5, 7);
  p.Stroke();
}

void User(const Pen& p) {
  p.Circle(12, 8, 4);
  p.Stroke();
  p.Move(4, 21);
  // The two curves meet at (12, 13.5) with their control points level on both sides, so the
  // shoulders have no kink.
  p.Curve(4, 16, 8, 13.5, 12, 13.5);
  p.Curve(16, 13.5, 20, 16, 20, 21);
  p.Stroke();
}

void Back(const Pen& p) {
  p.Move(15, 4.5);
  p.Line(7.5, 12);
  p.Line(15, 19.5);
  p.Stroke(2.4);
}

void Chevron(const Pen& p) {
  p.Move(9, 4.5);
  p.Line(16.5, 12);
  p.Line(9, 19.5);
  p.Stroke(2.4);
}

void Close(const Pen& p) {
  p.Move(6, 6);
  p.Line(18, 18);
  p.Move(18, 6);
  p.Line(6, 18);
  p.Stroke(2.4);
}

void Check(const Pen& p) {
  p.Move(4.5, 12.5);
  p.Line(9.5, 17.5);
  p.Line(19.5, 6.5);
  p.Stroke(2.6);
}

void Phone(const Pen& p) {
  p.Move(6.5, 3.5);
  p.Line(9.5, 3.5);
  p.Line(11, 8);
  p.Line(8.8, 9.5);
  p.Curve(10, 12, 12, 14, 14.5, 15.2);
  p.Line(16, 13);
  p.Line(20.5, 14.5);
  p.Line(20.5, 17.5);
  p.Curve(20.5, 19.5, 19, 20.5, 17.5, 20.5);
  p.Curve(10, 20, 4, 14, 3.5, 6.5);
  p.Curve(3.5, 5, 4.5, 3.5, 6.5, 3.5);
  p.Close();
  p.Stroke();
}

void Clock(const Pen& p) {
  p.Circle(12, 12, 8.5);
  p.Stroke();
  p.Move(12, 7);
  p.Line(12, 12);
  p.Line(15.5, 14);
  p.Stroke();
}

void Drop(const Pen& p) {
  p.Move(12, 2.5);
  p.Curve(9, 6.5, 5, 11, 5, 14.5);
  p.Curve(5, 18.5, 8, 21.5, 12, 21.5);
  p.Curve(16, 21.5, 19, 18.5, 19, 14.5);
  p.Curve(19, 11, 15, 6.5, 12, 2.5);
  p.Close();
  p.Fill();
}

void Search(const Pen& p) {
  p.Circle(10.5, 10.5, 6.5);
  p.Stroke();
  p.Move(15.5, 15.5);
  p.Line(20.5, 20.5);
  p.Stroke(2.4);
}

void List(const Pen& p) {
  for (double y : {6.0, 12.0, 18.0}) {
    // A stroke of width 2 reaches 1 to each side of the 0.6 radius, so it covers the centre and
    // gives a solid dot of radius 1.6 without a fill.
    p.Circle(4.5, y, 0.6);
    p.Stroke(2);
    p.Move(8.5, y);
    p.Line(20.5, y);
    p.Stroke();
  }
}

void Card(const Pen& p) {
  p.RoundRect(2.5, 5, 19, 14, 2.2);
  p.Stroke();
  p.Move(2.5, 9.5);
  p.Line(21.5, 9.5);
  p.Stroke(2.2);
  p.Move(6, 15);
  p.Line(10, 15);
  p.Stroke();
}

void Gear(const Pen& p) {
  p.Circle(12, 12, 3);
  p.Stroke();
  p.NewPath();
  for (int i = 0; i < 8; ++i) {
    // Teeth stand 45 degrees apart: i = 1 runs from about (16.4, 16.4) to (18.4, 18.4).
    const double a = i * M_PI / 4;
    p.Move(12 + std::cos(a) * 6.2, 12 + std::sin(a) * 6.2);
    p.Line(12 + std::cos(a) * 9, 12 + std::sin(a) * 9);
  }
  p.Stroke(2.6);
  // At width 2 this ring covers radii 5.5 to 7.5, so the teeth, which start at 6.2, join it
  // without a gap.
  p.Circle(12, 12, 6.5);
  p.Stroke();
}

void Target(const Pen& p) {
  p.Circle(12, 12, 7);
  p.Stroke();
  p.Circle(12, 12, 2.2);
  p.Fill();
  // Each tick has one end on the ring's line, such as (12, 5), which is 12 - 7. All four share the
  // stroke after the loop.
  for (auto [x0, y0, x1, y1] :
       {std::tuple{12.0, 1.5, 12.0, 5.0}, std::tuple{12.0, 19.0, 12.0, 22.5},
        std::tuple{1.5, 12.0, 5.0, 12.0}, std::tuple{19.0, 12.0, 22.5, 12.0}}) {
    p.Move(x0, y0);
    p.Line(x1, y1);
  }
  p.Stroke();
}

void Chat(const Pen& p) {
  p.Move(4, 5);
  p.Line(20, 5);
  p.Line(20, 16);
  p.Line(10, 16);
  p.Line(5.5, 20);
  p.Line(5.5, 16);
  p.Line(4, 16);
  p.Close();
  p.Stroke();
  p.Move(8, 9.5);
  p.Line(16, 9.5);
  p.Move(8, 12.5);
  p.Line(13, 12.5);
  p.Stroke(1.8);
}

void Logout(const Pen& p) {
  p.Move(10, 4);
  p.Line(4.5, 4);
  p.Line(4.5, 20);
  p.Line(10, 20);
  p.Stroke();
  p.Move(9.5, 12);
  p.Line(20.5, 12);
  p.Move(16.5, 8);
  p.Line(20.5, 12);
  p.Line(16.5, 16);
  p.Stroke();
}

void Coin(const Pen& p) {
  p.Circle(12, 12, 8.5);
  p.Stroke();
  // A star in the middle: the bonus points.
  p.NewPath();
  for (int i = 0; i < 10; ++i) {
    // Even corners are the star's points and odd ones the notches between them, 36 degrees apart.
    // The first is at -90 degrees, which is up with y downward: (12, 7.4).
    const double r = i % 2 == 0 ? 5.0 : 2.2;
    const double a = -M_PI / 2 + i * M_PI / 5;
    // The first corner must be a move, so that Close returns to it.
    if (i == 0) {
      p.Move(12 + r * std::cos(a), 12.4 + r * std::sin(a));
    } else {
      p.Line(12 + r * std::cos(a), 12.4 + r * std::sin(a));
    }
  }
  p.Close();
  p.Fill();
}

void Plus(const Pen& p) {
  p.Move(12, 5);
  p.Line(12, 19);
  p.Move(5, 12);
  p.Line(19, 12);
  p.Stroke(2.4);
}

void Camera(const Pen& p) {
  p.Move(3, 8);
  p.Line(7.5, 8);
  p.Line(9, 5.5);
  p.Line(15, 5.5);
  p.Line(16.5, 8);
  p.Line(21, 8);
  p.Line(21, 19);
  p.Line(3, 19);
  p.Close();
  p.Stroke();
  p.Circle(12, 13, 3.5);
  p.Stroke();
}

void Trash(const Pen& p) {
  p.Move(4, 6.5);
  p.Line(20, 6.5);
  p.Stroke();
  p.Move(9, 6.5);
  p.Line(9.5, 3.5);
  p.Line(14.5, 3.5);
  p.Line(15, 6.5);
  p.Stroke();
  p.Move(6, 6.5);
  p.Line(7, 20.5);
  p.Line(17, 20.5);
  p.Line(18, 6.5);
  p.Stroke();
}

void Star(const Pen& p) {
  p.NewPath();
  for (int i = 0; i < 10; ++i) {
    const double r = i % 2 == 0 ? 9.5 : 4.2;
    const double a = -M_PI / 2 + i * M_PI / 5;
    if (i == 0) {
      // A five-pointed star reaches further up than down from its centre. With the centre at 12.8
      // it spans about 3.3 to 20.5, close to the middle of the grid.
      p.Move(12 + r * std::cos(a), 12.8 + r * std::sin(a));
    } else {
      p.Line(12 + r * std::cos(a), 12.8 + r * std::sin(a));
    }
  }
  p.Close();
  p.Stroke();
}

void Map(const Pen& p) {
  p.Move(3, 6);
  p.Line(9, 3.5);
  p.Line(15, 6);
  p.Line(21, 3.5);
  p.Line(21, 18);
  p.Line(15, 20.5);
  p.Line(9, 18);
  p.Line(3, 20.5);
  p.Close();
  p.Stroke();
  // The folds join the outline's inner corners, so they must move with them.
  p.Move(9, 3.5);
  p.Line(9, 18);
  p.Move(15, 6);
  p.Line(15, 20.5);
  p.Stroke(1.6);
}

using Painter = void (*)(const Pen&);

// A painter can be found only through its entry here. Names must be unique, because a lookup stops
// at the first match, and their order is the one IconNames returns. The views point at literals,
// so they never dangle.
const std::vector<std::pair<std::string_view, Painter>>& Icons() {
  static const std::vector<std::pair<std::string_view, Painter>> icons = {
      {"home", Home},     {"pin", Pin},         {"gift", Gift},   {"user", User},
      {"back", Back},     {"chevron", Chevron}, {"close", Close}, {"check", Check},
      {"phone", Phone},   {"clock", Clock},     {"drop", Drop},   {"search", Search},
      {"list", List},     {"card", Card},       {"gear", Gear},   {"target", Target},
      {"chat", Chat},     {"logout", Logout},   {"coin", Coin},   {"plus", Plus},
      {"camera", Camera}, {"trash", Trash},     {"star", Star},   {"map", Map},
  };
  return icons;
}

using Recorded = std::vector<std::pair<std::string_view, std::vector<IconStep>>>;

// The static is filled on the first call, once even if threads race for it, and is not changed
// afterwards. Pointers into it therefore stay valid.
const Recorded& Recordings() {
  static const Recorded recorded = [] {
    Recorded out;
    for (const auto& [name, painter] : Icons()) {
      std::vector<IconStep> steps;
      painter(Pen{&steps});
      // The steps are moved out only after the painter has returned, as the pen writes to the
      // local vector.
      out.emplace_back(name, std::move(steps));
    }
    return out;
  }();
  return recorded;
}

}  // namespace

// A linear search for an exact, case-sensitive match: "home" is found, "Home" gives null. The
// caller gets a pointer into the shared store and must not delete it.
const std::vector<IconStep>* IconSteps(std::string_view name) {
  for (const auto& [n, steps] : Recordings()) {
    if (n == name) return &steps;
  }
  return nullptr;
}

bool IsKnownIcon(std::string_view name) {
  return IconSteps(name) != nullptr;
}

std::vector<std::string_view> IconNames() {
  std::vector<std::string_view> out;
  for (const auto& [n, steps] : Recordings()) out.push_back(n);
  return out;
}

}  // namespace rorizar
