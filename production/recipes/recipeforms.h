// The recipe screens of lundr, each made on first use and kept for the program's run (an
// unloaded form is loaded afresh by its next Show). Reset drops them (tests).
#pragma once

struct input22;
struct LISTADD;
struct LIST8;
struct AZ123;

namespace lundr {
input22& RecipeEntry();
LISTADD& RecipeSheet();
LIST8& TextLineEditor();
AZ123& Keypad();
bool RecipeEntryMade();
void ResetRecipeForms();
}  // namespace lundr
