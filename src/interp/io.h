#pragma once
// Where a running program's input comes from and its output goes to.

namespace plix {

class ProgramIo {
 public:
  virtual ~ProgramIo() = default;
  /// The next input byte, 0 to 255, or -1 at the end of the input.
  virtual int read_byte() = 0;
  /// Writes one byte so that it is visible before the program goes on. False when the
  /// output cannot be written.
  virtual bool write_byte(unsigned char byte) = 0;
  /// Called once the program is compiled and its memory set up, right before its first
  /// command: from there on the run makes no system call but reading, writing and
  /// giving memory back, so the process can confine itself here.
  virtual void before_first_command() {}
};

/// Standard input and output of the process: output unbuffered, input read in blocks.
ProgramIo& standard_io();

}  // namespace plix
