# Translates brainfuck into the "naive compiled" yardstick: one C statement per command
# character, a static 30,001-byte tape, no bounds checks and no flushing; with -v flush=1,
# fflush(stdout) after every putchar and every getchar, the yardstick for programs whose
# time is mostly writes, since plix flushes every byte.
# Usage: awk [-v flush=1] -f naive_c.awk PROGRAM.b > PROGRAM.c
BEGIN {
  statement["+"] = "++*p;"
  statement["-"] = "--*p;"
  statement[">"] = "++p;"
  statement["<"] = "--p;"
  statement["."] = "putchar(*p);"
  statement[","] = "*p=getchar();"
  if (flush) {
    statement["."] = "putchar(*p);fflush(stdout);"
    statement[","] = "*p=getchar();fflush(stdout);"
  }
  statement["["] = "while(*p){"
  statement["]"] = "}"
  print "#include <stdio.h>"
  print "static unsigned char tape[30001];"
  print "int main(void) {"
  print "unsigned char *p = tape;"
}
{
  for (i = 1; i <= length($0); ++i) {
    c = substr($0, i, 1)
    if (c in statement) print statement[c]
  }
}
END {
  print "return 0;"
  print "}"
}
