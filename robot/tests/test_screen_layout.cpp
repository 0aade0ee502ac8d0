// The main screen stands where its description puts it whatever its status labels say: the
// words of a controller that does not answer move no control and widen no window.
#include <array>
#include <string>
#include <vector>

#include "common/controllerframe.h"
#include "robot/tests/robot_fixture.h"

namespace {

// One visible item's name and its box, held as plain copies so that they can be compared after the
// screen they came from is gone.
struct Place {
  std::string name;
  // Left, top, width, height, in that order; the failure text below indexes them so.
  std::array<int, 4> box;
};

// Puts the window first, then the visible controls except timers in the order of Controls(), so
// two runs can be paired by index.
std::vector<Place> PlacesOf(NEWQZAD& f) {
  std::vector<Place> out;
  out.push_back({"the window", {f.Left(), f.Top(), f.Width(), f.Height()}});
  for (const forms::Control* c : f.Controls())
    if (c->Visible() && c->kind() != forms::Kind::Timer)
      out.push_back({c->FullName(), {c->Left(), c->Top(), c->Width(), c->Height()}});
  return out;
}

}  // namespace

TEST_F(Robot, ASilentControllerMovesNoControlOfTheMainScreen) {
  StartData();
  Machine();
  NEWQZAD& live = Start();
  Run(1);
  // Without this check the baseline could itself be a silent screen, and the comparison would
  // prove nothing.
  ASSERT_EQ(live.Label4[2].Caption().find("does not answer"), std::string::npos) << live.Label4[2].Caption();
  const std::vector<Place> answering = PlacesOf(live);
  TearDown();
  SetUp();
  StartData();
  Machine();
  Sim().SetFault(controllersim::Fault::Silent);
  NEWQZAD& dead = Start();
  Run(1);
  ASSERT_EQ(dead.Label4[2].Caption(), controllerframe::SilentLineText(1));
  const std::vector<Place> silent = PlacesOf(dead);
  // A control visible in only one run changes the count and stops here, before the loop indexes
  // both lists together.
  ASSERT_EQ(silent.size(), answering.size());
  // Counts each differing box but details only the first five: with 8 moved, five are described
  // and the final check reports 8.
  int moved = 0;
  for (size_t i = 0; i < silent.size(); ++i)
    if (silent[i].box != answering[i].box && ++moved <= 5)
      ADD_FAILURE() << silent[i].name << " stands at " << silent[i].box[0] << "," << silent[i].box[1] << " ("
                    << silent[i].box[2] << "x" << silent[i].box[3] << ") with the controller silent, at "
                    << answering[i].box[0] << "," << answering[i].box[1] << " (" << answering[i].box[2] << "x"
                    << answering[i].box[3] << ") with it answering";
  EXPECT_EQ(moved, 0);
}
