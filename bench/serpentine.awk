# Writes a picture whose path snakes through every line: full rows of digits, walked
# right and left in turn, joined by single '0' cells at alternate ends.
# Only the steps along a row emit: + rightwards, - leftwards, so a run outputs nothing and
# cannot fail. Steps onto the joining cells land on a 0 and emit nothing.
# A picture with an even number of lines ends on a joining cell, so the last full row gives
# up its far end cell and the path steps down onto that joining cell diagonally: straight
# below a full row, the joining cell would see the row again and turn back into it.
# Usage: awk -v width=W -v rows=R -v digits=D [-v count_file=F] -f serpentine.awk > pic.plix
#   digits: the digit pattern repeated along each row (e.g. "1" or "123456789")
#   count_file: receives the number of command characters the path must translate to
function repeat(text, times,    result) {
  # Doubling keeps the build linear; plain appends would copy the row over and over.
  result = ""
  while (times > 0) {
    if (times % 2 == 1) result = result text
    text = text text
    times = int(times / 2)
  }
  return result
}
function digit_row(    row, c) {
  row = ""
  for (c = 0; c < width; ++c) row = row substr(digits, c % length(digits) + 1, 1)
  return row
}
function digit_sum(row, from, to,    sum, c) {
  sum = 0
  for (c = from; c <= to; ++c) sum += substr(row, c + 1, 1)
  return sum
}
BEGIN {
  if (width < 4 || rows < 1 || digits !~ /^[0-9]+$/) {
    print "serpentine.awk: need width >= 4, rows >= 1 and a digit pattern" > "/dev/stderr"
    exit 2
  }
  base = digit_row()
  # The cell each full row is entered by is '0', so the step down into it emits nothing.
  rightward = "0" substr(base, 2)
  leftward = substr(base, 1, width - 1) "0"
  join_right = repeat(" ", width - 1) "0"
  join_left = "0" repeat(" ", width - 1)
  right_count = digit_sum(rightward, 1, width - 1)
  left_count = digit_sum(leftward, 0, width - 2)
  # The full row before a final joining line, shortened at the end the path leaves it by.
  last_rightward = substr(rightward, 1, width - 1) " "
  last_leftward = " " substr(leftward, 2)
  last_right_count = right_count - substr(rightward, width, 1)
  last_left_count = left_count - substr(leftward, 1, 1)
  commands = 0
  for (r = 0; r < rows; ++r) {
    kind = r % 4
    before_final_join = r == rows - 2
    if (kind == 0 && before_final_join) { print last_rightward; commands += last_right_count }
    else if (kind == 0) { print rightward; commands += right_count }
    else if (kind == 1) print join_right
    else if (kind == 2 && before_final_join) { print last_leftward; commands += last_left_count }
    else if (kind == 2) { print leftward; commands += left_count }
    else print join_left
  }
  if (count_file != "") print commands > count_file
}
