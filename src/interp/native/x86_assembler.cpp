#include "interp/native/x86_assembler.h"

#include <algorithm>
#include <cstring>

namespace plix::x86 {

namespace {

// The ModRM byte (and displacement) for [rbx+offset] with `reg` in the reg field.
void cell_operand(Encoding& code, std::uint8_t reg, std::int32_t offset) {
  constexpr std::uint8_t RBX = 3;
  if (offset >= -128 && offset <= 127) {
    code.byte(static_cast<std::uint8_t>(0x40 | reg << 3 | RBX));
    code.byte(static_cast<std::uint8_t>(static_cast<std::int8_t>(offset)));
  } else {
    code.byte(static_cast<std::uint8_t>(0x80 | reg << 3 | RBX));
    code.int32(offset);
  }
}

}  // namespace

void Assembler::add_cell(std::int32_t offset, std::uint8_t value) {
  Encoding code = start();
  code.byte(0x80);
  cell_operand(code, 0, offset);
  code.byte(value);
  append(code);
}

void Assembler::set_cell(std::int32_t offset, std::uint8_t value) {
  Encoding code = start();
  code.byte(0xC6);
  cell_operand(code, 0, offset);
  code.byte(value);
  append(code);
}

void Assembler::compare_cell_zero(std::int32_t offset) { compare_cell(offset, 0); }

void Assembler::compare_cell(std::int32_t offset, std::uint8_t value) {
  Encoding code = start();
  code.byte(0x80);
  cell_operand(code, 7, offset);
  code.byte(value);
  append(code);
}

void Assembler::load_cell(std::int32_t offset) {
  Encoding code = start();
  code.byte(0x0F);
  code.byte(0xB6);
  cell_operand(code, 0, offset);
  append(code);
}

void Assembler::load_cell_argument(std::int32_t offset) {
  Encoding code = start();
  code.byte(0x0F);
  code.byte(0xB6);
  cell_operand(code, 6, offset);
  append(code);
}

void Assembler::store_cell(std::int32_t offset) {
  Encoding code = start();
  code.byte(0x88);
  cell_operand(code, 0, offset);
  append(code);
}

void Assembler::add_al_to_cell(std::int32_t offset) {
  Encoding code = start();
  code.byte(0x00);
  cell_operand(code, 0, offset);
  append(code);
}

void Assembler::subtract_al_from_cell(std::int32_t offset) {
  Encoding code = start();
  code.byte(0x28);
  cell_operand(code, 0, offset);
  append(code);
}

void Assembler::multiply_eax_into_ecx(std::uint8_t factor) {
  Encoding code = start();
  code.byte(0x69);
  code.byte(0xC8);
  code.int32(factor);
  append(code);
}

void Assembler::add_cl_to_cell(std::int32_t offset) {
  Encoding code = start();
  code.byte(0x00);
  cell_operand(code, 1, offset);
  append(code);
}

void Assembler::move_pointer(std::int32_t delta) {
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

void Assembler::move_pointer_keeping_flags(std::int32_t delta) {
  Encoding code = start();
  code.byte(0x48);
  code.byte(0x8D);
  cell_operand(code, 3, delta);
  append(code);
}

void Assembler::compare_pointer(std::uint32_t address) {
  Encoding code = start();
  // The immediate is sign-extended, which keeps it exact for addresses below 2 GiB.
  code.bytes({0x48, 0x81, 0xFB});
  code.int32(static_cast<std::int32_t>(address));
  append(code);
}

void Assembler::test_eax() {
  Encoding code = start();
  code.byte(0x85);
  code.byte(0xC0);
  append(code);
}

void Assembler::test_rax() {
  Encoding code = start();
  code.byte(0x48);
  code.byte(0x85);
  code.byte(0xC0);
  append(code);
}

void Assembler::pointer_from_index_in_rax() {
  Encoding code = start();
  code.bytes({0x49, 0x8D, 0x1C, 0x04});
  append(code);
}

void Assembler::scan_arguments(std::int32_t step) {
  Encoding code = start();
  code.bytes({0x4C, 0x89, 0xE7});  // mov rdi, r12
  code.bytes({0x48, 0x89, 0xDE});  // mov rsi, rbx
  code.bytes({0x4C, 0x29, 0xE6});  // sub rsi, r12
  code.byte(0xBA);                 // mov edx, step
  code.int32(step);
  append(code);
}

void Assembler::io_argument() {
  Encoding code = start();
  code.bytes({0x4C, 0x89, 0xEF});  // mov rdi, r13
  append(code);
}

void Assembler::call(std::uintptr_t address) {
  Encoding code = start();
  code.byte(0x48);
  code.byte(0xB8);
  code.int64(address);
  code.byte(0xFF);
  code.byte(0xD0);
  append(code);
}

void Assembler::set_eax(std::int32_t value) {
  Encoding code = start();
  code.byte(0xB8);
  code.int32(value);
  append(code);
}

void Assembler::set_ecx(std::int32_t value) {
  Encoding code = start();
  code.byte(0xB9);
  code.int32(value);
  append(code);
}

void Assembler::decrement_ecx() {
  Encoding code = start();
  code.bytes({0xFF, 0xC9});
  append(code);
}

void Assembler::zero_ymm0() {
  Encoding code = start();
  code.bytes({0xC5, 0xFD, 0xEF, 0xC0});
  append(code);
}

void Assembler::zero_bytes_of_cells(std::int8_t offset) {
  Encoding code = start();
  code.bytes({0xC5, 0xFD, 0x74, 0x4B, static_cast<std::uint8_t>(offset)});  // vpcmpeqb ymm1, ymm0, [rbx+offset]
  code.bytes({0xC5, 0xFD, 0xD7, 0xC1});                                     // vpmovmskb eax, ymm1
  append(code);
}

void Assembler::and_eax(std::uint32_t mask) {
  Encoding code = start();
  code.byte(0x25);
  code.int32(static_cast<std::int32_t>(mask));
  append(code);
}

void Assembler::lowest_bit_of_eax() {
  Encoding code = start();
  code.bytes({0x0F, 0xBC, 0xC8});
  append(code);
}

void Assembler::highest_bit_of_eax() {
  Encoding code = start();
  code.bytes({0x0F, 0xBD, 0xC8});
  append(code);
}

void Assembler::pointer_plus_rcx(std::int8_t offset) {
  Encoding code = start();
  code.bytes({0x48, 0x8D, 0x5C, 0x0B, static_cast<std::uint8_t>(offset)});
  append(code);
}

void Assembler::leave_vector_state() {
  Encoding code = start();
  code.bytes({0xC5, 0xF8, 0x77});
  append(code);
}

// REX.R (0x44) puts r8-r15 in the ModRM reg field, REX.B (0x41) in its rm field.
void Assembler::load_register(int cell_register, std::int32_t offset) {
  Encoding code = start();
  code.bytes({0x44, 0x0F, 0xB6});
  cell_operand(code, static_cast<std::uint8_t>(cell_register), offset);
  append(code);
}

void Assembler::store_register(int cell_register, std::int32_t offset) {
  Encoding code = start();
  code.bytes({0x44, 0x88});
  cell_operand(code, static_cast<std::uint8_t>(cell_register), offset);
  append(code);
}

void Assembler::add_register(int cell_register, std::uint8_t value) {
  Encoding code = start();
  code.bytes({0x41, 0x80, static_cast<std::uint8_t>(0xC0 | cell_register), value});
  append(code);
}

void Assembler::set_register(int cell_register, std::uint8_t value) {
  Encoding code = start();
  code.bytes({0x41, static_cast<std::uint8_t>(0xB0 | cell_register), value});
  append(code);
}

void Assembler::test_register(int cell_register) {
  Encoding code = start();
  code.bytes({0x45, 0x84, static_cast<std::uint8_t>(0xC0 | cell_register << 3 | cell_register)});
  append(code);
}

void Assembler::register_to_eax(int cell_register) {
  Encoding code = start();
  code.bytes({0x41, 0x0F, 0xB6, static_cast<std::uint8_t>(0xC0 | cell_register)});
  append(code);
}

void Assembler::add_al_to_register(int cell_register) {
  Encoding code = start();
  code.bytes({0x41, 0x00, static_cast<std::uint8_t>(0xC0 | cell_register)});
  append(code);
}

void Assembler::subtract_al_from_register(int cell_register) {
  Encoding code = start();
  code.bytes({0x41, 0x28, static_cast<std::uint8_t>(0xC0 | cell_register)});
  append(code);
}

void Assembler::add_cl_to_register(int cell_register) {
  Encoding code = start();
  code.bytes({0x41, 0x00, static_cast<std::uint8_t>(0xC8 | cell_register)});
  append(code);
}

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

void Assembler::grow() {
  if (code_.capacity() >= MOST_CODE) throw CodeTooLarge();
  code_.grow(std::min(2 * code_.capacity(), MOST_CODE));
}

std::size_t Assembler::jump_with(Encoding& encoding) {
  const std::size_t site = size() + encoding.size();
  encoding.int32(0);
  append(encoding);
  return site;
}

std::size_t Assembler::jump() {
  Encoding code = start();
  code.byte(0xE9);
  return jump_with(code);
}

std::size_t Assembler::jump_if(Condition condition) {
  Encoding code = start();
  code.byte(0x0F);
  code.byte(static_cast<std::uint8_t>(condition));
  return jump_with(code);
}

}  // namespace plix::x86
