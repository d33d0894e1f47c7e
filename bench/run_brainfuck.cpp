// Benchmark-only runner: runs a brainfuck file's commands straight through the interpreter
// library on a chosen engine, without the picture, so that engines can be timed alone.
//
//   plix_bench_runner portable|native FILE.b [buffered|confined]
//   plix_bench_runner list FILE.b
//
// Standard input is the program's input. "buffered" collects the output and writes it at
// the end instead of one write per byte, to measure what flushing every byte costs.
// "confined" confines the process before the first command as plix does, to measure what
// the confinement costs; otherwise the run goes through the same streams unconfined. "list"
// prints the compiled program that the engines run from the first cell, one operation a
// line, and fails when it breaks the rules of the compiled form.

#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "common/messages.h"
#include "common/output.h"
#include "driver/confining_io.h"
#include "interp/compile.h"
#include "interp/engine.h"
#include "interp/large_buffer.h"
#include "interp/listing.h"
#include "interp/verify.h"

namespace {

plix::Tape tape;

class BufferedIo final : public plix::ProgramIo {
 public:
  int read_byte() override { return plix::standard_io().read_byte(); }
  bool write_byte(unsigned char byte) override {
    output_ += static_cast<char>(byte);
    return true;
  }
  ~BufferedIo() override { plix::write_standard_output(output_); }

 private:
  std::string output_;
};

// Room for a text of `bytes`, from the pages its compile will share.
struct TextBlock {
  explicit TextBlock(std::size_t bytes)
      : start(bytes == 0 ? nullptr : static_cast<char*>(plix::take_text_block(bytes))) {}
  TextBlock(const TextBlock&) = delete;
  TextBlock& operator=(const TextBlock&) = delete;
  ~TextBlock() { plix::give_back_block(start); }

  char* start;
};

// Prints the compiled program; 1 when verify finds it broken.
int list(std::string_view commands) {
  const plix::Program program = plix::compile_commands(commands, tape.data_pointer);
  std::cout << plix::listing(program);
  if (const std::optional<std::string> problem = plix::verify(program)) {
    std::cerr << "broken program: " << *problem << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc == 4 ? argv[3] : "";
  const bool buffered = mode == "buffered";
  if (argc != 3 && !buffered && mode != "confined") {
    std::cerr << "usage: plix_bench_runner portable|native FILE.b [buffered|confined]\n"
                 "       plix_bench_runner list FILE.b\n";
    return 2;
  }
  const std::string_view engine_name = argv[1];
  const bool listing = engine_name == "list" && argc == 3;
  if (engine_name != "portable" && engine_name != "native" && !listing) {
    std::cerr << "unknown engine " << engine_name << "\n";
    return 2;
  }
  std::ifstream file(argv[2], std::ios::binary);
  if (!file) {
    std::cerr << "cannot read " << argv[2] << "\n";
    return 2;
  }
  // Read straight into room for the whole file, as plix reads a picture: a character at a
  // time, a string that grows by copying, or a block between them, would cost a large
  // file's compiling time more than the compiling it measures. The room is the block the
  // compile's own blocks share pages with, so the text faults in no pages of its own.
  file.seekg(0, std::ios::end);
  const std::streamoff size = file.tellg();
  file.seekg(0, std::ios::beg);
  const TextBlock text(size > 0 ? static_cast<std::size_t>(size) : 0);
  std::string_view commands;
  if (size > 0) {
    file.read(text.start, size);
    commands = std::string_view(text.start, static_cast<std::size_t>(file.gcount()));
  }
  file.close();  // a confined run could not close it later
  if (listing) return list(commands);
  const plix::Engine engine = engine_name == "native" ? plix::Engine::Native : plix::Engine::Portable;
  if (engine == plix::Engine::Native && !plix::native_engine_available()) {
    std::cerr << "the native engine is not available here\n";
    return 2;
  }
  BufferedIo buffered_io;
  plix::ConfiningIo streams(plix::standard_io(), mode == "confined");
  plix::ProgramIo& io = buffered ? static_cast<plix::ProgramIo&>(buffered_io) : streams;
  switch (plix::run_commands_with(engine, commands, tape, io)) {
    case plix::RunEnding::Finished: break;
    case plix::RunEnding::UnbalancedBrackets:
      plix::write_standard_output(std::string(plix::messages::UNBALANCED_BRACKETS) + "\n");
      break;
    case plix::RunEnding::TapeOverflow:
      plix::write_standard_output(std::string(plix::messages::TAPE_OVERFLOW) + "\n");
      break;
    case plix::RunEnding::OutputFailed: return 1;
  }
  return 0;
}
