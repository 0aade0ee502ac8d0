// KRVAA: the sample-set generator's start window: the set menu of the colour-order system
// (hue circles, hue planes, sections, grey, chroma and depth series, test sets), the swatch
// grid and the order export. Button "2" opens the second menu KRV02, which opens the free
// entry window KRV01; the windows of the program are kept here.
#pragma once
#include <memory>

#include "atlas/model/plane.h"
#include "atlas/quillo/setmenu.h"

namespace quillo {

using atlas::Ring;
using atlas::WalkCircle;
using atlas::WalkPatch;

class KRV02;
class KRV01;

// The model captions of both menus (entries 0 to 30).
extern const char* const kModelCaptions[31];

class KRVAA : public SetMenuForm {
 public:
  KRVAA();
  ~KRVAA() override;

  int16_t ShownSwatchCount = 0;

  void Label13_Click(int index) override;
  void Command1_Click(int index) override;
  void TOTO() override;
  void PR6666(int16_t N);
  void K55555(float DD, float CCC, float HH, std::string& F1, std::string& F2, std::string& F3, float& R1,
              float& R2, float& R3);

  // The generators of this menu.
  void pcchhb(int16_t s);
  void pcchh3(int16_t s, int16_t m);
  void KRV111(int16_t m);
  void KRV222(int16_t m);
  void PCH2222(int16_t p, float D, float C, int16_t N);
  void PDDDD(int16_t s);
  void PCCcc(int16_t s);
  void PDDDD22(int16_t s);
  void PCCcc2(int16_t s);

  // The other windows, loaded when first shown and again after their END.
  KRV02& ShowSecond();
  KRV01& ShowEntry();
  KRV02* Second() { return second_.get(); }
  KRV01* Entry() { return entry_.get(); }

 private:
  // Solves swatch i through K55555 and stores it (series targets too when `series`).
  void SolveSwatch(int& i, float D, float C, float H, bool series);
  void Patch(float H0, float C0, float depth, const std::vector<Ring>& rings);
  std::unique_ptr<KRV02> second_;
  std::unique_ptr<KRV01> entry_;
};

}  // namespace quillo
