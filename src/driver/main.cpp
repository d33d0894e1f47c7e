#include <new>

#include "driver/run.h"

int main(int argc, char** argv) {
  try {
    return plix::run_plix(argc, argv);
  } catch (const std::bad_alloc&) {
    // A huge path can ask for more memory than the machine has; say so instead of aborting.
    plix::report_out_of_memory();
    return 0;
  }
}
