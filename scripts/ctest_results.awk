# Reads the JUnit file of a ctest run (ctest --output-junit) and prints
# one line per test, its fields apart by tabs, for scripts/test.sh:
#   test    passed|failed|skipped    NAME    REASON (for a skipped test)
# A test whose name begins with "Unprivileged" is a shard of the unit test
# program run again as an unprivileged user (scripts/unprivileged.sh):
# its own tests are counted from GoogleTest's summary in its output, apart:
#   apart   passed|failed|skipped    COUNT
#   apart   not-run                  NAME    REASON
# A skipped test's reason is the line below GoogleTest's "FILE:LINE:
# Skipped" (what GTEST_SKIP() << gives), or below a script's own line
# ending in ": Skipped".
function attr(line, key,    start, rest) {
  start = index(line, " " key "=\"")
  if (start == 0) return ""
  rest = substr(line, start + length(key) + 3)
  return substr(rest, 1, index(rest, "\"") - 1)
}
function unescape(text) {
  gsub(/&lt;/, "<", text); gsub(/&gt;/, ">", text); gsub(/&quot;/, "\"", text)
  gsub(/&apos;/, "'", text); gsub(/&#10;/, " ", text); gsub(/&amp;/, "\\&", text)
  return text
}
function count(line, word,    rest) {
  rest = line
  sub(/^\[  [A-Z]+ *\] /, "", rest)
  if (rest ~ /^[0-9]+ tests?[,.]/) { sub(/ .*/, "", rest); found[word] = rest }
}
/<testcase / {
  name = unescape(attr($0, "name")); status = attr($0, "status")
  inside = 0; reasonNext = 0; reason = ""; split("", found)
}
/<system-out>/ { inside = 1; sub(/.*<system-out>/, "") }
inside {
  line = $0
  ends = sub(/<\/system-out>.*/, "", line)
  if (reasonNext && reason == "") { reason = unescape(line); reasonNext = 0 }
  if (line ~ /: Skipped$/) reasonNext = 1
  if (line ~ /^\[  PASSED  \] [0-9]+ test/) count(line, "passed")
  if (line ~ /^\[  FAILED  \] [0-9]+ test/) count(line, "failed")
  if (line ~ /^\[  SKIPPED \] [0-9]+ test/) count(line, "skipped")
  if (ends) inside = 0
}
/<\/testcase>/ {
  kind = status == "run" ? "passed" : status == "fail" ? "failed" : "skipped"
  if (reason == "") reason = "no reason given"
  if (name ~ /^Unprivileged/) {
    if (kind == "skipped") {
      print "apart\tnot-run\t" name "\t" reason
    } else {
      print "apart\tpassed\t" (found["passed"] + 0)
      print "apart\tskipped\t" (found["skipped"] + 0)
      # A shard that failed without GoogleTest's count (a crash) counts one.
      failed = found["failed"] + 0
      if (kind == "failed" && failed == 0) failed = 1
      print "apart\tfailed\t" failed
    }
  } else {
    print "test\t" kind "\t" name (kind == "skipped" ? "\t" reason : "")
  }
}
