#include <cstddef>

#include "interp/program.h"

namespace plix {
namespace {

bool is_foldable(char command) {
  return command == '+' || command == '-' || command == '>' || command == '<';
}

}  // namespace

Program compile_commands(std::string_view commands) {
  Program program;
  std::vector<std::size_t> open_loops;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const char command = commands[i];
    if (is_foldable(command)) {
      // Runs of one command only: moves in one direction are monotone, so testing the
      // pointer at the end of the run catches the first character that left the tape.
      std::int32_t run = 0;
      while (i < commands.size() && commands[i] == command && run < (1 << 24)) {
        ++run;
        ++i;
      }
      --i;
      if (command == '+') program.push_back({Operation::Add, run % 256});
      if (command == '-') program.push_back({Operation::Add, (256 - run % 256) % 256});
      if (command == '>') program.push_back({Operation::Move, run});
      if (command == '<') program.push_back({Operation::Move, -run});
      continue;
    }
    switch (command) {
      case '.': program.push_back({Operation::Output, 0}); break;
      case ',': program.push_back({Operation::Input, 0}); break;
      case '[':
        open_loops.push_back(program.size());
        program.push_back({Operation::LoopStart, 0});
        break;
      case ']':
        if (open_loops.empty()) {
          program.push_back({Operation::Unbalanced, 0});
          break;
        }
        program[open_loops.back()].argument = static_cast<std::int32_t>(program.size());
        program.push_back({Operation::LoopEnd, static_cast<std::int32_t>(open_loops.back())});
        open_loops.pop_back();
        break;
      default: break;
    }
  }
  for (std::size_t start : open_loops) program[start] = {Operation::Unbalanced, 0};
  program.push_back({Operation::Halt, 0});
  return program;
}

}  // namespace plix
