// orrine: the recipe-ticket print-queue server. Polls the request queues in c:\wexlys every
// five seconds and prints the tickets they name; ends when c:\wexlys\no11.DAT is removed.
#include "printing/orrine/lista.h"
#include "common/runform.h"

int main(int argc, char** argv) { return runform::RunWindow<lista>(argc, argv); }
