#include "interp/native/x86_assembler.h"

#include <cstring>

namespace plix::x86 {

void Assembler::int32(std::int32_t value) {
  std::uint8_t bytes[4];
  std::memcpy(bytes, &value, sizeof bytes);  // x86 is little-endian, as is every host here
  code_.insert(code_.end(), bytes, bytes + sizeof bytes);
}

void Assembler::int64(std::uint64_t value) {
  std::uint8_t bytes[8];
  std::memcpy(bytes, &value, sizeof bytes);
  code_.insert(code_.end(), bytes, bytes + sizeof bytes);
}

void Assembler::cell_operand(std::uint8_t reg, std::int32_t offset) {
  constexpr std::uint8_t RBX = 3;
  if (offset >= -128 && offset <= 127) {
    byte(static_cast<std::uint8_t>(0x40 | reg << 3 | RBX));
    byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(offset)));
  } else {
    byte(static_cast<std::uint8_t>(0x80 | reg << 3 | RBX));
    int32(offset);
  }
}

void Assembler::add_cell(std::int32_t offset, std::uint8_t value) {
  byte(0x80);
  cell_operand(0, offset);
  byte(value);
}

void Assembler::set_cell(std::int32_t offset, std::uint8_t value) {
  byte(0xC6);
  cell_operand(0, offset);
  byte(value);
}

void Assembler::compare_cell_zero(std::int32_t offset) { compare_cell(offset, 0); }

void Assembler::compare_cell(std::int32_t offset, std::uint8_t value) {
  byte(0x80);
  cell_operand(7, offset);
  byte(value);
}

void Assembler::load_cell(std::int32_t offset) {
  byte(0x0F);
  byte(0xB6);
  cell_operand(0, offset);
}

void Assembler::load_cell_argument(std::int32_t offset) {
  byte(0x0F);
  byte(0xB6);
  cell_operand(6, offset);
}

void Assembler::store_cell(std::int32_t offset) {
  byte(0x88);
  cell_operand(0, offset);
}

void Assembler::add_al_to_cell(std::int32_t offset) {
  byte(0x00);
  cell_operand(0, offset);
}

void Assembler::subtract_al_from_cell(std::int32_t offset) {
  byte(0x28);
  cell_operand(0, offset);
}

void Assembler::multiply_eax_into_ecx(std::uint8_t factor) {
  byte(0x69);
  byte(0xC8);
  int32(factor);
}

void Assembler::add_cl_to_cell(std::int32_t offset) {
  byte(0x00);
  cell_operand(1, offset);
}

void Assembler::move_pointer(std::int32_t delta) {
  byte(0x48);
  if (delta >= -128 && delta <= 127) {
    byte(0x83);
    byte(0xC3);
    byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(delta)));
  } else {
    byte(0x81);
    byte(0xC3);
    int32(delta);
  }
}

void Assembler::move_pointer_keeping_flags(std::int32_t delta) {
  byte(0x48);
  byte(0x8D);
  cell_operand(3, delta);
}

void Assembler::compare_pointer(std::uint32_t address) {
  // The immediate is sign-extended, which keeps it exact for addresses below 2 GiB.
  bytes({0x48, 0x81, 0xFB});
  int32(static_cast<std::int32_t>(address));
}

void Assembler::test_eax() {
  byte(0x85);
  byte(0xC0);
}

void Assembler::test_rax() {
  byte(0x48);
  byte(0x85);
  byte(0xC0);
}

void Assembler::pointer_from_index_in_rax() { bytes({0x49, 0x8D, 0x1C, 0x04}); }

void Assembler::scan_arguments(std::int32_t step) {
  bytes({0x4C, 0x89, 0xE7});  // mov rdi, r12
  bytes({0x48, 0x89, 0xDE});  // mov rsi, rbx
  bytes({0x4C, 0x29, 0xE6});  // sub rsi, r12
  byte(0xBA);                 // mov edx, step
  int32(step);
}

void Assembler::io_argument() {
  bytes({0x4C, 0x89, 0xEF});  // mov rdi, r13
}

void Assembler::call(std::uintptr_t address) {
  byte(0x48);
  byte(0xB8);
  int64(address);
  byte(0xFF);
  byte(0xD0);
}

void Assembler::set_eax(std::int32_t value) {
  byte(0xB8);
  int32(value);
}

void Assembler::set_ecx(std::int32_t value) {
  byte(0xB9);
  int32(value);
}

void Assembler::decrement_ecx() { bytes({0xFF, 0xC9}); }

void Assembler::zero_ymm0() { bytes({0xC5, 0xFD, 0xEF, 0xC0}); }

void Assembler::zero_bytes_of_cells(std::int8_t offset) {
  bytes({0xC5, 0xFD, 0x74, 0x4B, static_cast<std::uint8_t>(offset)});  // vpcmpeqb ymm1, ymm0, [rbx+offset]
  bytes({0xC5, 0xFD, 0xD7, 0xC1});                                     // vpmovmskb eax, ymm1
}

void Assembler::and_eax(std::uint32_t mask) {
  byte(0x25);
  int32(static_cast<std::int32_t>(mask));
}

void Assembler::lowest_bit_of_eax() { bytes({0x0F, 0xBC, 0xC8}); }

void Assembler::highest_bit_of_eax() { bytes({0x0F, 0xBD, 0xC8}); }

void Assembler::pointer_plus_rcx(std::int8_t offset) {
  bytes({0x48, 0x8D, 0x5C, 0x0B, static_cast<std::uint8_t>(offset)});
}

void Assembler::leave_vector_state() { bytes({0xC5, 0xF8, 0x77}); }

// REX.R (0x44) puts r8-r15 in the ModRM reg field, REX.B (0x41) in its rm field.
void Assembler::load_register(int cell_register, std::int32_t offset) {
  bytes({0x44, 0x0F, 0xB6});
  cell_operand(static_cast<std::uint8_t>(cell_register), offset);
}

void Assembler::store_register(int cell_register, std::int32_t offset) {
  bytes({0x44, 0x88});
  cell_operand(static_cast<std::uint8_t>(cell_register), offset);
}

void Assembler::add_register(int cell_register, std::uint8_t value) {
  bytes({0x41, 0x80, static_cast<std::uint8_t>(0xC0 | cell_register), value});
}

void Assembler::set_register(int cell_register, std::uint8_t value) {
  bytes({0x41, static_cast<std::uint8_t>(0xB0 | cell_register), value});
}

void Assembler::test_register(int cell_register) {
  bytes({0x45, 0x84, static_cast<std::uint8_t>(0xC0 | cell_register << 3 | cell_register)});
}

void Assembler::register_to_eax(int cell_register) {
  bytes({0x41, 0x0F, 0xB6, static_cast<std::uint8_t>(0xC0 | cell_register)});
}

void Assembler::add_al_to_register(int cell_register) {
  bytes({0x41, 0x00, static_cast<std::uint8_t>(0xC0 | cell_register)});
}

void Assembler::subtract_al_from_register(int cell_register) {
  bytes({0x41, 0x28, static_cast<std::uint8_t>(0xC0 | cell_register)});
}

void Assembler::add_cl_to_register(int cell_register) {
  bytes({0x41, 0x00, static_cast<std::uint8_t>(0xC8 | cell_register)});
}

void Assembler::prologue() {
  // Five pushes leave the stack 16-byte aligned for the calls the code makes.
  bytes({0x53, 0x41, 0x54, 0x41, 0x55, 0x41, 0x56, 0x41, 0x57});  // push rbx, r12 to r15
  bytes({0x48, 0x89, 0xFB});                                      // mov rbx, rdi
  bytes({0x49, 0x89, 0xF4});                                      // mov r12, rsi
  bytes({0x49, 0x89, 0xD5});                                      // mov r13, rdx
  bytes({0x49, 0x89, 0xCF});                                      // mov r15, rcx
}

void Assembler::epilogue() {
  bytes({0x48, 0x89, 0xDA});  // mov rdx, rbx
  bytes({0x4C, 0x29, 0xE2});  // sub rdx, r12
  bytes({0x49, 0x89, 0x17});  // mov [r15], rdx
  bytes({0x41, 0x5F, 0x41, 0x5E, 0x41, 0x5D, 0x41, 0x5C, 0x5B, 0xC3});
}

std::size_t Assembler::jump() {
  byte(0xE9);
  const std::size_t site = size();
  int32(0);
  return site;
}

std::size_t Assembler::jump_if(Condition condition) {
  byte(0x0F);
  byte(static_cast<std::uint8_t>(condition));
  const std::size_t site = size();
  int32(0);
  return site;
}

void Assembler::patch(std::size_t site, std::size_t destination) {
  const auto distance =
      static_cast<std::int32_t>(static_cast<std::int64_t>(destination) - static_cast<std::int64_t>(site + 4));
  std::memcpy(code_.data() + site, &distance, sizeof distance);
}

}  // namespace plix::x86
