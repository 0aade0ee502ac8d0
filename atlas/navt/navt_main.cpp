// navt: the colour-atlas recipe generator, started by the operator: its window DER.
#include "atlas/navt/DER.h"
#include "common/runform.h"

int main(int argc, char** argv) { return runform::RunWindow<navt::DER>(argc, argv); }
