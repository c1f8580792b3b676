# Writes a BASIC source with CR LF line ends to standard output: LINES
# lines in all (default 2,500,000) holding ROUTINES routines (default
# 1,000), SUBs and FUNCTIONs in turn, each after a stretch of module-level
# lines.  Lines are about 46 characters long, so the default source is
# about 120 MB.
#
# NAMES chooses the routines' names:
#   (unset)   Step0001Work, Calc0002Value#, ...: distinct up to 9,999
#   distinct  R0000001, R0000002, ...: distinct in 8 characters at any count
#   clash     Step00001Work, Step00002Work, ...: the first 8 characters
#             are shared by ten routines each, so nine in ten get numbered
#             names, and the numbered names of neighbouring groups meet
#             (Step1000 and Step1001 both numbered from Step100...)
# NULS, when set, puts a run of that many NUL bytes into every body line
# (mawk writes no NUL itself: each "~" written is turned into one by tr
# in the caller: make_source.awk | tr '~' '\000').
#
#   mawk -v LINES=2500000 -v ROUTINES=1000 -f make_source.awk > big.bas
BEGIN {
  if (LINES == "") LINES = 2500000
  if (ROUTINES == "") ROUTINES = 1000
  ORS = "\r\n"
  block = int(LINES / ROUTINES)   # lines per routine with its lead-in
  lead = 20                       # module-level lines before each routine
  if (lead > block / 2) lead = int(block / 2)
  body = block - lead - 2
  nuls = ""
  for (i = 0; i < NULS; i++) nuls = nuls "~"
  n = 0
  for (r = 1; r <= ROUTINES; r++) {
    for (i = 0; i < lead; i++)
      printf "PRINT \"module line %07d of the main program\"\r\n", ++n
    if (NAMES == "distinct") name = sprintf("R%07d", r)
    else if (NAMES == "clash") name = sprintf("Step%05dWork", r)
    else name = ""
    if (r % 2) {
      if (name == "") name = sprintf("Step%04dWork", r)
      printf "SUB %s (count AS INTEGER, total AS DOUBLE)\r\n", name
      end_line = "END SUB"
    } else {
      if (name == "") name = sprintf("Calc%04dValue#", r)
      printf "FUNCTION %s (a#, b#, c AS INTEGER)\r\n", name
      end_line = "END FUNCTION"
    }
    for (i = 0; i < body; i++)
      printf "  total# = total# + value#(%07d)%s * 1.25 'ok\r\n", ++n, nuls
    print end_line
    n += 2
  }
  while (n < LINES) printf "' trailing line %07d of the program text\r\n", ++n
}
