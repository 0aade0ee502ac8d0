// KRV02: the second set menu: the 31 atlas models (Save stores them in the swatch-recipe
// file), trio comparisons, hue circles, circles around a colour and its own series and patch
// sets. END closes this window only; "2" opens the free entry window KRV01.
#pragma once
#include "atlas/model/plane.h"
#include "atlas/quillo/setmenu.h"

namespace quillo {

using atlas::Ring;
using atlas::WalkCircle;
using atlas::WalkPatch;

class KRVAA;

class KRV02 : public SetMenuForm {
 public:
  explicit KRV02(KRVAA& first);

  void Label13_Click(int index) override;
  void Command1_Click(int index) override;
  void TOTO() override;
  void PR6666(int16_t N);

  void uuu333(int16_t s);
  void Pvrrr(int16_t s);
  void PCCHH(int16_t s);
  void PC6C6(int16_t e);
  void PCCcc2(int16_t s);
  void PCH2222(int16_t p, float D, float C, int16_t N);
  void PCCcc(int16_t s);
  void PDDDD(int16_t s);
  void PDDDD22(int16_t s);
  void pcchhb(int16_t s);
  void pcchh3(int16_t s);

 private:
  // Swatch i with a fixed trio, or with black substitution from DyeChoice.
  void FixedSwatch(int& i, const std::string& f1, const std::string& f2, const std::string& f3, float D, float C,
                   float H, bool series, bool record);
  void BlackSwatch(int& i, float D, float C, float H);
  void Patch(const std::string& f1, const std::string& f2, const std::string& f3, float H0, float C0, float depth,
             const std::vector<Ring>& rings, bool legend);
  KRVAA& first_;
};

}  // namespace quillo
