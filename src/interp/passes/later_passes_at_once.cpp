#include "interp/passes/later_passes_at_once.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "interp/layout.h"
#include "interp/passes/loop_idiom.h"

namespace plix {
namespace {

// Longer bodies are rare, and the work below grows with the square of a body's length.
constexpr std::size_t LONGEST_BODY = 64;

// A cell's value after some operations: `constant` plus each term's factor times the value
// a cell had before them, all mod 256.
struct Term {
  std::int32_t offset;
  std::uint8_t factor;
};

struct Value {
  std::uint8_t constant = 0;
  std::vector<Term> terms;
  // Set inside a multiply group whose factor the pass cannot tell from 0: set or kept.
  bool unknown = false;

  bool is_constant() const { return !unknown && terms.empty(); }
  bool is_only(std::int32_t offset, std::uint8_t factor) const {
    return !unknown && terms.size() == 1 && terms[0].offset == offset && terms[0].factor == factor;
  }

  void add_scaled(const Value& other, std::uint8_t scale) {
    if (other.unknown && scale != 0) unknown = true;
    constant = static_cast<std::uint8_t>(constant + scale * other.constant);
    for (const Term& term : other.terms) {
      const auto factor = static_cast<std::uint8_t>(scale * term.factor);
      auto same = std::find_if(terms.begin(), terms.end(), [&](const Term& t) { return t.offset == term.offset; });
      if (same == terms.end()) {
        terms.push_back({term.offset, factor});
        same = terms.end() - 1;
      } else {
        same->factor = static_cast<std::uint8_t>(same->factor + factor);
      }
      if (same->factor == 0) terms.erase(same);
    }
  }
};

// Cells known to hold a constant at the start of a pass.
using KnownCells = std::vector<std::pair<std::int32_t, std::uint8_t>>;

// The cells one pass changes, each with its value at the end of the pass in terms of the
// values at its start, the known cells' constants put in.
class PassEffect {
 public:
  explicit PassEffect(const KnownCells& known) : known_(known) {}

  Value value_of(std::int32_t offset) const {
    for (const auto& [cell, value] : changed_) {
      if (cell == offset) return value;
    }
    Value unchanged;
    const auto found = std::find_if(known_.begin(), known_.end(), [&](const auto& k) { return k.first == offset; });
    if (found == known_.end()) {
      unchanged.terms.push_back({offset, 1});
    } else {
      unchanged.constant = found->second;
    }
    return unchanged;
  }

  void store(std::int32_t offset, Value value) {
    for (auto& [cell, stored] : changed_) {
      if (cell == offset) {
        stored = std::move(value);
        return;
      }
    }
    changed_.emplace_back(offset, std::move(value));
  }

  std::vector<std::pair<std::int32_t, Value>>& changed() { return changed_; }
  const std::vector<std::pair<std::int32_t, Value>>& changed_cells() const { return changed_; }

 private:
  const KnownCells& known_;
  std::vector<std::pair<std::int32_t, Value>> changed_;
};

// Applies the multiply group whose head is body[head] to `effect` as effect_of says, and
// returns the index of the group's clear; nothing when the work must end there.
std::optional<std::size_t> apply_multiply_group(std::span<const Operation> body, std::size_t head,
                                                std::size_t first_index, bool allow_unknown, PassEffect& effect) {
  const std::optional<MultiplyGroup> group = multiply_group_at(body, head, first_index);
  if (!group || body[group->clear].value != 0) return std::nullopt;
  const Value factor = effect.value_of(body[head].offset);
  const bool settles = group->setting_count() != 0;
  if (settles && !factor.is_constant() && !allow_unknown) return std::nullopt;
  for (std::size_t member = head + 1; member < group->settings; ++member) {
    Value value = effect.value_of(body[member].offset);
    value.add_scaled(factor, body[member].value);
    effect.store(body[member].offset, std::move(value));
  }
  if (!factor.is_constant() || factor.constant != 0) {
    for (std::size_t member = group->settings; member < group->clear; ++member) {
      Value value;
      value.constant = body[member].value;
      value.unknown = !factor.is_constant();
      effect.store(body[member].offset, std::move(value));
    }
  }
  effect.store(body[head].offset, Value{});
  return group->clear;
}

// Works out one pass from the known cells, or gives up on anything but changes and
// multiply groups that end in a clear to 0. A group's additions are exact whatever its
// factor (0 adds nothing); its settings happen only when the factor is not 0, so they are
// exact when the factor is a constant, and otherwise leave their cells unknown, or end the
// work unless `allow_unknown`. `first_index` is the program index of the body's first
// operation.
std::optional<PassEffect> effect_of(std::span<const Operation> body, std::size_t first_index, const KnownCells& known,
                                    bool allow_unknown) {
  PassEffect effect(known);
  for (std::size_t index = 0; index < body.size(); ++index) {
    const Operation& operation = body[index];
    switch (operation.code) {
      case Opcode::Add: {
        Value value = effect.value_of(operation.offset);
        value.constant = static_cast<std::uint8_t>(value.constant + operation.value);
        effect.store(operation.offset, std::move(value));
        break;
      }
      case Opcode::Set: {
        Value value;
        value.constant = operation.value;
        effect.store(operation.offset, std::move(value));
        break;
      }
      case Opcode::Multiply: {
        const std::optional<std::size_t> clear = apply_multiply_group(body, index, first_index, allow_unknown, effect);
        if (!clear) return std::nullopt;
        index = *clear;
        break;
      }
      default: return std::nullopt;
    }
  }
  return effect;
}

}  // namespace

std::optional<std::vector<Operation>> later_passes_at_once(std::span<const Operation> body, std::uint32_t at) {
  if (body.size() > LONGEST_BODY) return std::nullopt;
  const std::size_t first_index = at - body.size();
  const KnownCells nothing_known;
  const std::optional<PassEffect> any_pass = effect_of(body, first_index, nothing_known, true);
  if (!any_pass) return std::nullopt;

  // A cell that every pass sets to a constant holds it at the start of every later pass,
  // and from those the later passes are worked out again: the factor of a group inside
  // may be known there, and with it whether the group's settings happen.
  KnownCells settled;
  for (const auto& [cell, value] : std::as_const(*any_pass).changed_cells()) {
    if (value.is_constant()) settled.emplace_back(cell, value.constant);
  }
  std::optional<PassEffect> effect = effect_of(body, first_index, settled, false);
  if (!effect) return std::nullopt;
  std::vector<std::pair<std::int32_t, Value>>& changed = effect->changed();

  // The loop cell must step by an odd constant: then the passes still to come are its
  // value times the inverse of minus the step, and the last one starts at minus the step.
  const Value own = effect->value_of(0);
  if (!own.is_only(0, 1) || own.constant % 2 == 0) return std::nullopt;
  const auto last_start = static_cast<std::uint8_t>(256 - own.constant);
  const std::uint8_t per_count = inverse_modulo_256(last_start);

  std::vector<Operation> additions;
  std::vector<Operation> settings;
  for (const auto& [cell, value] : changed) {
    if (cell == 0) continue;
    Operation operation;
    operation.offset = cell;
    if (value.is_constant()) {
      operation.code = Opcode::Set;
      operation.value = value.constant;
      settings.push_back(operation);
    } else if (value.is_only(cell, 1)) {
      if (value.constant == 0) continue;
      operation.code = Opcode::MultiplyAdd;
      operation.value = static_cast<std::uint8_t>(value.constant * per_count);
      additions.push_back(operation);
    } else if (value.is_only(0, value.terms[0].factor)) {
      // Set from the loop cell each pass: the last pass decides.
      operation.code = Opcode::Set;
      operation.value = static_cast<std::uint8_t>(value.constant + value.terms[0].factor * last_start);
      settings.push_back(operation);
    } else {
      return std::nullopt;
    }
  }

  std::vector<Operation> group;
  Operation head;
  head.code = Opcode::Multiply;
  head.target = at + 1 + static_cast<std::uint32_t>(additions.size() + settings.size());
  group.push_back(head);
  group.insert(group.end(), additions.begin(), additions.end());
  group.insert(group.end(), settings.begin(), settings.end());
  Operation clear;
  clear.code = Opcode::Set;
  group.push_back(clear);
  return group;
}

}  // namespace plix
