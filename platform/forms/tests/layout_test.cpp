// Layout descriptions: cells sized from their texts, grids and groups that keep clear of one
// another, the form sized to its content, captions of the activation taken into account;
// lettering that reads on its back colour; window titles without placeholders.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "platform/forms/colours.h"
#include "platform/forms/forms.h"
#include "platform/forms/headless.h"

using namespace forms;

namespace {

struct Panel : Form {
  ControlArray<Label> Cells{this, "Cells", 0, 5};
  Label Status{this, "Status"};
  CommandButton Go{this, "Go"};
  Label Loose{this, "Loose"};
  Panel() : Form("Panel") {
    for (int i = 0; i <= 5; ++i) Cells[i].SetCaption(std::to_string(i + 1));
    Go.SetCaption("Go");
    using namespace lay;
    SetLayout(Col({Group("Cells", Grid(3, Each(Cells)).Uniform()),
                   Row({Text("State"), Cell(Status).Sample("Dripping, please wait..."), Cell(Go)})}));
    OnActivate([this] { Go.SetCaption("Start the dispensing run now"); });
  }
};

bool Overlap(const Control& a, const Control& b) {
  return a.Left() < b.Left() + b.Width() && b.Left() < a.Left() + a.Width() && a.Top() < b.Top() + b.Height() &&
         b.Top() < a.Top() + a.Height();
}

TEST(Layout, CellsKeepClearFitTheirTextsAndTheFormFitsItsContent) {
  HeadlessApp app;
  Panel f;
  f.Show();
  std::vector<Control*> all;
  for (Control* c : f.Controls()) all.push_back(c);
  for (size_t i = 0; i < all.size(); ++i)
    for (size_t j = i + 1; j < all.size(); ++j) EXPECT_FALSE(Overlap(*all[i], *all[j])) << all[i]->FullName() << " " << all[j]->FullName();
  // A grid of three columns, all cells one size.
  EXPECT_EQ(f.Cells[0].Top(), f.Cells[2].Top());
  EXPECT_GT(f.Cells[3].Top(), f.Cells[0].Top());
  EXPECT_EQ(f.Cells[3].Left(), f.Cells[0].Left());
  EXPECT_EQ(f.Cells[1].Width(), f.Cells[5].Width());
  // The sample text sizes the status label; the caption set at activation sizes the button.
  EXPECT_GE(f.Status.Width(), app.TextExtent(f.Status, "Dripping, please wait...").width);
  EXPECT_GE(f.Go.Width(), app.TextExtent(f.Go, "Start the dispensing run now").width);
  // The group's frame holds its cells; the heading is drawn, not a control.
  ASSERT_EQ(f.Groups().size(), 2u);
  const GroupBox& g = f.Groups()[0];
  EXPECT_TRUE(g.frame);
  EXPECT_EQ(g.title, "Cells");
  for (int i = 0; i <= 5; ++i) {
    EXPECT_GE(f.Cells[i].Left(), g.left);
    EXPECT_LE(f.Cells[i].Left() + f.Cells[i].Width(), g.left + g.width);
    EXPECT_GE(f.Cells[i].Top(), g.top);
    EXPECT_LE(f.Cells[i].Top() + f.Cells[i].Height(), g.top + g.height);
  }
  EXPECT_FALSE(f.Groups()[1].frame);
  // A control the description leaves out goes below it; the window holds everything.
  EXPECT_GE(f.Loose.Top(), f.Go.Top() + f.Go.Height());
  for (Control* c : all) {
    EXPECT_LE(c->Left() + c->Width(), f.ScaleWidth()) << c->FullName();
    EXPECT_LE(c->Top() + c->Height(), f.ScaleHeight()) << c->FullName();
  }
}

// A form that places its controls at twips of its own and frames them with titled areas.
struct Framed : Form {
  Label A{this, "A"};
  Label B{this, "B"};
  Framed() : Form("Framed") {
    A.SetCaption("first");
    B.SetCaption("second");
    A.Move(300, 500, 1200, 300);
    B.Move(300, 2500, 1200, 300);
    using namespace lay;
    SetLayout(Col({Area("Top", 120, 120, 2000, 900), Area("Bottom", 120, 2100, 2000, 900)}));
  }
};

TEST(Layout, AreasFrameControlsThatKeepTheirOwnTwips) {
  HeadlessApp app;
  Framed f;
  f.Show();
  EXPECT_EQ(f.A.Left(), 300);
  EXPECT_EQ(f.A.Top(), 500);
  EXPECT_EQ(f.B.Top(), 2500);
  ASSERT_EQ(f.Groups().size(), 2u);
  EXPECT_EQ(f.Groups()[1].title, "Bottom");
  EXPECT_EQ(f.Groups()[1].top, 2100);
  EXPECT_EQ(f.Groups()[1].height, 900);
  EXPECT_TRUE(f.Groups()[1].frame);
  // The window holds the frames as well as the controls.
  EXPECT_GE(f.ScaleWidth(), 120 + 2000);
  EXPECT_GE(f.ScaleHeight(), 2100 + 900);
}

// A form whose controls stand at twips of their own, with one described group in the room
// left between them.
struct Anchored : Form {
  Label Fixed{this, "Fixed"};
  ControlArray<Label> Keys{this, "Keys", 0, 3};
  Anchored() : Form("Anchored") {
    Fixed.SetCaption("fixed");
    Fixed.Move(300, 300, 1500, 300);
    for (int i = 0; i <= 3; ++i) Keys[i].SetCaption(std::to_string(i));
    using namespace lay;
    SetLayout(At(Group("Keys", Grid(2, Each(Keys)).Sample("8888")), 4000, 2000));
  }
};

TEST(Layout, DescribedPartAnchoredAtTwipsIsSizedFromItsTexts) {
  HeadlessApp app;
  Anchored f;
  f.Show();
  EXPECT_EQ(f.Fixed.Left(), 300);
  ASSERT_EQ(f.Groups().size(), 1u);
  const GroupBox& g = f.Groups()[0];
  EXPECT_EQ(g.left, 4000);
  EXPECT_EQ(g.top, 2000);
  // Two columns of two, each cell wide enough for the sample; all inside the frame.
  EXPECT_EQ(f.Keys[0].Top(), f.Keys[1].Top());
  EXPECT_GT(f.Keys[2].Top(), f.Keys[0].Top());
  for (int i = 0; i <= 3; ++i) {
    EXPECT_GE(f.Keys[i].Width(), app.TextExtent(f.Keys[i], "8888").width) << i;
    EXPECT_GT(f.Keys[i].Left(), g.left);
    EXPECT_GT(f.Keys[i].Top(), g.top);
    EXPECT_LT(f.Keys[i].Left() + f.Keys[i].Width(), g.left + g.width);
    EXPECT_LT(f.Keys[i].Top() + f.Keys[i].Height(), g.top + g.height);
  }
  EXPECT_GE(f.ScaleWidth(), g.left + g.width);
  EXPECT_GE(f.ScaleHeight(), g.top + g.height);
}

TEST(Layout, LetteringReadsOnItsBackColour) {
  HeadlessApp app;
  Panel f;
  struct Case {
    int back, fore;   // fore -1: none set
    int shown;        // -1: a colour of the fore colour's hue
    int ground;       // the ground it is shown on
  } cases[] = {
      {0, -1, 15, 0},    // black panel: white lettering
      {12, -1, 0, 12},   // light red: black
      {9, -1, 15, 9},    // light blue: white
      {14, -1, 0, 14},   // light yellow: black
      {0, 12, 12, 0},    // light red on black reads: it stands
      {7, 15, 15, 0},    // white on light grey does not: white on a black band
      {0, 0, 0, 15},     // black on black: black on a white band
      {7, 12, -1, 7},    // light red on light grey: a darker red
      {1, 12, -1, 1},    // light red on blue: a lighter red
      {15, 10, -1, 15},  // light green on white: a darker green
  };
  for (const Case& c : cases) {
    Label fresh(&f, "Fresh");
    fresh.SetBackColor(c.back);
    if (c.fore >= 0) fresh.SetForeColor(c.fore);
    SCOPED_TRACE(std::to_string(c.back) + " " + std::to_string(c.fore));
    const uint32_t shown = fresh.ShownForeColor().ToRgb(), ground = ShownColorsOf(fresh).ground;
    if (c.shown >= 0) {
      EXPECT_EQ(shown, QBColor(c.shown).ToRgb());
    } else {
      // Same hue: the channels keep their order (the strongest stays the strongest).
      const uint32_t set = QBColor(c.fore).ToRgb();
      auto top = [](uint32_t v) { uint32_t r = v & 255, g = (v >> 8) & 255, b = v >> 16; return r >= g && r >= b ? 0 : g >= b ? 1 : 2; };
      EXPECT_EQ(top(shown), top(set));
      EXPECT_NE(shown, set);
      EXPECT_NE(shown, 0u);
      EXPECT_NE(shown, 0xFFFFFFu);
    }
    EXPECT_EQ(ground, QBColor(c.ground).ToRgb());
    EXPECT_GE(ContrastRatio(shown, ground), kReadableContrast);
  }
  // Without any colour set the lettering is the default black.
  EXPECT_EQ(f.Status.ShownForeColor().ToRgb(), QBColor(0).ToRgb());
}

// Colours that tell states apart stay apart on the screen: each reads on what it is shown on,
// and no two look alike (the cup numbers of the sample robot on its grey and blue grounds, the
// slot labels of the dispensing stations: open, dosing, finished).
TEST(Layout, StateColoursStayApartOnTheirGround) {
  HeadlessApp app;
  Panel f;
  struct Set {
    int ground;
    std::vector<int> fores;
  } sets[] = {
      {7, {15, 12, 0}},    // cups on grey: waiting, done, empty
      {8, {15, 12, 0}},    // on dark grey
      {1, {15, 12, 0}},    // on blue after the run
      {15, {10, 12, 0}},   // slots on white: open, dosing, finished
      {7, {10, 12, 0}},
      {14, {10, 12, 0}},
      {3, {10, 12, 0}},
  };
  auto apart = [](uint32_t a, uint32_t b) {
    int d = 0;
    for (int sh = 0; sh < 24; sh += 8) d = std::max(d, std::abs(static_cast<int>((a >> sh) & 255) - static_cast<int>((b >> sh) & 255)));
    return d >= 48;
  };
  for (const Set& s : sets) {
    std::vector<ShownColors> shown;
    for (int fore : s.fores) {
      Label l(&f, "Cup");
      l.SetBackColor(s.ground);
      l.SetForeColor(fore);
      shown.push_back(ShownColorsOf(l));
      EXPECT_GE(ContrastRatio(shown.back().fore, shown.back().ground), kReadableContrast) << s.ground << " " << fore;
    }
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j)
        EXPECT_TRUE(apart(shown[i].fore, shown[j].fore) || apart(shown[i].ground, shown[j].ground))
            << "on " << s.ground << ": " << s.fores[i] << " and " << s.fores[j] << " look alike";
  }
}

TEST(Layout, WindowTitleIsNeverAPlaceholder) {
  HeadlessApp app;
  Panel f;
  f.SetDefaultTitle("Dispensing");
  for (const char* c : {"", "~", "~ "}) {
    f.SetCaption(c);
    EXPECT_EQ(f.WindowTitle(), "Dispensing") << '"' << c << '"';
  }
  f.SetCaption("Job status");
  EXPECT_EQ(f.WindowTitle(), "Job status");
  EXPECT_EQ(f.Caption(), "Job status");
}

// Counts the texts measured.
struct CountingApp : HeadlessApp {
  mutable int measured = 0;
  using App::TextExtent;
  Extent TextExtent(std::string_view font, double points, bool bold, std::string_view text) const override {
    ++measured;
    return HeadlessApp::TextExtent(font, points, bold, text);
  }
};

// A load arranges the form when it is first needed: a form that prints and ends in its load
// measures no caption; one whose load reads or moves a control sees it arranged first, with the
// captions the load set, and keeps its own move; the window shows the arranged form.
TEST(Layout, ALoadedFormIsArrangedWhenFirstNeeded) {
  CountingApp app;
  {
    Panel f;
    f.Load();
    EXPECT_EQ(app.measured, 0);
  }
  struct Reading : Panel {
    int loadWidth = -1;
    Reading() {
      OnLoad([this] {
        Status.SetCaption("A caption the load sets, longer than the sample");
        loadWidth = Status.Width();
        Cells[0].Move(9000, 9000);
      });
    }
  } r;
  r.Load();
  EXPECT_GT(app.measured, 0);
  EXPECT_GE(r.loadWidth, app.TextExtent(r.Status, "A caption the load sets, longer than the sample").width);
  EXPECT_EQ(r.Cells[0].Left(), 9000);
  // Nothing the load did not read is arranged a second time until the window shows.
  const int before = app.measured;
  EXPECT_EQ(r.Status.Width(), r.loadWidth);
  EXPECT_EQ(app.measured, before);
  // A load that sizes and centres its form measures nothing either; what it reads back
  // afterwards is what it set, as when the form is arranged before its load.
  struct Sizing : Panel {
    Sizing() {
      OnLoad([this] {
        SetSize(5000, 4000);
        CenterOnScreen();
      });
    }
  } sized;
  app.measured = 0;
  sized.Load();
  EXPECT_EQ(app.measured, 0);
  EXPECT_EQ(sized.Width(), 5000);
  EXPECT_EQ(sized.Height(), 4000);
  EXPECT_EQ(sized.Left(), (app.ScreenWidth() - 5000) / 2);
  EXPECT_GT(app.measured, 0);
  // So does one that gives a picture its whole place and size; the picture draws at that size
  // at once.
  struct Picturing : Panel {
    PictureBox Preview{this, "Preview"};
    Picturing() { OnLoad([this] { Preview.Move(15, 15, 600, 300); }); }
  } pictured;
  app.measured = 0;
  pictured.Load();
  EXPECT_EQ(app.measured, 0);
  EXPECT_EQ(pictured.Preview.canvas.ScaleWidth(), 600);
  EXPECT_EQ(pictured.Preview.Left(), 15);
  EXPECT_EQ(pictured.Preview.Height(), 300);
  EXPECT_GT(app.measured, 0);
  Panel shown;
  shown.Load();
  app.measured = 0;
  shown.Show();
  EXPECT_GT(app.measured, 0);
  EXPECT_GE(shown.Go.Width(), app.TextExtent(shown.Go, "Start the dispensing run now").width);
}

}  // namespace

namespace {

// A status label between a heading and a button: words given at its load (a line found dead
// at the start) or at its first activation, as a form with Says gets them.
struct Watch : Form {
  Label Line{this, "Line"};
  Label Note{this, "Note"};
  CommandButton Go{this, "Go"};
  std::string atLoad, atActivation;
  Watch() : Form("Watch") {
    Go.SetCaption("Go");
    using namespace lay;
    SetLayout(Col({Row({Text("Line"), Cell(Line).Says({"OK", "The controller on COM1 does not answer"}), Cell(Go)}),
                   Cell(Note).Says({"Waiting for bottle 120"}).W(900).Lines(2)}));
    OnLoad([this] { Line.SetCaption(atLoad); });
    OnActivate([this] { Note.SetCaption(atActivation); });
  }
};

}  // namespace

// The words a status label holds when its form is arranged size nothing: the description's
// longest words do. Words longer still stay inside it, and the form tells which labels are
// status labels with their words.
TEST(Layout, AStatusLabelsWordsOfTheMomentMoveNoControl) {
  HeadlessApp app;
  struct Case {
    const char* atLoad;
    const char* atActivation;
  } cases[] = {{"", ""},
               {"The controller on COM1 does not answer", "Waiting for bottle 120"},
               {"The line to the controller on COM1 is lost; it is tried again, and again, and again",
                "Waiting for bottle 120 on turntable 2, which the other balance uses now"}};
  std::vector<std::array<int, 4>> first;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atLoad);
    Watch f;
    f.atLoad = c.atLoad;
    f.atActivation = c.atActivation;
    f.Show();
    ASSERT_EQ(f.Line.Caption(), c.atLoad);
    std::vector<std::array<int, 4>> now = {{f.Width(), f.Height(), 0, 0}};
    for (Control* k : {static_cast<Control*>(&f.Line), static_cast<Control*>(&f.Note), static_cast<Control*>(&f.Go)})
      now.push_back({k->Left(), k->Top(), k->Width(), k->Height()});
    if (first.empty()) first = now;
    EXPECT_EQ(now, first);
    // Sized from its longest words; the one given a width keeps it (and wraps over two lines).
    EXPECT_GE(f.Line.Width(), app.TextExtent(f.Line, "The controller on COM1 does not answer").width);
    EXPECT_GE(f.Note.Height(), 2 * app.TextExtent(f.Note, "Ag").height);
    const std::vector<StatusWords> statuses = StatusLabelsOf(f);
    ASSERT_EQ(statuses.size(), 2u);
    EXPECT_EQ(statuses[0].control, &f.Line);
    EXPECT_EQ(statuses[0].words.back(), "The controller on COM1 does not answer");
    EXPECT_EQ(statuses[1].control, &f.Note);
    f.Hide();
  }
}
