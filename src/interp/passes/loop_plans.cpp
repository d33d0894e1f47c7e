#include "interp/passes/loop_plans.h"

#include "common/limits.h"

namespace plix {
namespace {

LoopPlan plan(LoopLayout layout) { return LoopPlan{layout, std::nullopt}; }

// A plain loop of changes that reaches to one side only tests one side a pass anyway; the
// moving form would add branches and save nothing.
bool saves_tests(const LoopShape& shape) { return !shape.innermost || (shape.low < 0 && shape.high > 0); }

}  // namespace

std::optional<LoopPlan> plan_multiply_loop(const LoopContext& loop) {
  if (loop.idiom.kind != IdiomKind::Multiply) return std::nullopt;
  return plan(LoopLayout::MultiplyGroup);
}

std::optional<LoopPlan> plan_decrement_chain(const LoopContext& loop) {
  if (loop.idiom.kind != IdiomKind::None) return std::nullopt;
  std::optional<DecrementChain> chain = recognise_decrement_chain(loop.list, loop.open);
  if (!chain) return std::nullopt;
  return LoopPlan{LoopLayout::DecrementChain, std::move(chain)};
}

std::optional<LoopPlan> plan_scan(const LoopContext& loop) {
  if (loop.idiom.kind != IdiomKind::Scan) return std::nullopt;
  return plan(LoopLayout::Scan);
}

std::optional<LoopPlan> plan_unchecked_loop(const LoopContext& loop) {
  if (!loop.pointer || !loop.shape.returns_to_start) return std::nullopt;
  if (*loop.pointer + loop.shape.low < 0 || *loop.pointer + loop.shape.high > TAPE_LAST_CELL) return std::nullopt;
  return plan(LoopLayout::UncheckedLoop);
}

std::optional<LoopPlan> plan_static_loop(const LoopContext& loop) {
  if (!loop.may_copy || !loop.shape.returns_to_start) return std::nullopt;
  return plan(LoopLayout::StaticLoop);
}

std::optional<LoopPlan> plan_moving_loop(const LoopContext& loop) {
  const LoopShape& shape = loop.shape;
  // One whose pass moves nowhere returns to its start: a static loop, tested on both sides.
  if (!loop.may_copy || shape.returns_to_start) return std::nullopt;
  if (!shape.inner_loops_return || shape.has_io || !saves_tests(shape)) return std::nullopt;
  return plan(LoopLayout::MovingLoop);
}

}  // namespace plix
