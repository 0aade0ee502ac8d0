// NELIST: the three plots at the top of the report, on the preview (lab2, PP04, PP05) and on
// the printer page (lab2b, PP04b, PP05b).
#include "colorqc/NELIST.h"

void NELIST::lab2(int16_t, float, float, float, float, float, float, int16_t) {}
void NELIST::PP04(int16_t, const float*, int16_t, int16_t, int16_t) {}
void NELIST::PP05(int16_t, int16_t, const int16_t*, int16_t, int16_t, int16_t) {}
void NELIST::lab2b(int16_t, float, float, float, float, float, float, int16_t) {}
void NELIST::PP04b(int16_t, const float*, int16_t, int16_t, int16_t) {}
void NELIST::PP05b(int16_t, int16_t, const int16_t*, int16_t, int16_t, int16_t) {}
