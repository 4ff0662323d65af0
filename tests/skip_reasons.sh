#!/bin/sh
# Run by ctest after the tests (CTestCustom.cmake): names each test that was
# skipped with the reason it gave, which ctest's own summary leaves out.
# Usage: skip_reasons.sh BUILD/Testing/Temporary
# While the post-test command runs, this run's log is still LastTest.log.tmp.
log=$1/LastTest.log.tmp
[ -r "$log" ] || log=$1/LastTest.log
[ -r "$log" ] || exit 0
awk '
  / Skipped$/ && !reason { reason = "-"; next }
  reason && /^\[  SKIPPED \] / {
    name = $4
    printf "%s was skipped: %s\n", name, (reason == "-" ? "no reason given" : reason)
    reason = ""
    next
  }
  reason == "-" && NF { reason = $0; next }
  reason && reason != "-" && NF { reason = reason " " $0 }
' "$log"
