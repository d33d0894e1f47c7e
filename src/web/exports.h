#pragma once
// The playground's module interface: plain C functions over the project's libraries, for a
// web page (the WebAssembly build exports each under its own name) and for native tests.
//
// Start-up: the module is a WASI reactor; call its export _initialize() once after
// instantiating it, before any other function.
//
// Conventions. Texts are bytes in the module's memory, passed as (pointer, length); the page
// copies its input into plix_buffer() first. What an accessor returns stays valid until the
// next call of the function that made it (plix_walk for the walk's accessors, and so on).
// Positions in a command text count its bytes from 0; rows and columns count from 0.
// Direction codes: 1 right '+', 2 left '-', 3 down-right '>', 4 down-left '<', 5 down '[',
// 6 up ']', 7 up-right '.', 8 up-left ','.
//
// Imports: only env.plix_output (below). The module makes no WASI calls. When memory runs
// out the module traps (the call throws a WebAssembly.RuntimeError in JavaScript); its
// state is then unusable and the page should instantiate it afresh and show the message
// plix prints then (plix_out_of_memory_message, best read right after instantiating).
//
// Changes after the first version are additions only, listed here:
//   - plix_steps and plix_ending_cells were empty in the first version; filled since.
//   - the stepper (plix_stepper_*).
//   - plix_bracket_partners and plix_out_of_memory_message.

#include <cstdint>

// Each function below is exported from the module under its own name.
#if defined(__wasm__)
#define PLIX_EXPORT(name) __attribute__((export_name(#name)))
#else
#define PLIX_EXPORT(name)
#endif

extern "C" {

// ---- Memory -----------------------------------------------------------------------------

/// A scratch buffer of at least `size` bytes, owned by the module, for the page's input.
/// Its contents survive until the next plix_buffer call; the address may change then.
PLIX_EXPORT(plix_buffer) unsigned char* plix_buffer(std::uint32_t size);

/// The line plix prints when a program needs more memory than it can have, with its line
/// end; valid for the module's life.
PLIX_EXPORT(plix_out_of_memory_message) const char* plix_out_of_memory_message();
PLIX_EXPORT(plix_out_of_memory_message_length) std::uint32_t plix_out_of_memory_message_length();

// ---- Walk: the path of a picture ---------------------------------------------------------

/// Reads `source` as plix reads a file (a CR before an LF dropped, a 0x1A ends the text) and
/// walks its path. Returns 0 when the path ended, 1 for a fork (layout error), 2 for an
/// endless path, 3 for a source over plix's size limit (nothing walked).
PLIX_EXPORT(plix_walk) int plix_walk(const unsigned char* source, std::uint32_t length);

/// The command text: what `plix FILE --debug` prints before any layout error report, that
/// is the commands of every step taken.
PLIX_EXPORT(plix_command_text) const char* plix_command_text();
PLIX_EXPORT(plix_command_text_length) std::uint32_t plix_command_text_length();

/// The message plix prints for this walk when asked to run it, byte for byte: the layout
/// error report (it starts and ends with a line end), the size-limit message with its line
/// end, or empty when the path ended. `plix FILE --debug` prints the command text followed
/// by this report.
PLIX_EXPORT(plix_message) const char* plix_message();
PLIX_EXPORT(plix_message_length) std::uint32_t plix_message_length();

/// The steps of the walk, six int32 each: row and column of the cell stepped onto,
/// direction code, count of commands emitted, and the span [text_begin, text_end) of the
/// command text they are (text_end - text_begin == count). The start cell (0, 0) is not a
/// step of its own. Also after a layout error: the steps up to it.
PLIX_EXPORT(plix_step_count) std::uint32_t plix_step_count();
PLIX_EXPORT(plix_steps) const std::int32_t* plix_steps();

/// How the walk ended, as cells (row, column: two int32 each). A fork: the fork's cell
/// first, then the cells of its competing ways (in the order of their direction codes). An
/// endless path: the cells of the cycle in walking order, from the cell of the second step
/// (where every cycle starts) to the last one before the walk stands there again; a cell
/// crossed twice in the cycle is listed twice. Otherwise none.
PLIX_EXPORT(plix_ending_cell_count) std::uint32_t plix_ending_cell_count();
PLIX_EXPORT(plix_ending_cells) const std::int32_t* plix_ending_cells();

/// For each byte of the command text (plix_command_text_length() int32), the position of
/// its bracket's partner as a run pairs them; -1 for a bracket without one and for every
/// other byte. Made on first call after a walk.
PLIX_EXPORT(plix_bracket_partners) const std::int32_t* plix_bracket_partners();

/// The source as the walk read it (after the CR LF and 0x1A rules): lines separated by LF.
/// Row r of the grid is line r of this text; a final LF begins no row.
PLIX_EXPORT(plix_source_text) const char* plix_source_text();
PLIX_EXPORT(plix_source_text_length) std::uint32_t plix_source_text_length();
PLIX_EXPORT(plix_grid_rows) std::uint32_t plix_grid_rows();

// ---- Draw: brainfuck to a picture --------------------------------------------------------

/// Draws the commands of `source` (every other byte is a comment) as plix-draw does with
/// `--width width`. Returns 0 with the picture (lines ended by LF) as the result, or 1 with
/// plix-draw's complaint about the width (without a line end) as the result.
PLIX_EXPORT(plix_draw) int plix_draw(const unsigned char* source, std::uint32_t length, std::int32_t width);
PLIX_EXPORT(plix_draw_result) const char* plix_draw_result();
PLIX_EXPORT(plix_draw_result_length) std::uint32_t plix_draw_result_length();
/// The narrowest and the widest width plix_draw accepts.
PLIX_EXPORT(plix_draw_minimum_width) std::int32_t plix_draw_minimum_width();
PLIX_EXPORT(plix_draw_maximum_width) std::int32_t plix_draw_maximum_width();

// ---- Run: a whole run on the portable engine ---------------------------------------------

/// Runs `commands` on a fresh tape with `input` (0xFF is read past its end), as plix runs a
/// walked picture. Both texts must be in memory at once: pass plix_command_text() and the
/// input in plix_buffer(), or both in one plix_buffer(). Output goes out through
/// plix_output as it is made. Returns 0 when the text ran to its end, 1 for unbalanced
/// brackets, 2 for the data pointer leaving the tape.
PLIX_EXPORT(plix_run)
int plix_run(const unsigned char* commands, std::uint32_t commands_length, const unsigned char* input,
             std::uint32_t input_length);

/// After an error ending, the line plix prints for it, with its line end; empty otherwise.
PLIX_EXPORT(plix_run_message) const char* plix_run_message();
PLIX_EXPORT(plix_run_message_length) std::uint32_t plix_run_message_length();

/// After an error ending, the position in the command text of the command that caused it;
/// -1 otherwise. Found by replaying the run in the stepper on first call, which can take as
/// long as the run did.
PLIX_EXPORT(plix_run_error_position) std::int32_t plix_run_error_position();

// ---- Stepper: a run one command at a time, for the debugger --------------------------------

/// Starts a stepped run of `commands` with `input` on a fresh tape (both copied; the run
/// before it is dropped). A step is one command carried out, a bracket's test included;
/// other bytes take no step. To step back, start again and take one step fewer.
PLIX_EXPORT(plix_stepper_start)
void plix_stepper_start(const unsigned char* commands, std::uint32_t commands_length, const unsigned char* input,
                        std::uint32_t input_length);

/// Goes on with the stepped run and returns plix_stepper_ending(). `mode` 0: take up to
/// `max_steps` steps. 1: step over: at a "[" that enters its loop, run until the loop is
/// left, elsewhere one step (at most `max_steps` either way). 2: run up to `max_steps` steps,
/// stopping before a step at any of the `breakpoint_count` positions (int32 indices in the
/// command text) at `breakpoints`, but never before the first step. Other modes count as 0.
/// Call again with the same mode to go on after max_steps (a step over goes on through the
/// same loop).
PLIX_EXPORT(plix_stepper_run)
int plix_stepper_run(std::uint32_t max_steps, const std::int32_t* breakpoints, std::uint32_t breakpoint_count,
                     int mode);

/// Where the next step will be taken (a command's index), the text's length once the run
/// has finished; after an error ending, the command that caused it.
PLIX_EXPORT(plix_stepper_position) std::int32_t plix_stepper_position();
/// The data pointer, 0 to 30000 (after a "<" or ">" off the tape: where it was).
PLIX_EXPORT(plix_stepper_pointer) std::int32_t plix_stepper_pointer();
/// The 30,001 cells of the tape.
PLIX_EXPORT(plix_stepper_tape) const unsigned char* plix_stepper_tape();
/// All output so far.
PLIX_EXPORT(plix_stepper_output) const unsigned char* plix_stepper_output();
PLIX_EXPORT(plix_stepper_output_length) std::uint32_t plix_stepper_output_length();
/// Steps taken; exact up to 2^53.
PLIX_EXPORT(plix_stepper_step_count) double plix_stepper_step_count();
/// -1 while the run can go on, else as plix_run returns.
PLIX_EXPORT(plix_stepper_ending) int plix_stepper_ending();
/// After an error ending, the line plix prints for it, with its line end; empty otherwise.
PLIX_EXPORT(plix_stepper_message) const char* plix_stepper_message();
PLIX_EXPORT(plix_stepper_message_length) std::uint32_t plix_stepper_message_length();

}  // extern "C"

/// The one import: the run's output bytes, in order, a chunk at a time (a chunk ends where
/// a line ends, when 4096 bytes have gathered, and at the end of the run). The page
/// provides it as env.plix_output(pointer, length); native builds link their own.
#if defined(__wasm__)
extern "C" __attribute__((import_module("env"), import_name("plix_output"))) void plix_output(
    const unsigned char* bytes, std::uint32_t length);
#else
extern "C" void plix_output(const unsigned char* bytes, std::uint32_t length);
#endif
