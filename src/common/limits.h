#pragma once
// Every fixed size of the language and of this implementation, in one place.

#include <cstddef>
#include <cstdint>

namespace plix {

/// Tape cells are numbered 0 to TAPE_LAST_CELL.
inline constexpr std::int32_t TAPE_LAST_CELL = 30000;
inline constexpr std::size_t TAPE_SIZE = TAPE_LAST_CELL + 1;

/// Sources larger than this are refused before anything is walked.
inline constexpr std::size_t SOURCE_SIZE_LIMIT = std::size_t{256} * 1024 * 1024;

/// The largest repeat count a digit can give one step.
inline constexpr int MAX_REPEAT_COUNT = 9;

}  // namespace plix
