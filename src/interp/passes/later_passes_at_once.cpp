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

  bool is_constant() const { return terms.empty(); }
  bool is_only(std::int32_t offset, std::uint8_t factor) const {
    return terms.size() == 1 && terms[0].offset == offset && terms[0].factor == factor;
  }

  void add_scaled(const Value& other, std::uint8_t scale) {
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

// The cells one pass changes, each with its value at the end of the pass in terms of the
// values at its start.
class PassEffect {
 public:
  Value value_of(std::int32_t offset) const {
    for (const auto& [cell, value] : changed_) {
      if (cell == offset) return value;
    }
    Value unchanged;
    unchanged.terms.push_back({offset, 1});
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

 private:
  std::vector<std::pair<std::int32_t, Value>> changed_;
};

// Works out one pass, or gives up on anything but changes and multiply groups that are
// exact when their factor is 0 too (additions of nothing, then the clear of a cell that
// is 0 already); a setting inside a group happens only when the factor is not 0.
// `first_index` is the program index of the body's first operation.
std::optional<PassEffect> effect_of(std::span<const Operation> body, std::size_t first_index) {
  PassEffect effect;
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
        const std::optional<MultiplyGroup> group = multiply_group_at(body, index, first_index);
        if (!group || group->setting_count() != 0 || body[group->clear].value != 0) return std::nullopt;
        const Value factor = effect.value_of(operation.offset);
        for (std::size_t member = index + 1; member < group->settings; ++member) {
          Value value = effect.value_of(body[member].offset);
          value.add_scaled(factor, body[member].value);
          effect.store(body[member].offset, std::move(value));
        }
        effect.store(operation.offset, Value{});
        index = group->clear;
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
  std::optional<PassEffect> effect = effect_of(body, at - body.size());
  if (!effect) return std::nullopt;

  // A cell that every pass sets to a constant holds it at the start of every later pass.
  std::vector<std::pair<std::int32_t, Value>>& changed = effect->changed();
  std::vector<std::pair<std::int32_t, std::uint8_t>> settled;
  for (const auto& [cell, value] : changed) {
    if (value.is_constant()) settled.emplace_back(cell, value.constant);
  }
  for (auto& [cell, value] : changed) {
    Value later;
    later.constant = value.constant;
    for (const Term& term : value.terms) {
      const auto known = std::find_if(settled.begin(), settled.end(), [&](const auto& s) { return s.first == term.offset; });
      Value part;
      if (known == settled.end()) {
        part.terms.push_back({term.offset, 1});
      } else {
        part.constant = known->second;
      }
      later.add_scaled(part, term.factor);
    }
    value = std::move(later);
  }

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
