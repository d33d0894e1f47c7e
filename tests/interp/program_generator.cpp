#include "interp/program_generator.h"

#include <cstdio>

#include "common/limits.h"

namespace plix::testing {
namespace {

constexpr char COMMANDS[] = "+-<>[].,";

std::string escaped(const std::string& bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      text += c;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x\" \"", byte);
      text += code;
    }
  }
  return text + "\"";
}

}  // namespace

void ProgramGenerator::append_run(std::string& text) {
  const char command = "+-<>"[below(4)];
  text.append(static_cast<std::size_t>(1 + below(chance(10) ? 300 : 6)), command);
}

void ProgramGenerator::append_move(std::string& text, int distance) {
  text.append(static_cast<std::size_t>(distance < 0 ? -distance : distance), distance < 0 ? '<' : '>');
}

void ProgramGenerator::append_multiply_loop(std::string& text) {
  // Own step odd or even, either sign; targets on both sides, some cleared inside the body.
  const std::string own(static_cast<std::size_t>(chance(75) ? 1 : 1 + below(4)), chance(70) ? '-' : '+');
  text += '[';
  const bool own_first = chance(60);
  if (own_first) text += own;
  int position = 0;
  const int targets = below(4);
  for (int target = 0; target < targets; ++target) {
    const int next = below(9) - 4;
    append_move(text, next - position);
    position = next;
    if (chance(20)) text += chance(80) ? "[-]" : "[+]";
    text.append(static_cast<std::size_t>(1 + below(5)), chance(60) ? '+' : '-');
  }
  append_move(text, -position);
  if (!own_first) text += own;
  // Now and then a body that does not return to its start, or that reads or writes.
  if (chance(5)) text += chance(50) ? '>' : '.';
  text += ']';
}

void ProgramGenerator::append_shifting_walk(std::string& text) {
  // A walk whose pass moves the cell beside it on to the place of the cell the pass before
  // cleared, now and then adding to another cell too, or with the cell on the side it walks
  // towards, or moved to its own cell: a pass that carries a value along by one pass, and
  // shapes next to it that may not.
  const int direction = chance(50) ? 1 : -1;
  const int stride = 1 + below(12);
  const int factor = chance(80) ? -direction * below(3) : direction * (1 + below(2));
  const int into = chance(85) ? -direction * stride : below(9) - 4;
  text += '[';
  append_move(text, factor);
  text += chance(80) ? "[-" : "[+";
  append_move(text, into);
  text.append(static_cast<std::size_t>(chance(70) ? 1 : 1 + below(4)), chance(80) ? '+' : '-');
  int position = into;
  if (chance(25)) {
    const int other = below(9) - 4;
    append_move(text, other - position);
    text += '+';
    position = other;
  }
  append_move(text, -position);
  text += ']';
  append_move(text, direction * stride - factor);
  text += ']';
}

void ProgramGenerator::append_idiom(std::string& text, int depth) {
  switch (below(9)) {
    case 0: append_multiply_loop(text); break;
    case 1:
      text += '[';
      append_move(text, (chance(50) ? 1 : -1) * (chance(60) ? 1 + below(3) : 1 + below(12)));
      text += ']';
      break;
    case 2: text += chance(70) ? "[-]" : (chance(50) ? "[+]" : "[---]"); break;
    case 3:
      // Input and output between moves that fold into offsets.
      for (int step = below(4); step >= 0; --step) {
        append_move(text, below(7) - 3);
        text += "+-.,"[below(4)];
      }
      break;
    case 4: {
      if (chance(30)) {
        append_shifting_walk(text);
        break;
      }
      // A loop that walks the tape with a copy loop inside, or with a plain loop that moves
      // the pointer before the pass makes its last move, often back the other way.
      text += '[';
      const int first_move = below(7) - 3;
      append_move(text, first_move);
      if (chance(60)) {
        append_multiply_loop(text);
      } else {
        const int reach = below(5) - 2;
        text += "[--";
        append_move(text, reach);
        text += '+';
        append_move(text, -reach);
        text += ']';
      }
      const int back = first_move < -1 ? 1 + below(-first_move - 1) : first_move > 1 ? -1 - below(first_move - 1) : 0;
      const int stride = chance(80) ? 1 + below(3) : 4 + below(9);
      append_move(text, back != 0 && chance(50) ? back : (chance(50) ? 1 : -1) * stride);
      if (chance(50)) text += '-';
      text += ']';
      break;
    }
    case 5: {
      // A loop that returns to its start, with clears, settings and copy loops between its
      // cells, some of them copying back into its own cell; its cell starts high enough for
      // a few passes.
      text.append(static_cast<std::size_t>(below(9)), '+');
      text += '[';
      const int own_step = 1 + (chance(70) ? 0 : below(3));
      const bool own_first = chance(70);
      if (own_first) text.append(static_cast<std::size_t>(own_step), chance(75) ? '-' : '+');
      int position = 0;
      for (int part = 1 + below(4); part > 0; --part) {
        const int next = below(7) - 3;
        append_move(text, next - position);
        position = next;
        switch (below(6)) {
          case 0: text += "[-]"; break;
          case 5: {
            // Fills the cell and runs a multiply loop on it that clears or sets another cell:
            // in the passes after the first its factor is known, and so whether that
            // setting happens.
            text.append(static_cast<std::size_t>(below(4)), '+');
            const int target = chance(50) ? 1 + below(2) : -1 - below(2);
            text += "[-";
            append_move(text, target);
            text += chance(50) ? "[-]" : "[-]+";
            append_move(text, -target);
            text += ']';
            break;
          }
          case 4:
            // Copies the loop cell to a cleared cell through a temporary and back: that cell
            // ends each pass as a function of the loop cell.
            append_move(text, -position);
            position = 0;
            text += chance(50) ? ">[-]<[->+>+<<]>>[-<<+>>]<<" : "<<[-]>[-]>[-<<+>+>]<[->+<]";
            break;
          case 1: text += "[-]" + std::string(static_cast<std::size_t>(1 + below(3)), '+'); break;
          case 2: text.append(static_cast<std::size_t>(1 + below(3)), chance(50) ? '+' : '-'); break;
          default: append_multiply_loop(text); break;
        }
      }
      append_move(text, -position);
      if (!own_first) text.append(static_cast<std::size_t>(own_step), chance(75) ? '-' : '+');
      if (chance(5)) text += chance(50) ? '<' : '.';
      text += ']';
      break;
    }
    case 6: {
      // A chain of loops that count their cell down a level at a time, each holding only
      // the next; now and then a level that differs, or one with more after its inner loop;
      // now and then the pass of a walk over digits, which changes a cell of the next digit
      // after its inner loop and moves on to it.
      const bool walks = chance(20);
      const int stride = 2 + below(10);
      const int into = 1 + below(stride - 1);
      if (walks) {
        text += '[';
        append_move(text, into);
      } else if (chance(50)) {
        text += chance(50) ? "," : std::string(static_cast<std::size_t>(below(12)), '+');
      }
      std::string level;
      int position = 0;
      for (int part = below(3); part >= 0; --part) {
        const int next = below(7) - 3;
        append_move(level, next - position);
        position = next;
        level.append(static_cast<std::size_t>(1 + below(3)), chance(60) ? '+' : '-');
      }
      append_move(level, -position);
      level.insert(chance(50) ? 0 : level.size(), "-");
      const int levels = 1 + below(5);
      for (int count = 0; count < levels; ++count) text += '[' + (chance(8) ? "-" + level : level);
      if (depth >= 12) {
        text += "[-]";
      } else if (chance(60)) {
        append_idiom(text, depth + 1);
      } else {
        text += '[';
        append_block(text, depth + 1);
        text += "-]";
      }
      if (walks && chance(60)) {
        append_move(text, stride);
        text += '-';
        append_move(text, -stride);
      }
      for (int count = 0; count < levels; ++count) text += chance(5) ? ".]" : "]";
      if (walks) {
        append_move(text, stride - into);
        text += ']';
      }
      break;
    }
    case 7: {
      // A loop whose pass starts with a move and ends with a short one after changes to the
      // cell it ends on only, as a counter walks its bits; the pass's middle scans or loops.
      text += '[';
      append_move(text, (chance(70) ? 1 : -1) * (1 + below(4)));
      const int step = (chance(50) ? 1 : -1) * (1 + below(2));
      std::string stride;
      append_move(stride, step);
      if (chance(50)) text += '[' + stride + ']';
      // A loop on the cell beside the scan's stop, usually skipped, then a change of the
      // stop: the cell is 0 on the way past that loop and unknown on the way out of it.
      if (chance(25)) text += chance(50) ? "<[-]>+" : "<[[>>+<<-]>>-[<<]]>+";
      if (chance(40)) text += "[-" + stride + ']';
      if (depth < 12 && chance(30)) append_block(text, depth + 1);
      if (chance(60)) text += chance(70) ? '+' : '-';
      append_move(text, (chance(70) ? -1 : 1) * (1 + below(3)));
      text += ']';
      break;
    }
    default:
      // Cells worth scanning over.
      for (int cell = below(6); cell >= 0; --cell) text += chance(80) ? "+>" : ">";
      if (depth < 12 && chance(30)) append_block(text, depth + 1);
      break;
  }
}

void ProgramGenerator::append_block(std::string& text, int depth) {
  const int items = 1 + below(6);
  for (int item = 0; item < items; ++item) {
    const int kind = below(12);
    if (kind >= 10) {
      append_idiom(text, depth);
    } else if (kind < 4) {
      append_run(text);
    } else if (kind < 6) {
      text += COMMANDS[below(8)];
    } else if (kind < 9 && depth < 12) {
      text += '[';
      // Bodies that usually count their cell down, so that loops tend to end.
      if (chance(60)) text += '-';
      append_block(text, depth + 1);
      if (chance(95)) text += ']';
    } else {
      text += chance(50) ? '.' : ',';
    }
  }
}

GeneratedCase ProgramGenerator::next() {
  GeneratedCase generated;
  std::string& text = generated.commands;
  const int start = below(10);
  if (start == 0) text.append(static_cast<std::size_t>(29990 + below(15)), '>');
  if (start == 1) text += std::string(static_cast<std::size_t>(below(4)), '>') + "<";
  if (start == 2) {
    // Nonzero cells up to the right end, so that scans and copies run off it.
    text.append(static_cast<std::size_t>(29975 + below(20)), '>');
    for (int cell = below(30); cell >= 0; --cell) text += chance(85) ? "+>" : ">";
    append_move(text, -below(30));
  }
  if (start == 3) {
    for (int cell = below(8); cell >= 0; --cell) text += chance(85) ? "+>" : ">";
    append_move(text, -below(12));
  }
  if (start == 4) {
    // A long run of nonzero cells at either end, for loops that walk it in many passes
    // and then leave the tape.
    const int length = 100 + below(200);
    const int first = chance(50) ? below(40) : TAPE_LAST_CELL + 1 - length - below(40);
    text.append(static_cast<std::size_t>(first), '>');
    for (int cell = 1; cell < length; ++cell) text += "+>";
    text += '+';
    append_move(text, -below(length));
  }
  generated.start_length = text.size();
  if (chance(30)) {
    // Soup: any commands, brackets unbalanced as often as not.
    const int length = below(40);
    for (int i = 0; i < length; ++i) text += COMMANDS[below(8)];
  } else {
    append_block(text, 0);
  }
  if (chance(5)) text += ']';
  const int input_length = below(4);
  for (int i = 0; i < input_length; ++i) generated.input += static_cast<char>(below(256));
  return generated;
}

std::string printable_case(const GeneratedCase& generated) {
  return "commands " + escaped(generated.commands) + ", input " + escaped(generated.input);
}

}  // namespace plix::testing
