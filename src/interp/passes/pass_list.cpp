/*
 * Gathers the loop recognisers, loop-end passes and program passes into one table, built on the
 * first call and shared by later ones.
 */
#include "interp/passes/pass_list.h"

#include "interp/passes/drop_passing_tests.h"
#include "interp/passes/later_passes_at_once.h"
#include "interp/passes/loop_plans.h"
#include "interp/passes/remove_idle_checks.h"
#include "interp/passes/split_joins.h"
#include "interp/passes/zero_cell_adds.h"

namespace plix {

const PassList& standard_passes() {
  // Order matters: static loop would also accept what unchecked loop takes wherever copies are
  // allowed, and compile it twice; remove idle checks must follow drop passing tests to delete the
  // Checks it leaves testing nothing.
  static const PassList passes{
      {
          {"multiply loop", plan_multiply_loop},
          {"decrement chain", plan_decrement_chain},
          {"scan", plan_scan},
          {"unchecked loop", plan_unchecked_loop},
          {"static loop", plan_static_loop},
          {"moving loop", plan_moving_loop},
      },
      {
          {"later passes at once", later_passes_at_once},
      },
      {
          {"split joins", split_joins},
          {"drop passing tests", drop_passing_tests},
          {"remove idle checks", [](Program& program, std::int32_t) { remove_idle_checks(program); }},
          {"zero cell adds", set_adds_to_zero_cells},
      },
  };
  return passes;
}

}  // namespace plix
