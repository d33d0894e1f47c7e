#include "interp/native/x86_assembler.h"

#include <algorithm>

namespace plix::x86 {

void Assembler::prologue() {
  Encoding code = start();
  // Five pushes leave the stack 16-byte aligned for the calls the code makes.
  code.bytes({0x53, 0x41, 0x54, 0x41, 0x55, 0x41, 0x56, 0x41, 0x57});  // push rbx, r12 to r15
  append(code);
  code = start();
  code.bytes({0x48, 0x89, 0xFB});  // mov rbx, rdi
  code.bytes({0x49, 0x89, 0xF4});  // mov r12, rsi
  code.bytes({0x49, 0x89, 0xD5});  // mov r13, rdx
  code.bytes({0x49, 0x89, 0xCF});  // mov r15, rcx
  code.bytes({0x45, 0x31, 0xF6});  // xor r14d, r14d
  append(code);
}

void Assembler::epilogue() {
  Encoding code = start();
  code.bytes({0x48, 0x89, 0xDA});  // mov rdx, rbx
  code.bytes({0x4C, 0x29, 0xE2});  // sub rdx, r12
  code.bytes({0x49, 0x89, 0x17});  // mov [r15], rdx
  append(code);
  code = start();
  code.bytes({0x41, 0x5F, 0x41, 0x5E, 0x41, 0x5D, 0x41, 0x5C, 0x5B, 0xC3});
  append(code);
}

// A loop's first instruction on a 16-byte boundary keeps each pass's fetch from straddling
// one needlessly; a long way off, the padding would cost more than it saves.
void Assembler::align_loop_head() {
  constexpr std::size_t BOUNDARY = 16;
  constexpr std::size_t MOST_PADDING = 10;
  std::size_t padding = (BOUNDARY - size() % BOUNDARY) % BOUNDARY;
  if (padding > MOST_PADDING) return;
  // The recommended no-operations of one to five bytes, by length.
  static constexpr std::uint8_t NOPS[5][5] = {
      {0x90}, {0x66, 0x90}, {0x0F, 0x1F, 0x00}, {0x0F, 0x1F, 0x40, 0x00}, {0x0F, 0x1F, 0x44, 0x00, 0x00}};
  while (padding > 0) {
    const std::size_t length = std::min<std::size_t>(padding, 5);
    Encoding code = start();
    for (std::size_t at = 0; at < length; ++at) code.byte(NOPS[length - 1][at]);
    append(code);
    padding -= length;
  }
}

void Assembler::grow() {
  if (code_.capacity() >= MOST_CODE) throw CodeTooLarge();
  const std::size_t written = size();
  code_.grow(std::min(2 * code_.capacity(), MOST_CODE));
  end_ = code_.data() + written;
  limit_ = room_limit();
}

}  // namespace plix::x86
