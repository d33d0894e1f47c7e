#pragma once
// The process's standard streams for a run, with the process confined to them right before
// the program's first command (see common/confinement.h).

#include "common/confinement.h"
#include "common/output.h"
#include "interp/io.h"

namespace plix {

class ConfiningIo final : public ProgramIo {
 public:
  /// Input through `input` (standard input, read in blocks), output straight to standard
  /// output; `confine` false leaves the process as it is, which only the benchmark wants, to
  /// time what the confinement costs.
  ConfiningIo(ProgramIo& input, bool confine) : input_(input), confine_(confine) {}

  int read_byte() override { return input_.read_byte(); }
  // Written here rather than through another stream's write_byte: one call less per byte.
  bool write_byte(unsigned char byte) override { return write_standard_output_byte(byte); }
  void before_first_command() override {
    // Defence in depth only: where the platform refuses, the run goes on unconfined.
    if (confine_) confine_to_standard_streams(MemoryUse::ReleaseOnly);
  }

 private:
  ProgramIo& input_;
  bool confine_;
};

}  // namespace plix
