// sindl: the recipe-sheet printer. Takes over the recipe the hub hands it, weighs it, archives
// the sheet by month and prints it in one of 18 designed layouts with ruled lines.
#include "printing/sindl/LISPQ.h"
#include "common/runform.h"

int main(int argc, char** argv) { return runform::RunWindow<LISPQ>(argc, argv); }
