#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: documents that cannot be
# printed, each printed to the disc printer's queue. Each job must end (not
# complete) with one error line from the driver that names the document and
# says why; the queue stays enabled and prints the label afterwards.
#   bad-documents-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST
set -uo pipefail
here=$(dirname "$0")
# shellcheck source=disc-queue.sh
source "$here/disc-queue.sh"

record=$out/disc.prn
add_disc_queue disc "$record"
export TRV_CUPSD_URI=ipp://127.0.0.1:${CUPS_SERVER##*:}/printers/disc

# The documents: bytes that are no PDF, a PDF of no pages, the label cut in
# half, and a PDF that opens only with a password.
head -c 3000 /dev/zero | tr '\0' 'x' >"$out/garbage.pdf"
printf '%%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\ntrailer<</Root 1 0 R>>\n%%%%EOF\n' \
  >"$out/no-pages.pdf"
head -c $(($(stat -c %s "$label") / 2)) "$label" >"$out/cut.pdf"
cp "$here/documents/encrypted.pdf" "$out/encrypted.pdf"
chmod 0644 "$out"/*.pdf

# The queue's PDF goes through the system's page arranger (pdftopdf) first.
# When it cannot load a document it logs its own line, which names the spool
# file, and hands the driver an empty stream; for a document of no pages it
# hands on the empty stream without a word. The driver's one line names the
# document with the arranger's reason (never the spool file) or says it has
# no pages; besides it stand at most the arranger's line and cupsd's own.
cases=("garbage.pdf:cannot be read (pdftopdf: unable to find trailer dictionary"
       "no-pages.pdf:has no pages to print"
       "cut.pdf:cannot be read (pdftopdf: unable to find trailer dictionary"
       "encrypted.pdf:cannot be read (pdftopdf: invalid password)")
for c in "${cases[@]}"; do
  name=${c%%:*}
  expected="The document \"$name\" ${c#*:}"
  id=$(lp -d disc "$out/$name" | job_id)
  [ -n "$id" ] || { fail "$name: lp gave no job id"; continue; }
  state=$(wait_state "$id" "$job_ended") || fail "$name: job $id did not end: $state"
  [ "$state" = completed ] && fail "$name: job $id completed"
  # The driver reads the arranger's reason from the job's printer message.
  # The scheduler sets that message from the arranger's line only when it
  # reads the line before it sees the arranger end (its debug line says so);
  # on a busy machine it may see the end first and drop the line, and the
  # driver can then only say that nothing came.
  if [[ $expected == *"(pdftopdf: "* ]] &&
     ! grep -qF "[Job $id] Set job-printer-state-message to \"loadFilename failed: " "$log"; then
    expected="The document \"$name\" has no pages to print"
  fi
  # cupsd adds its own line for the stopped job, and escapes quotes.
  driver_errors=$(job_errors "$id" | grep -v -e "\] Job stopped due to filter errors" -e "\] loadFilename failed: " |
                  sed "s/\\\\\([\"']\)/\\1/g")
  [ "$(grep -c . <<<"$driver_errors")" = 1 ] && [[ $driver_errors == *"] $expected"* ]] ||
    fail "$name: the job's error lines are not the one line '$expected': $driver_errors"
  [[ $driver_errors == *"/spool/"* ]] && fail "$name: the driver's line names the spool file: $driver_errors"
  lpstat -p disc | grep -q "disabled" && fail "$name: the queue was disabled: $(lpstat -p disc)"
  cancel "$id" 2>/dev/null
  wait_state "$id" '^(canceled|aborted|completed)$' >/dev/null || fail "$name: job $id stays after cancel"
done

# The queue still prints.
id=$(lp -d disc "$label" | job_id)
state=$(wait_state "$id" "$job_ended") || fail "label: job $id did not end: $state"
[ "$state" = completed ] || fail "label: job $id ended $state"

if [ "$failures" -ne 0 ]; then
  grep -E "^[EIW] |\[Job [0-9]+\] (The document|poppler)" "$log" | tail -30
fi
[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
