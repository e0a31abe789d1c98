#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: the driver's Debian package
# as a user meets it. The package is built from the build tree and checked
# (declared dependencies, modes, every ELF's search path relative to its own
# folder); then /opt, CUPS' ServerBin and the dpkg database are private
# copies in this mount namespace, `dpkg -i` installs the package, the build
# tree is hidden under an empty folder, a queue is made with `lpadmin -m`
# from the installed driver, and the sample label prints through the
# scheduler. With the build tree back, trv-pcl decodes the stream. Finally
# `dpkg -r` must leave /opt, ServerBin and the database as they were.
#   package-install-test.sh BUILD_TREE TRV_PCL LABEL_PDF JOB_STATE_TEST
set -uo pipefail
build=$(cd "$1" && pwd) trv_pcl=$2 label=$3 job_state_test=$4
here=$(cd "$(dirname "$0")" && pwd)
root=$TRV_CUPSD_ROOT
log=$TRV_CUPSD_ERROR_LOG
out=$root/out
failures=0
# shellcheck source=../../../../testsupport/cupsd/job-helpers.sh
source "$here/../../../../testsupport/cupsd/job-helpers.sh"
package=platterline-driver
serverbin=$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^TRV_CUPS_SERVERBIN:PATH=//p')
[ -n "$serverbin" ] || { echo "FAIL: no TRV_CUPS_SERVERBIN in $build"; exit 1; }

# Private /opt, ServerBin and dpkg database: nothing here reaches the system.
private() {  # FOLDER: a private copy (or an empty folder) over FOLDER
  local copy
  copy=$root/private$1
  mkdir -p "$copy"
  [ -d "$1" ] && [ "$2" = copy ] && cp -a "$1/." "$copy/"
  mount --bind "$copy" "$1" || { echo "FAIL: cannot mount over $1 (run under unshare -m)"; exit 1; }
}
mkdir -p "$root/private"
private /opt empty
# As on any system, /opt holds others' folders too (dpkg -r would try to
# remove an empty /opt, a mount point here).
mkdir -p /opt/other
private "$serverbin" copy
private /var/lib/dpkg copy
chmod 0755 /opt
dpkg=(dpkg "--log=$root/dpkg.log")
before() { find /opt "$serverbin" -mindepth 1 -printf '%p %M %u %l\n' | LC_ALL=C sort; }
before >"$root/before.txt"

# The package: built by CPack from the build tree.
mkdir -p "$root/pkg"
(cd "$build" && cpack -G DEB -B "$root/pkg") >"$root/cpack.log" 2>&1 ||
  { echo "FAIL: cpack: $(tail -5 "$root/cpack.log")"; exit 1; }
deb=$(find "$root/pkg" -maxdepth 1 -name "${package}_*.deb" | head -1)
[ -n "$deb" ] || { echo "FAIL: no package in $root/pkg"; exit 1; }
depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libcups2 libc6 libplist cups-filters; do
  [[ $depends == *"$dependency"* ]] || fail "the package does not depend on $dependency: $depends"
done
# Nothing writable by group or others (links aside).
writable=$(dpkg-deb -c "$deb" | awk '$1 !~ /^l/ && substr($1, 6, 1) == "w" || $1 !~ /^l/ && substr($1, 9, 1) == "w"')
[ -z "$writable" ] || fail "writable by group or others: $writable"
# Every ELF file of the package finds its libraries beside itself, never in
# a build folder: its search path is relative to $ORIGIN.
dpkg-deb -x "$deb" "$root/unpacked"
elves=0
while IFS= read -r -d '' file; do
  [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  elves=$((elves + 1))
  dynamic=$(readelf -d "$file")
  search=$(sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p' <<<"$dynamic")
  IFS=: read -ra entries <<<"$search"
  for entry in ${entries[@]+"${entries[@]}"}; do
    [[ $entry == '$ORIGIN'* ]] || fail "${file#"$root/unpacked"} searches $entry"
  done
  [[ $dynamic == *"$build"* ]] && fail "${file#"$root/unpacked"} names the build tree $build"
done < <(find "$root/unpacked" -type f -print0)
[ "$elves" -ge 3 ] || fail "only $elves ELF files in the package"

"${dpkg[@]}" -i "$deb" >"$root/dpkg-install.log" 2>&1 || { echo "FAIL: dpkg -i: $(tail -5 "$root/dpkg-install.log")"; exit 1; }
# The private scheduler's ServerBin runs what the package installed.
install -d -o root -g root -m 0755 "$root/lib/driver"
for link in driver/QVPlatterline filter/Platterline; do
  [ -x "$serverbin/$link" ] || fail "the package put no program at $serverbin/$link"
  ln -sfn "$serverbin/$link" "$root/lib/$link"
done
ln -sfn "$serverbin/daemon/cups-driverd" "$root/lib/daemon/cups-driverd"

# The build tree is hidden: the installed driver stands alone.
mount -t tmpfs -o size=1m,mode=0755 tmpfs "$build" || { echo "FAIL: cannot hide $build"; exit 1; }
[ -z "$(ls -A "$build")" ] || fail "the build tree is still visible"
cp "$label" "$out/label.pdf"
chmod 0644 "$out/label.pdf"
record=$out/disc.prn
lpadmin -p disc -E -v "file://$record" -m QVPlatterline://Varnholt_Quenby 2>"$root/lpadmin.log" ||
  fail "lpadmin -m: $(cat "$root/lpadmin.log")"
export TRV_CUPSD_URI=ipp://127.0.0.1:${CUPS_SERVER##*:}/printers/disc
id=$(lp -d disc "$out/label.pdf" | job_id)
if [ -n "$id" ]; then
  state=$(wait_state "$id" '^(completed|aborted|canceled|stopped|processing-stopped)$') || fail "job $id did not end: $state"
  [ "$state" = completed ] || fail "job $id ended $state"
  job_errors "$id" >/dev/null && fail "errors in the log of job $id: $(job_errors "$id" | head -5)"
else
  fail "lp gave no job id"
fi
umount "$build" || { echo "FAIL: cannot show $build again"; exit 1; }
if [ "$failures" -ne 0 ]; then
  grep "\[Job ${id:-0}\]" "$log" | grep -v "^D .*\(envp\|argv\)\[" | tail -30
else
  "$trv_pcl" --png "$out/disc" "$record" >"$out/listing.txt" 2>&1 || fail "trv-pcl: $(tail -3 "$out/listing.txt")"
  python3 "$here/probe-label.py" "$out"/disc-page1-plane*.png || fail "the printed label"
fi

lpadmin -x disc
"${dpkg[@]}" -r "$package" >"$root/dpkg-remove.log" 2>&1 || fail "dpkg -r: $(tail -5 "$root/dpkg-remove.log")"
# /opt is a mount point here: dpkg's try to remove it (empty of the
# package, not of others' folders) meets "busy" instead of "not empty".
grep -i "warning" "$root/dpkg-remove.log" | grep -v "unable to remove directory '/opt': Device or resource busy" &&
  fail "dpkg -r warned"
status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "the package is still known: $status"
after=$(before | diff "$root/before.txt" - | head -5)
[ -z "$after" ] || fail "dpkg -r did not leave /opt and $serverbin as they were: $after"
[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
