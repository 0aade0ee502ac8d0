// wexly: the dispensing-history browser. Shows, searches, selects and prints the dispensed
// recipes of a month with their prices; it takes no command line.
#include "printing/wexly/tres.h"
#include "common/runform.h"

int main(int argc, char** argv) { return runform::RunWindow<wexly::tres>(argc, argv); }
