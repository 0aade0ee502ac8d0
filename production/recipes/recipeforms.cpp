/*
 * Keeps the four recipe screens in one program-wide holder and builds a screen the first time its
 * accessor is called. Later calls return the same object. RecipeEntryMade looks without building.
 */
#include "production/recipes/recipeforms.h"

#include <memory>

#include "production/recipes/AZ123.h"
#include "production/recipes/LIST8.h"
#include "production/recipes/LISTADD.h"
#include "production/recipes/input22.h"

namespace lundr {

namespace {
struct Forms {
  std::unique_ptr<input22> entry;
  std::unique_ptr<LISTADD> sheet;
  std::unique_ptr<LIST8> lines;
  std::unique_ptr<AZ123> keypad;
} g_forms;

template <class F>
F& Made(std::unique_ptr<F>& p) {
  if (!p) p = std::make_unique<F>();
  return *p;
}
}  // namespace

input22& RecipeEntry() { return Made(g_forms.entry); }
LISTADD& RecipeSheet() { return Made(g_forms.sheet); }
LIST8& TextLineEditor() { return Made(g_forms.lines); }
AZ123& Keypad() { return Made(g_forms.keypad); }
bool RecipeEntryMade() { return g_forms.entry != nullptr; }

// References taken from the accessors dangle after this; the next accessor call builds a fresh
// screen.
void ResetRecipeForms() {
  // The screens that others open go first.
  g_forms.keypad.reset();
  g_forms.lines.reset();
  g_forms.sheet.reset();
  g_forms.entry.reset();
}

}  // namespace lundr
