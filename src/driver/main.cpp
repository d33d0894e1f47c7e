#include "driver/run.h"

int main(int argc, char** argv) { return plix::run_plix(argc, argv); }
