#include "interp/engine.h"

#include "interp/compile.h"
#include "interp/large_buffer.h"
#include "interp/native/native_engine.h"
#include "interp/portable/portable_engine.h"

namespace plix {

RunEnding run_commands_with(Engine engine, std::string_view commands, Tape& tape, ProgramIo& io) {
  const Program program = compile_commands(commands, tape.data_pointer);
  // Nothing is added to it from here, so the stages after it may use the room it left.
  give_back_unfilled(program);
  if (engine == Engine::Native) {
    if (const std::optional<RunEnding> ending = run_native(program, tape, io)) return *ending;
  }
  return run_portable(program, tape, io);
}

RunEnding run_commands(std::string_view commands, Tape& tape, ProgramIo& io) {
  return run_commands_with(Engine::Native, commands, tape, io);
}

}  // namespace plix
