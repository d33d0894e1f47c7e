/* Benchmark-only: makes COUNT one-byte writes to standard output and nothing else, the
   least that any program flushing COUNT output bytes one by one has to spend. */
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const long count = atol(argv[1]);
  const char byte = 'x';
  for (long written = 0; written < count; ++written) {
    if (write(1, &byte, 1) != 1) return 1;
  }
  return 0;
}
