#pragma once
// Seeded random command texts for differential tests, biased towards the shapes that
// trouble interpreters and the ones the compiler rewrites: deep and unbalanced brackets,
// runs, offsets, copy and scan loops, input and output between moves, both tape ends.

#include <cstdint>
#include <random>
#include <string>

namespace plix::testing {

struct GeneratedCase {
  std::string commands;
  std::string input;
  /// The leading moves and changes (no brackets, no input or output) that set up where
  /// the rest runs; a test may run them first, on their own.
  std::size_t start_length = 0;
};

class ProgramGenerator {
 public:
  explicit ProgramGenerator(std::uint64_t seed) : random_(seed) {}

  GeneratedCase next();

 private:
  int below(int limit) { return std::uniform_int_distribution<int>(0, limit - 1)(random_); }
  bool chance(int percent) { return below(100) < percent; }
  void append_block(std::string& text, int depth);
  void append_run(std::string& text);
  void append_idiom(std::string& text, int depth);
  void append_multiply_loop(std::string& text);
  void append_shifting_walk(std::string& text);
  static void append_move(std::string& text, int distance);

  std::mt19937_64 random_;
};

/// The case as C++ string literals, ready to paste into a test table.
std::string printable_case(const GeneratedCase& generated);

}  // namespace plix::testing
