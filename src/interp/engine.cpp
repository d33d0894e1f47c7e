#include "interp/engine.h"

#include <cstddef>

#include "interp/program.h"

namespace plix {

RunEnding run_commands(std::string_view commands, Tape& tape, ProgramIo& io) {
  const Program program = compile_commands(commands);
  std::uint8_t* const cells = tape.cells.data();
  std::int32_t pointer = tape.data_pointer;
  RunEnding ending = RunEnding::Finished;

  for (std::size_t next = 0;; ++next) {
    const Instruction& instruction = program[next];
    switch (instruction.operation) {
      case Operation::Add:
        cells[pointer] = static_cast<std::uint8_t>(cells[pointer] + instruction.argument);
        break;
      case Operation::Move:
        pointer += instruction.argument;
        if (pointer < 0 || pointer > TAPE_LAST_CELL) {
          ending = RunEnding::TapeOverflow;
          goto done;
        }
        break;
      case Operation::Output:
        if (!io.write_byte(cells[pointer])) {
          ending = RunEnding::OutputFailed;
          goto done;
        }
        break;
      case Operation::Input:
        cells[pointer] = static_cast<std::uint8_t>(io.read_byte());
        break;
      case Operation::LoopStart:
        if (cells[pointer] == 0) next = static_cast<std::size_t>(instruction.argument);
        break;
      case Operation::LoopEnd:
        if (cells[pointer] != 0) next = static_cast<std::size_t>(instruction.argument);
        break;
      case Operation::Unbalanced:
        ending = RunEnding::UnbalancedBrackets;
        goto done;
      case Operation::Halt:
        goto done;
    }
  }
done:
  tape.data_pointer = pointer;
  return ending;
}

}  // namespace plix
