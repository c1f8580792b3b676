# The routine split done by a plain awk script, for comparison with
# Kestrin: every block from a line beginning "SUB" or "FUNCT" to the next
# line beginning "END SUB" or "END FUNCT" goes into a file named after the
# routine (the name after the keyword up to a blank, cut to 8 characters,
# dots dropped from longer names, ".bas" appended), with a header and a
# footer comment.  Lines end in CR LF, as in the source.
#
#   mawk -f split_routines.awk source.bas
BEGIN { RS = "\r\n"; ORS = "\r\n"; open = 0 }
/^SUB/ || /^FUNCT/ {
  if (open) close(file)
  rest = substr($0, /^SUB/ ? 5 : 10)
  blank = index(rest, " ")
  name = blank > 1 ? substr(rest, 1, blank - 1) : rest
  name = substr(name, 1, 8)
  if (name == "") name = "unknown"
  if (length(name) > 4) gsub(/\./, "", name)
  gsub(/[\/\\]/, "_", name)
  file = name ".bas"
  print "'> " substr($0, 1, 74) " <" > file
  print "" > file
  open = 1
  next
}
open && /^END SUB/ { print "'>  End of Subroutine  <" > file; close(file); open = 0; next }
open && /^END FUNCT/ { print "'>  End of Function  <" > file; close(file); open = 0; next }
open { print > file }
