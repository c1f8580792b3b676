# Writes a large BASIC source with CR LF line ends to standard output:
# LINES lines in all (default 2,500,000) holding ROUTINES routines
# (default 1,000), SUBs and FUNCTIONs in turn, each after a stretch of
# module-level lines.  Lines are about 46 characters long, so the default
# source is about 120 MB.
#
#   mawk -v LINES=2500000 -v ROUTINES=1000 -f make_source.awk > big.bas
BEGIN {
  if (LINES == "") LINES = 2500000
  if (ROUTINES == "") ROUTINES = 1000
  ORS = "\r\n"
  block = int(LINES / ROUTINES)   # lines per routine with its lead-in
  lead = 20                       # module-level lines before each routine
  body = block - lead - 2
  n = 0
  for (r = 1; r <= ROUTINES; r++) {
    for (i = 0; i < lead; i++)
      printf "PRINT \"module line %07d of the main program\"\r\n", ++n
    if (r % 2) {
      printf "SUB Step%04dWork (count AS INTEGER, total AS DOUBLE)\r\n", r
      end_line = "END SUB"
    } else {
      printf "FUNCTION Calc%04dValue# (a#, b#, c AS INTEGER)\r\n", r
      end_line = "END FUNCTION"
    }
    for (i = 0; i < body; i++)
      printf "  total# = total# + value#(%07d) * 1.25 'ok\r\n", ++n
    print end_line
    n += 2
  }
  while (n < LINES) printf "' trailing line %07d of the program text\r\n", ++n
}
