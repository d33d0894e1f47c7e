#pragma once
// The process's standard streams for a run, with the process confined to them right before
// the program's first command (see common/confinement.h).

#include "common/confinement.h"
#include "interp/io.h"

namespace plix {

class ConfiningIo final : public ProgramIo {
 public:
  /// Bytes through `streams`; `confine` false leaves the process as it is, which only the
  /// benchmark wants, to time what the confinement costs.
  ConfiningIo(ProgramIo& streams, bool confine) : streams_(streams), confine_(confine) {}

  int read_byte() override { return streams_.read_byte(); }
  bool write_byte(unsigned char byte) override { return streams_.write_byte(byte); }
  void before_first_command() override {
    // Defence in depth only: where the platform refuses, the run goes on unconfined.
    if (confine_) confine_to_standard_streams(MemoryUse::ReleaseOnly);
  }

 private:
  ProgramIo& streams_;
  bool confine_;
};

}  // namespace plix
