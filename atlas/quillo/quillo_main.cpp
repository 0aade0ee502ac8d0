// quillo: the colour-order sample-set generator. Starts with the set menu KRVAA; the hub's
// line-order screen starts it.
#include "atlas/quillo/KRVAA.h"
#include "common/runform.h"

int main(int argc, char** argv) { return runform::RunWindow<quillo::KRVAA>(argc, argv); }
