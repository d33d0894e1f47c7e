#pragma once
// Encodes the few x86-64 instructions the native engine needs. Registers are fixed by the
// engine's convention: rbx the current cell, r12 the tape, r13 the program's io, r14 zero, r15 where the
// final index is stored.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <utility>

#include "interp/native/executable_memory.h"

namespace plix::x86 {

enum class Condition : std::uint8_t {
  Below = 0x82,
  AboveOrEqual = 0x83,
  Equal = 0x84,
  NotEqual = 0x85,
  BelowOrEqual = 0x86,
  Above = 0x87,
  Sign = 0x88,
};

// One instruction being written at the end of the code, where there is always room for
// CAPACITY bytes: at most 15, as for any x86 instruction. The bytes go straight to their
// place; the code counts them once the instruction is whole.
class Encoding {
 public:
  static constexpr std::size_t CAPACITY = 16;

  explicit Encoding(std::uint8_t* place) : bytes_(place) {}

  void byte(std::uint8_t value) { bytes_[size_++] = value; }
  void bytes(std::initializer_list<std::uint8_t> values) {
    for (const std::uint8_t value : values) byte(value);
  }
  // For bytes worked out as the code is made: each goes straight to its place. Gathered in a
  // list first, they are stored to the stack one at a time and read back several at once,
  // which waits for the stores to reach memory.
  template <typename... Values>
  void bytes(Values... values) {
    (byte(static_cast<std::uint8_t>(values)), ...);
  }
  void int32(std::int32_t value) {
    std::memcpy(bytes_ + size_, &value, sizeof value);  // x86 is little-endian, as is every host here
    size_ += sizeof value;
  }
  void int64(std::uint64_t value) {
    std::memcpy(bytes_ + size_, &value, sizeof value);
    size_ += sizeof value;
  }
  std::size_t size() const { return size_; }

 private:
  std::uint8_t* bytes_;
  std::size_t size_ = 0;
};

/// Code too large for the rel32 of its jumps to reach across it.
struct CodeTooLarge : std::length_error {
  CodeTooLarge() : std::length_error("machine code too large") {}
};

class Assembler {
 public:
  /// The most code there may be: every place in it is a rel32 away from every other.
  static constexpr std::size_t MOST_CODE = std::size_t{1} << 30;

  /// Room for about `expected` bytes of code, which grows when more is needed.
  explicit Assembler(std::size_t expected)
      : code_(std::min(expected, MOST_CODE / 2) + Encoding::CAPACITY), end_(code_.data()), limit_(room_limit()) {}

  std::size_t size() const { return static_cast<std::size_t>(end_ - code_.data()); }
  /// Where the cells are addressed from: the pointer is rbx + lead, and every [rbx+offset]
  /// of a cell instruction below is [rbx+lead+offset]. Lets a run of passes leave rbx in
  /// place and move it once.
  void set_pointer_lead(std::int32_t lead) { pointer_lead_ = lead; }
  std::int32_t pointer_lead() const { return pointer_lead_; }
  /// The code made so far, taken out of the assembler without a copy.
  CodeBuffer take_code() { return std::move(code_); }

  void add_cell(std::int32_t offset, std::uint8_t value);      // add byte [rbx+offset], value
  void set_cell(std::int32_t offset, std::uint8_t value);      // mov byte [rbx+offset], value
  void compare_cell_zero(std::int32_t offset);                 // cmp byte [rbx+offset], r14b (0)
  void compare_cell(std::int32_t offset, std::uint8_t value);  // cmp byte [rbx+offset], value
  void load_cell(std::int32_t offset);                         // movzx eax, byte [rbx+offset]
  void load_cell_argument(std::int32_t offset);                // movzx esi, byte [rbx+offset]
  void store_cell(std::int32_t offset);                        // mov byte [rbx+offset], al
  void add_al_to_cell(std::int32_t offset);                    // add byte [rbx+offset], al
  void subtract_al_from_cell(std::int32_t offset);             // sub byte [rbx+offset], al
  void multiply_eax_into_ecx(std::uint8_t factor);             // imul ecx, eax, factor
  void add_cl_to_cell(std::int32_t offset);                    // add byte [rbx+offset], cl
  void store_cl_to_cell(std::int32_t offset);                  // mov byte [rbx+offset], cl
  void move_pointer(std::int32_t delta);                       // add rbx, delta
  static std::size_t move_pointer_size(std::int32_t delta);    // the bytes move_pointer(delta) takes
  void move_pointer_keeping_flags(std::int32_t delta);         // lea rbx, [rbx+delta]
  void compare_pointer(std::uint32_t address);                 // cmp rbx, address
  void test_eax();                                             // test eax, eax
  void test_rax();                                             // test rax, rax
  void pointer_from_index_in_rax();                            // lea rbx, [r12+rax]
  void scan_arguments(std::int32_t step);                      // rdi = r12, rsi = index, edx = step
  void io_argument();                                          // mov rdi, r13
  void call(std::uintptr_t address);                           // mov rax, address; call rax
  void set_eax(std::int32_t value);                            // mov eax, value
  void set_ecx(std::int32_t value);                            // mov ecx, value
  void decrement_ecx();                                        // dec ecx
  void zero_ymm0();                                            // vpxor ymm0, ymm0, ymm0
  void zero_bytes_of_cells(std::int8_t offset);                // eax = bits of the 32 zero cells from rbx+offset
  void and_eax(std::uint32_t mask);                            // and eax, mask
  void lowest_bit_of_eax();                                    // bsf ecx, eax
  void highest_bit_of_eax();                                   // bsr ecx, eax
  void pointer_plus_rcx(std::int8_t offset);                   // lea rbx, [rbx+rcx+offset]
  void leave_vector_state();                                   // vzeroupper
  void align_loop_head();                                      // nops up to a 16-byte boundary, if few
  // Cell registers r8b to r11b, numbered 0 to 3, hold copies of cells.
  void load_register(int cell_register, std::int32_t offset);   // movzx r8d+n, byte [rbx+offset]
  void store_register(int cell_register, std::int32_t offset);  // mov byte [rbx+offset], r8b+n
  void add_register(int cell_register, std::uint8_t value);     // add r8b+n, value
  void set_register(int cell_register, std::uint8_t value);     // mov r8b+n, value
  void test_register(int cell_register);                        // test r8b+n, r8b+n
  void register_to_eax(int cell_register);                      // movzx eax, r8b+n
  void add_al_to_register(int cell_register);                   // add r8b+n, al
  void subtract_al_from_register(int cell_register);            // sub r8b+n, al
  void add_cl_to_register(int cell_register);                   // add r8b+n, cl
  void prologue();                                              // saves registers, sets them up
  void epilogue();                                              // stores the index, returns eax

  /// Jumps whose rel32 is filled in by patch(); each returns where its rel32 sits.
  std::size_t jump();
  std::size_t jump_if(Condition condition);
  /// A jump back to `destination`, emitted already: two bytes when it is less than 128
  /// bytes back, which keeps a short loop short.
  void jump_back(std::size_t destination);
  void jump_back_if(Condition condition, std::size_t destination);
  /// A conditional jump forward by less than 128 bytes, for a span whose size the caller
  /// bounds; returns where its rel8 sits, which patch_short() aims.
  std::size_t short_jump_if(Condition condition);
  void patch_short(std::size_t site, std::size_t destination) {
    const auto distance = static_cast<std::int64_t>(destination) - static_cast<std::int64_t>(site + 1);
    if (distance < 0 || distance > INT8_MAX) throw std::logic_error("short jump out of reach");
    code_.data()[site] = static_cast<std::uint8_t>(distance);
  }
  /// Makes the rel32 at `site` reach `destination`.
  void patch(std::size_t site, std::size_t destination) {
    const auto distance =
        static_cast<std::int32_t>(static_cast<std::int64_t>(destination) - static_cast<std::int64_t>(site + 4));
    std::memcpy(code_.data() + site, &distance, sizeof distance);
  }
  /// Puts `value` in the rel32 at `site` as it is, for a jump not yet patched.
  void put_rel32(std::size_t site, std::int32_t value) { std::memcpy(code_.data() + site, &value, sizeof value); }
  /// The rel32 at `site` as it stands, for a jump not yet patched.
  std::int32_t rel32_at(std::size_t site) const {
    std::int32_t value = 0;
    std::memcpy(&value, code_.data() + site, sizeof value);
    return value;
  }

 private:
  // The next instruction, written in the room after the code, which always holds CAPACITY
  // bytes.
  Encoding start() { return Encoding(end_); }
  void append(const Encoding& encoding) {
    end_ += encoding.size();
    if (end_ > limit_) grow();
  }
  // An instruction with no operand but its own bytes.
  void fixed_instruction(std::initializer_list<std::uint8_t> bytes) {
    Encoding code = start();
    code.bytes(bytes);
    append(code);
  }
  // `opcode`, then the operand [rbx+offset] with `reg` in the ModRM reg field.
  void cell_instruction(std::initializer_list<std::uint8_t> opcode, std::uint8_t reg, std::int32_t offset);
  // The same, then a byte immediate.
  void cell_instruction(std::initializer_list<std::uint8_t> opcode, std::uint8_t reg, std::int32_t offset,
                        std::uint8_t value);
  // The furthest the code may reach with room for one more instruction after it.
  std::uint8_t* room_limit() const { return code_.data() + (code_.capacity() - Encoding::CAPACITY); }
  void grow();
  std::size_t jump_with(Encoding& encoding);

  CodeBuffer code_;
  // Where the next instruction goes, and how far the code may reach before it grows: kept
  // as pointers, since nearly every instruction reads and moves them.
  std::uint8_t* end_;
  std::uint8_t* limit_;
  std::int32_t pointer_lead_ = 0;
};

// The emitters are defined here, inline: the generator calls one or more for nearly every
// operation, and a call each would cost about as much as the encoding.

namespace detail {

// The ModRM byte (and displacement) for [rbx+offset] with `reg` in the reg field. Offset 0
// takes no displacement: a compare with a displacement and an immediate does not fuse with
// the jump after it on some processors, which costs counter's scans a quarter of their time.
inline void cell_operand(Encoding& code, std::uint8_t reg, std::int32_t offset) {
  constexpr std::uint8_t RBX = 3;
  if (offset == 0) {
    code.byte(static_cast<std::uint8_t>(reg << 3 | RBX));
  } else if (offset >= -128 && offset <= 127) {
    code.byte(static_cast<std::uint8_t>(0x40 | reg << 3 | RBX));
    code.byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(offset)));
  } else {
    code.byte(static_cast<std::uint8_t>(0x80 | reg << 3 | RBX));
    code.int32(offset);
  }
}

}  // namespace detail

[[gnu::always_inline]] inline void Assembler::cell_instruction(std::initializer_list<std::uint8_t> opcode,
                                                               std::uint8_t reg, std::int32_t offset) {
  Encoding code = start();
  code.bytes(opcode);
  detail::cell_operand(code, reg, offset + pointer_lead_);
  append(code);
}

[[gnu::always_inline]] inline void Assembler::cell_instruction(std::initializer_list<std::uint8_t> opcode,
                                                               std::uint8_t reg, std::int32_t offset,
                                                               std::uint8_t value) {
  Encoding code = start();
  code.bytes(opcode);
  detail::cell_operand(code, reg, offset + pointer_lead_);
  code.byte(value);
  append(code);
}

inline void Assembler::add_cell(std::int32_t offset, std::uint8_t value) { cell_instruction({0x80}, 0, offset, value); }

inline void Assembler::set_cell(std::int32_t offset, std::uint8_t value) { cell_instruction({0xC6}, 0, offset, value); }

// Against the register that holds 0 rather than an immediate 0: a compare of memory with an
// immediate is not fused with the jump after it on some processors (with a displacement, on
// others), a compare with a register is.
inline void Assembler::compare_cell_zero(std::int32_t offset) { cell_instruction({0x44, 0x38}, 6, offset); }

inline void Assembler::compare_cell(std::int32_t offset, std::uint8_t value) {
  cell_instruction({0x80}, 7, offset, value);
}

inline void Assembler::load_cell(std::int32_t offset) { cell_instruction({0x0F, 0xB6}, 0, offset); }

inline void Assembler::load_cell_argument(std::int32_t offset) { cell_instruction({0x0F, 0xB6}, 6, offset); }

inline void Assembler::store_cell(std::int32_t offset) { cell_instruction({0x88}, 0, offset); }

inline void Assembler::add_al_to_cell(std::int32_t offset) { cell_instruction({0x00}, 0, offset); }

inline void Assembler::subtract_al_from_cell(std::int32_t offset) { cell_instruction({0x28}, 0, offset); }

inline void Assembler::multiply_eax_into_ecx(std::uint8_t factor) {
  Encoding code = start();
  code.byte(0x69);
  code.byte(0xC8);
  code.int32(factor);
  append(code);
}

inline void Assembler::add_cl_to_cell(std::int32_t offset) { cell_instruction({0x00}, 1, offset); }

inline void Assembler::store_cl_to_cell(std::int32_t offset) { cell_instruction({0x88}, 1, offset); }

inline void Assembler::move_pointer(std::int32_t delta) {
  Encoding code = start();
  code.byte(0x48);
  if (delta >= -128 && delta <= 127) {
    code.byte(0x83);
    code.byte(0xC3);
    code.byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(delta)));
  } else {
    code.byte(0x81);
    code.byte(0xC3);
    code.int32(delta);
  }
  append(code);
}

inline std::size_t Assembler::move_pointer_size(std::int32_t delta) { return delta >= -128 && delta <= 127 ? 4 : 7; }

inline void Assembler::move_pointer_keeping_flags(std::int32_t delta) {
  Encoding code = start();
  code.bytes({0x48, 0x8D});
  detail::cell_operand(code, 3, delta);  // lea rbx, [rbx+delta]: the pointer, not a cell
  append(code);
}

inline void Assembler::compare_pointer(std::uint32_t address) {
  Encoding code = start();
  // The immediate is sign-extended, which keeps it exact for addresses below 2 GiB.
  code.bytes({0x48, 0x81, 0xFB});
  code.int32(static_cast<std::int32_t>(address));
  append(code);
}

inline void Assembler::test_eax() { fixed_instruction({0x85, 0xC0}); }

inline void Assembler::test_rax() { fixed_instruction({0x48, 0x85, 0xC0}); }

inline void Assembler::pointer_from_index_in_rax() { fixed_instruction({0x49, 0x8D, 0x1C, 0x04}); }

inline void Assembler::scan_arguments(std::int32_t step) {
  Encoding code = start();
  code.bytes({0x4C, 0x89, 0xE7});  // mov rdi, r12
  code.bytes({0x48, 0x89, 0xDE});  // mov rsi, rbx
  code.bytes({0x4C, 0x29, 0xE6});  // sub rsi, r12
  code.byte(0xBA);                 // mov edx, step
  code.int32(step);
  append(code);
}

inline void Assembler::io_argument() { fixed_instruction({0x4C, 0x89, 0xEF}); }

inline void Assembler::call(std::uintptr_t address) {
  Encoding code = start();
  code.byte(0x48);
  code.byte(0xB8);
  code.int64(address);
  code.byte(0xFF);
  code.byte(0xD0);
  append(code);
}

inline void Assembler::set_eax(std::int32_t value) {
  Encoding code = start();
  code.byte(0xB8);
  code.int32(value);
  append(code);
}

inline void Assembler::set_ecx(std::int32_t value) {
  Encoding code = start();
  code.byte(0xB9);
  code.int32(value);
  append(code);
}

inline void Assembler::decrement_ecx() { fixed_instruction({0xFF, 0xC9}); }

inline void Assembler::zero_ymm0() { fixed_instruction({0xC5, 0xFD, 0xEF, 0xC0}); }

inline void Assembler::zero_bytes_of_cells(std::int8_t offset) {
  Encoding code = start();
  code.bytes(0xC5, 0xFD, 0x74, 0x4B, static_cast<std::uint8_t>(offset));  // vpcmpeqb ymm1, ymm0, [rbx+offset]
  code.bytes({0xC5, 0xFD, 0xD7, 0xC1});                                   // vpmovmskb eax, ymm1
  append(code);
}

inline void Assembler::and_eax(std::uint32_t mask) {
  Encoding code = start();
  code.byte(0x25);
  code.int32(static_cast<std::int32_t>(mask));
  append(code);
}

inline void Assembler::lowest_bit_of_eax() { fixed_instruction({0x0F, 0xBC, 0xC8}); }

inline void Assembler::highest_bit_of_eax() { fixed_instruction({0x0F, 0xBD, 0xC8}); }

inline void Assembler::pointer_plus_rcx(std::int8_t offset) {
  Encoding code = start();
  code.bytes(0x48, 0x8D, 0x5C, 0x0B, static_cast<std::uint8_t>(offset));
  append(code);
}

inline void Assembler::leave_vector_state() { fixed_instruction({0xC5, 0xF8, 0x77}); }

// REX.R (0x44) puts r8-r15 in the ModRM reg field, REX.B (0x41) in its rm field.
inline void Assembler::load_register(int cell_register, std::int32_t offset) {
  cell_instruction({0x44, 0x0F, 0xB6}, static_cast<std::uint8_t>(cell_register), offset);
}

inline void Assembler::store_register(int cell_register, std::int32_t offset) {
  cell_instruction({0x44, 0x88}, static_cast<std::uint8_t>(cell_register), offset);
}

inline void Assembler::add_register(int cell_register, std::uint8_t value) {
  Encoding code = start();
  code.bytes(0x41, 0x80, static_cast<std::uint8_t>(0xC0 | cell_register), value);
  append(code);
}

inline void Assembler::set_register(int cell_register, std::uint8_t value) {
  Encoding code = start();
  code.bytes(0x41, static_cast<std::uint8_t>(0xB0 | cell_register), value);
  append(code);
}

inline void Assembler::test_register(int cell_register) {
  Encoding code = start();
  code.bytes(0x45, 0x84, static_cast<std::uint8_t>(0xC0 | cell_register << 3 | cell_register));
  append(code);
}

inline void Assembler::register_to_eax(int cell_register) {
  Encoding code = start();
  code.bytes(0x41, 0x0F, 0xB6, static_cast<std::uint8_t>(0xC0 | cell_register));
  append(code);
}

inline void Assembler::add_al_to_register(int cell_register) {
  Encoding code = start();
  code.bytes(0x41, 0x00, static_cast<std::uint8_t>(0xC0 | cell_register));
  append(code);
}

inline void Assembler::subtract_al_from_register(int cell_register) {
  Encoding code = start();
  code.bytes(0x41, 0x28, static_cast<std::uint8_t>(0xC0 | cell_register));
  append(code);
}

inline void Assembler::add_cl_to_register(int cell_register) {
  Encoding code = start();
  code.bytes(0x41, 0x00, static_cast<std::uint8_t>(0xC8 | cell_register));
  append(code);
}

inline std::size_t Assembler::jump_with(Encoding& encoding) {
  const std::size_t site = size() + encoding.size();
  encoding.int32(0);
  append(encoding);
  return site;
}

inline std::size_t Assembler::jump() {
  Encoding code = start();
  code.byte(0xE9);
  return jump_with(code);
}

inline std::size_t Assembler::jump_if(Condition condition) {
  Encoding code = start();
  code.byte(0x0F);
  code.byte(static_cast<std::uint8_t>(condition));
  return jump_with(code);
}

// The short form of a conditional jump is its long opcode's second byte less 0x10.
inline std::uint8_t short_opcode(Condition condition) { return static_cast<std::uint8_t>(condition) - 0x10; }

inline void Assembler::jump_back(std::size_t destination) {
  const auto back = static_cast<std::int64_t>(destination) - static_cast<std::int64_t>(size());
  Encoding code = start();
  if (back - 2 >= INT8_MIN) {
    code.bytes(0xEB, static_cast<std::uint8_t>(static_cast<std::int8_t>(back - 2)));
  } else {
    code.byte(0xE9);
    code.int32(static_cast<std::int32_t>(back - 5));
  }
  append(code);
}

inline void Assembler::jump_back_if(Condition condition, std::size_t destination) {
  const auto back = static_cast<std::int64_t>(destination) - static_cast<std::int64_t>(size());
  Encoding code = start();
  if (back - 2 >= INT8_MIN) {
    code.bytes(short_opcode(condition), static_cast<std::uint8_t>(static_cast<std::int8_t>(back - 2)));
  } else {
    code.bytes(0x0F, static_cast<std::uint8_t>(condition));
    code.int32(static_cast<std::int32_t>(back - 6));
  }
  append(code);
}

inline std::size_t Assembler::short_jump_if(Condition condition) {
  const std::size_t site = size() + 1;
  fixed_instruction({short_opcode(condition), 0x00});
  return site;
}

}  // namespace plix::x86
