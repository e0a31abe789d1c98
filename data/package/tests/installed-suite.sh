#!/usr/bin/env bash
# The suite as a user installs it. The packages are built from the build
# tree (CPack), then installed with dpkg into a private root: an overlay of
# the machine's own root whose changes lie in a temporary folder, entered
# with chroot in a mount and network namespace of this test, where the
# build tree and the checkout are hidden (empty folders) from every program.
# There the system's scheduler runs as a user's does (its own configuration:
# the domain socket and 127.0.0.1:8631, no port 631), the simulated disc
# printer answers on the network (192.0.2.10: TCP 9100 and SNMP) and on the
# simulated USB bus, and the programs run under a virtual X server:
# - installing, upgrading (the same packages as a later version) and
#   removing them (dpkg -P) leave /opt, /usr, /etc and /var/lib as they were;
# - `lpinfo -m` lists the driver, and queues made from it with `lpadmin -m`
#   for the network printer (socket://) and the USB printer;
# - the selector, QV Utility and QV Utility Classic start from their desktop
#   entries' commands, the print dialog from its command, each showing its
#   window and no other (no alert);
# - the selector lists the scheduler's queues over its domain socket alone,
#   and over CUPS_SERVER (127.0.0.1:8631) with the socket hidden: Launch on
#   the network queue, then on the USB queue, opens a QV Utility window of
#   that printer, which asks the network printer for its device ID;
# - qvSuppliesTool reports both ink supplies for the network queue, the
#   USB queue and an ipp:// queue of the network printer, and none (soon)
#   for a network printer that is gone;
# - the label printed to the network queue completes through the socket
#   backend (which asks the printer's SNMP agent for the device ID that
#   picks the flow file, and for its ink levels), its job converts through
#   the queue's colour profile, and the stream the printer got decodes to
#   the label; a job to a printer that gives no serial number stops, it
#   does not complete.
# The packages themselves: their declared dependencies, modes and search
# paths, the driver's programs, and a DMFInfo plug-in and a job program that
# need no libcups, nor (the job program) what only libcups brings in.
# Screenshots and logs stay in BUILD-TREE/installed-suite.
#   installed-suite.sh BUILD-TREE SOURCE-TREE
# Needs root, unshare, overlayfs, cupsd, cpack, dpkg, Xvfb and xdotool.
set -uo pipefail
build=$(cd "$1" && pwd -P) source=$(cd "$2" && pwd -P)
here=$source/data/package/tests
out=$build/installed-suite
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

if [ -z "${TRV_INSTALLED_INSIDE:-}" ]; then
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: needs root"; exit 77; }
  for tool in unshare cupsd cpack dpkg-deb Xvfb xdotool; do
    command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || { echo "SKIP: no $tool"; exit 77; }
  done
  rm -rf "$out"
  mkdir -p "$out"
  work=$(mktemp -d /tmp/trv-installed.XXXXXX)
  chmod 0755 "$work"
  trap 'rm -rf "$work"' EXIT
  # The packages, as `cmake --build BUILD --target package` makes them, by a
  # packager whose umask takes everything from group and others.
  (cd "$build" && umask 077 && cpack -G DEB -B "$work/packages") >"$out/cpack.log" 2>&1 ||
    { echo "FAIL: cpack: $(tail -5 "$out/cpack.log")"; exit 1; }
  # What each package declares and holds: the libraries it depends on (the
  # rest dpkg-shlibdeps finds), nothing writable by group or others and
  # everything readable by them (links aside), every ELF file finding its
  # libraries beside itself ($ORIGIN), never in the build tree.
  for package in "$work"/packages/*.deb; do
    name=$(dpkg-deb -f "$package" Package)
    case $name in
    platterline-driver) wanted="libcups2 libc6 libplist cups-filters cups-daemon liblcms2" ;;
    platterline-applications) wanted="libcups2 libqt6widgets6 libsnmp libusb-1.0 cups-client" ;;
    *) fail "a package cpack was not to make: $name"; continue ;;
    esac
    depends=$(dpkg-deb -f "$package" Depends)
    for dependency in $wanted; do
      [[ $depends == *"$dependency"* ]] || fail "$name does not depend on $dependency: $depends"
    done
    writable=$(dpkg-deb -c "$package" | awk '$1 !~ /^l/ && (substr($1, 6, 1) == "w" || substr($1, 9, 1) == "w")')
    [ -z "$writable" ] || fail "$name: writable by group or others: $writable"
    # The archive's members are 0644 whatever the packager's umask.
    at=8
    while [ "$at" -lt "$(stat -c %s "$package")" ]; do
      header=$(dd if="$package" bs=1 skip="$at" count=60 status=none)
      [ "${header:40:8}" = "100644  " ] || fail "$name: member ${header:0:16} has mode ${header:40:8}"
      size=$(("10#$(tr -d ' ' <<<"${header:48:10}")"))
      at=$((at + 60 + size + size % 2))
    done
    hidden=$(dpkg-deb -c "$package" | awk '$1 !~ /^l/ && (substr($1, 8, 1) != "r" || ($1 ~ /^d/ && substr($1, 10, 1) != "x"))')
    [ -z "$hidden" ] || fail "$name: not readable by others: $hidden"
    # The driver bundle's programs: the start program (the queue's filter),
    # the driver program, the job program and the older build's filter.
    if [ "$name" = platterline-driver ]; then
      programs=$(dpkg-deb -c "$package" | awk '{ print $6 }' |
        sed -n 's|^\./opt/Printers/[^/]*/cups/Platterline\.driver/Contents/MacOS/\(.\)|\1|p' | LC_ALL=C sort | tr '\n' ' ')
      [ "$programs" = "Platterline PlatterlineDriver PlatterlineJob platterline-classic " ] ||
        fail "$name: the bundle's programs are $programs"
    fi
    dpkg-deb -x "$package" "$work/unpacked-$name"
    while IFS= read -r -d '' file; do
      [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
      dynamic=$(readelf -d "$file")
      search=$(sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p' <<<"$dynamic")
      IFS=: read -ra entries <<<"$search"
      for entry in ${entries[@]+"${entries[@]}"}; do
        [[ $entry == '$ORIGIN'* ]] || fail "$name: ${file#"$work/unpacked-$name"} searches $entry"
      done
      [[ $dynamic == *"$build"* ]] && fail "$name: ${file#"$work/unpacked-$name"} names the build tree"
      # The device-management plug-in, loaded into every job, speaks the
      # CUPS channels itself: libcups stays out of the job's memory.
      if [[ $file == */PlugIns/DMFInfo.bundle/Contents/MacOS/DMFInfo && $dynamic == *"libcups"* ]]; then
        fail "$name: the DMFInfo plug-in links libcups: $(grep NEEDED <<<"$dynamic" | tr -s ' ' | tr '\n' ' ')"
      fi
      # The job program (every queue's job on its common route) needs
      # neither libcups nor what only it brings in (TLS, Kerberos, Avahi,
      # D-Bus, systemd), directly or through a library it needs: a job makes
      # no network connection (bench/rasterjob/job-maps.sh sees the same in
      # a running job).
      if [[ $file == */Contents/MacOS/PlatterlineJob ]]; then
        needed=$(ldd "$file" 2>&1)
        cups=$(grep -E '(not found|lib(cups|gnutls|gssapi_krb5|krb5|k5crypto|avahi-client|avahi-common|dbus-1|systemd)[.]so)' <<<"$needed")
        [ -z "$cups" ] || fail "$name: the job program needs: $(awk '{ print $1, $2, $3 }' <<<"$cups" | tr '\n' ' ')"
      fi
    done < <(find "$work/unpacked-$name" -type f -print0)
  done
  TRV_INSTALLED_INSIDE=1 TRV_INSTALLED_WORK=$work unshare -m -n --propagation private bash "$0" "$@"
  exit $(($? + failures))
fi

work=$TRV_INSTALLED_WORK
packages=$work/packages
for name in platterline-driver platterline-applications; do
  [ -f "$packages/${name}_1.0.0_amd64.deb" ] || { echo "FAIL: cpack made no $name package: $(ls "$packages")"; exit 1; }
done
# The local network: this computer 192.0.2.1/24, the printers beside it.
ip link set lo up
ip link add trvlan0 type veth peer name trvlan1
ip addr add 192.0.2.1/24 dev trvlan0
ip addr add 192.0.2.10/24 dev trvlan1
ip addr add 192.0.2.11/24 dev trvlan1
ip link set trvlan0 up
ip link set trvlan1 up

# --- the private root --------------------------------------------------------
# shellcheck source=private-root.sh
source "$here/private-root.sh"
private_root "$work"
# left_behind: what the root holds now in /opt, /usr, /etc and /var/lib that
# the machine's own root (the overlay's lower layer) does not: the overlay's
# upper layer read, a file the root removed (a whiteout) or a folder the
# machine has too (made on the way to a file) aside, so that what others
# change on the machine meanwhile does not count. dpkg's own records, and
# the scheduler's configuration, state and logs of this run, aside.
left_behind() {
  local upper=$work/layers/upper path
  (cd "$upper" && find opt usr etc var/lib -xdev \( -path var/lib/dpkg -o -path var/lib/apt -o -path etc/cups \
    -o -path var/lib/cups \) -prune -o -print 2>/dev/null) | LC_ALL=C sort | while IFS= read -r path; do
    [ -c "$upper/$path" ] && continue
    if [ -d "$upper/$path" ] && [ ! -L "$upper/$path" ]; then
      [ -d "/$path" ] && continue
    elif [ -f "$upper/$path" ] && [ -f "/$path" ] && cmp -s "$upper/$path" "/$path"; then
      continue
    fi
    echo "$path"
  done
}

# --- install, upgrade ---------------------------------------------------------
install_packages "$packages" "$out/dpkg.log" || { echo "FAIL: dpkg -i: $(tail -5 "$out/dpkg.log")"; exit 1; }
dpkg_in_root() { in_root dpkg "--log=/tmp/dpkg.log" "$@" >>"$out/dpkg.log" 2>&1; }
# The upgrade: the same files as a later version.
for name in platterline-driver platterline-applications; do
  dpkg-deb -R "$packages/${name}_1.0.0_amd64.deb" "$work/repack-$name"
  sed -i 's/^Version: 1.0.0$/Version: 1.0.0+1/' "$work/repack-$name/DEBIAN/control"
  dpkg-deb --root-owner-group -Znone -b "$work/repack-$name" "$root$share/${name}_upgrade.deb" >/dev/null
done
dpkg_in_root -i "$share/platterline-driver_upgrade.deb" "$share/platterline-applications_upgrade.deb" ||
  fail "the upgrade: $(tail -5 "$out/dpkg.log")"
grep -i "warning" "$out/dpkg.log" && fail "dpkg warned"
[ -e "$root/Library" ] && fail "the packages installed /Library: $(cd "$root" && find Library | head -3)"

# The build tree and the checkout are hidden from every program of the root.
hide_trees "$build" "$source"
[ ! -e "$root$build" ] || [ -z "$(ls -A "$root$build")" ] || fail "the build tree is still visible in the root"

# --- the printers -------------------------------------------------------------
# (A serial number of the printer's first subtype, which picks its flow file.)
idle='MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:DrellNET1;S:0080c980810000000C180024B82C00214;'
simulator() {  # ADDRESS SCENARIO: the simulated printer there, with its SNMP agent
  "$build/testsupport/trv-disc-printer-sim" --address "$1" --snmp "$2" 9100 >"$work/sim-$1.out" 2>"$out/simulator-$1.log" &
  sims+=($!)
  for _ in $(seq 50); do [ -s "$work/sim-$1.out" ] && return 0; sleep 0.1; done
  echo "FAIL: the simulated printer at $1 did not start: $(cat "$out/simulator-$1.log")"
  exit 1
}
sims=()
printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>device-id</key><string>%s</string>
<key>data-channel</key><dict><key>record</key><string>%s</string></dict></dict></plist>\n' "$idle" "$work/network.prn" \
  >"$work/network.plist"
simulator 192.0.2.10 "$work/network.plist"
# A printer that gives no serial number.
printf '<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict><key>device-id</key><string>%s</string></dict></plist>\n' \
  'MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;S:0080c980810000000C180024B82C00214;' >"$work/noserial.plist"
simulator 192.0.2.11 "$work/noserial.plist"
# The USB printer on the simulated bus: idle, black at 75 % and colour at 20 %.
usb_id='MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:USB1;S:0080c980810000000C180024B82C00214;'
usb_printer "$root$share/usb.plist" "$usb_id"

# --- the scheduler ------------------------------------------------------------
cat >"$root/etc/cups/cupsd.conf" <<'CONF'
Listen /run/cups/cups.sock
Listen 127.0.0.1:8631
LogLevel debug
MaxLogSize 0
Browsing No
WebInterface No
DefaultAuthType None
JobRetryLimit 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
rm -f "$root/etc/cups/client.conf" "$root/etc/cups/printers.conf"
: >"$root/var/log/cups/error_log" 2>/dev/null || { mkdir -p "$root/var/log/cups"; : >"$root/var/log/cups/error_log"; }
mkdir -p "$root/run/cups"
(exec_in_root /usr/sbin/cupsd -f) &
cupsd_pid=$!
log=$root/var/log/cups/error_log
for _ in $(seq 100); do [ -S "$root/run/cups/cups.sock" ] && break; sleep 0.1; done
[ -S "$root/run/cups/cups.sock" ] || { echo "FAIL: the scheduler did not start: $(tail -5 "$log")"; exit 1; }
programs=()
stop_all() {
  local pid
  for pid in ${programs[@]+"${programs[@]}"} "${sims[@]}" ${xvfb_pid:-} "$cupsd_pid"; do
    kill "$pid" 2>/dev/null
  done
  wait 2>/dev/null
  cp "$log" "$out/error_log" 2>/dev/null
}
trap stop_all EXIT

in_root lpinfo -m >"$out/lpinfo.txt" 2>&1
grep -q '^QVPlatterline://Varnholt_Quenby ' "$out/lpinfo.txt" || fail "lpinfo -m does not list the driver: $(head -3 "$out/lpinfo.txt")"
for queue in "discnet socket://192.0.2.10:9100" "discusb usb://Varnholt/Quenby?serial=USB1" \
  "nosn socket://192.0.2.11:9100" "gone socket://192.0.2.12:9100" "viaipp ipp://192.0.2.10/ipp/print"; do
  in_root lpadmin -p "${queue% *}" -E -v "${queue#* }" -m QVPlatterline://Varnholt_Quenby >>"$out/lpadmin.log" 2>&1 ||
    fail "lpadmin -p ${queue% *}: $(tail -2 "$out/lpadmin.log")"
done

# --- the label to the network queue ------------------------------------------
cp "$source/data/samples/disc-label.pdf" "$root$share/label.pdf" 2>/dev/null ||
  cp "$here/../../samples/disc-label.pdf" "$root$share/label.pdf"
export TRV_CUPSD_URI=ipp://127.0.0.1:8631/printers/discnet CUPS_SERVER=127.0.0.1:8631
job_state_test=$source/driver/frontend/tests/scheduler/job-state.test
# shellcheck source=../../../testsupport/cupsd/job-helpers.sh
source "$source/testsupport/cupsd/job-helpers.sh"
id=$(in_root lp -d discnet "$share/label.pdf" | job_id)
nosn=$(in_root lp -d nosn "$share/label.pdf" | job_id)

# --- the programs -------------------------------------------------------------
# A virtual X server that answers (a loaded machine may take seconds to
# start one); one that ends makes way for another display number. It
# listens on its socket file only: the abstract socket of a display number
# is shared by every X server of the network namespace, chrooted or not,
# so another test's server of the same number would take its clients. It
# never resets: a server resets when its last client leaves (a program
# quits, the window search ends), and a program that connects during the
# reset is turned away ("could not connect to display").
display=""
for _ in $(seq 5); do
  number=$((200 + RANDOM % 300))
  (exec_in_root Xvfb ":$number" -screen 0 1000x700x24 -nolisten tcp -nolisten local -noreset 2>"$out/xvfb.log") &
  xvfb_pid=$!
  for _ in $(seq 300); do
    kill -0 "$xvfb_pid" 2>/dev/null || break
    DISPLAY=:$number chroot "$root" xdotool getdisplaygeometry >/dev/null 2>&1 && { display=:$number; break; }
    sleep 0.1
  done
  [ -n "$display" ] && break
done
[ -n "$display" ] || { echo "FAIL: no X server: $(cat "$out/xvfb.log")"; exit 1; }
x() { in_root xdotool "$@"; }
shot() { in_root xwd -id "$1" | python3 "$source/scripts/xwd-to-png.py" "$out/$2.png"; }
# start NAME COMMAND...: a program of the root; sets pid (the program's
# own: the subshell becomes chroot, which becomes env, which becomes it).
start() {
  local name=$1
  shift
  (exec 2>"$out/$name.log" >&2 && exec_in_root "$@") &
  pid=$!
  programs+=("$pid")
}
# its_window NAME CLASS TITLE-REGEX: the program's one visible window
# (window; X class CLASS, the program's name), which must come within 30 s
# and then stand alone for 2 s within 20 s (a progress sheet goes; an alert
# stays).
visible() { in_root xdotool search --onlyvisible --class "^$1\$" 2>/dev/null; }
its_window() {
  window=""
  for _ in $(seq 100); do
    window=$(visible "$2" | head -1)
    [ -n "$window" ] && break
    sleep 0.3
  done
  if [ -z "$window" ]; then
    fail "$1: no window within 30 s: $(tail -3 "$out/$1.log"); the screen's windows: $(in_root xwininfo -root -children | grep '"' | head -5 | tr '\n' '|')"
    in_root xwd -root | python3 "$source/scripts/xwd-to-png.py" "$out/$1-screen.png"
    return 1
  fi
  local windows title alone=0
  for _ in $(seq 40); do
    windows=$(visible "$2" | wc -l)
    [ "$windows" -eq 1 ] && alone=$((alone + 1)) || alone=0
    [ "$alone" -ge 4 ] && break
    sleep 0.5
  done
  title=$(x getwindowname "$window")
  shot "$window" "$1"
  [[ $title =~ $3 ]] || fail "$1: its window is \"$title\""
  if [ "$windows" -ne 1 ]; then
    fail "$1: $windows windows: $(for w in $(visible "$2"); do x getwindowname "$w"; done | tr '\n' '|')"
    shot "$(visible "$2" | tail -1)" "$1-other"
  fi
  return 0
}
quit() {  # PID: ends the program
  kill "$1" 2>/dev/null
  for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}
# device_asked ADDRESS SINCE-LINES: the printer there was asked for its device ID after that line of its log
device_asked() { tail -n "+$(($2 + 1))" "$out/simulator-$1.log" | grep -q "snmp get .*1\.3\.6\.1\.4\.1\.11\.2\.3\.9\.1\.1\.7\.0"; }
# launch_from_selector RUN ROW TITLE-REGEX: in the running selector the
# queue of that row is chosen and launched; the selector quits and QV
# Utility shows the printer's window.
launch_from_selector() {
  x windowsize "$window" 860 440
  sleep 1
  x mousemove --window "$window" 200 $((63 + 30 * $2)) click 1
  sleep 2
  shot "$window" "$1-chosen"
  x mousemove --window "$window" 809 417 click 1
  launched "$1" "$3"
}
# launched RUN TITLE-REGEX: the selector quits and QV Utility shows the
# printer's window.
launched() {
  for _ in $(seq 100); do kill -0 "$selector" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$selector" 2>/dev/null && { fail "$1: the selector did not quit and launch the utility"; quit "$selector"; return; }
  local utility="" w
  for _ in $(seq 100); do
    for w in $(visible qv-utility); do [[ $(x getwindowname "$w") =~ $2 ]] && utility=$w; done
    [ -n "$utility" ] && break
    sleep 0.3
  done
  [ -n "$utility" ] || {
    fail "$1: no QV Utility window of the printer after Launch: $(for w in $(visible qv-utility); do x getwindowname "$w"; done | tr '\n' '|')"
    return
  }
  sleep 4
  shot "$utility" "$1-utility"
  programs+=("$(x getwindowpid "$utility")")
}

# The selector over the domain socket alone: no CUPS_SERVER, no client.conf,
# nothing on port 631.
net_lines=$(wc -l <"$out/simulator-192.0.2.10.log")
start selector-socket $(desktop_command qv-printer-selector)
selector=$pid
its_window selector-socket qv-printer-selector '^QV Printer Selector$' && launch_from_selector selector-socket 0 '^discnet$'
device_asked 192.0.2.10 "$net_lines" || fail "the utility did not ask the network printer for its device ID"
for p in ${programs[@]+"${programs[@]}"}; do quit "$p"; done
programs=()

# Over CUPS_SERVER on another port, the domain socket hidden: Launch on
# the USB queue.
mount -t tmpfs tmpfs "$root/run/cups" # the scheduler's socket stays open, its name is gone
CUPS_SERVER_OF_ROOT=127.0.0.1:8631 start selector-server $(desktop_command qv-printer-selector)
selector=$pid
its_window selector-server qv-printer-selector '^QV Printer Selector$' && launch_from_selector selector-server 1 '^discusb$'
for p in ${programs[@]+"${programs[@]}"}; do quit "$p"; done
programs=()
umount "$root/run/cups"

# QV Utility and QV Utility Classic from their desktop entries (Classic
# reopens the USB printer it had last), the print dialog of the network
# queue.
start qv-utility $(desktop_command qv-utility)
its_window qv-utility qv-utility '.'
quit "$pid"
mkdir -p "$root/tmp/home/.config"
cat >"$root/tmp/home/.config/com.qv.UtilityClassic.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Recent Printers</key><array><dict>
<key>name</key><string>Quenby</string><key>address</key><string>usb://Varnholt/Quenby?serial=USB1</string>
<key>lastVisit</key><real>1</real></dict></array></dict></plist>
PLIST
start qv-utility-classic $(desktop_command qv-utility-classic)
its_window qv-utility-classic qv-utility-classic '.'
quit "$pid"
start print-dialog trv-print-dialog discnet
its_window print-dialog trv-print-dialog '^Print — discnet$'
quit "$pid"

# --- the supplies tool ----------------------------------------------------------
for queue in discnet discusb viaipp; do
  in_root qvSuppliesTool "$queue" >"$out/supplies-$queue.plist" 2>"$out/supplies-$queue.log" ||
    fail "qvSuppliesTool $queue ended $?: $(tail -3 "$out/supplies-$queue.log")"
  levels=$(grep -A1 '<key>prtMarkerSuppliesLevel</key>' "$out/supplies-$queue.plist" | grep -o '<integer>[0-9]*</integer>' | tr -d '</integer>' | tr '\n' ' ')
  [ "$levels" = "75 20 " ] || fail "qvSuppliesTool $queue reports the levels \"$levels\", not 75 and 20"
done
# A printer that answers nothing gives no report, and soon.
started=$SECONDS
in_root qvSuppliesTool gone >"$out/supplies-gone.plist" 2>"$out/supplies-gone.log"
status=$?
[ "$status" -eq 220 ] || fail "qvSuppliesTool of a printer that is gone ended $status, not 220"
[ $((SECONDS - started)) -le 15 ] || fail "qvSuppliesTool of a printer that is gone took $((SECONDS - started)) s"

# --- the jobs -------------------------------------------------------------------
if [ -n "$id" ]; then
  state=$(wait_state "$id" "$job_ended") || fail "job $id did not end: $state"
  [ "$state" = completed ] || fail "the label to the network queue ended $state: $(job_stop_reason "$id")"
  job_errors "$id" >/dev/null && fail "errors in the log of job $id: $(job_errors "$id" | head -3)"
  # The socket backend read the supplies from the printer's agent.
  grep -aq "\[Job $id\] ATTR: marker-levels=75,20" "$log" ||
    fail "the socket backend reported no ink levels of the network printer: $(grep -a "\[Job $id\].*marker" "$log" | head -2)"
  grep -aq "\[Job $id\] .*Colours through the profile /opt/Printers/Varnholt/cups/Platterline.driver/Contents/Resources/ICCProfiles/QuenbyDiscMatte.icc" "$log" ||
    fail "job $id did not convert through the queue's colour profile: $(grep -a "\[Job $id\].*profile" "$log" | head -2)"
  "$build/tools/trv-pcl" --png "$out/network" "$work/network.prn" >"$out/network-listing.txt" 2>&1 ||
    fail "trv-pcl: $(tail -3 "$out/network-listing.txt")"
  python3 "$source/driver/platterline/tests/scheduler/probe-label.py" "$out"/network-page1-plane*.png ||
    fail "the label the network printer got"
else
  fail "lp to the network queue gave no job id"
fi
if [ -n "$nosn" ]; then
  TRV_CUPSD_URI=ipp://127.0.0.1:8631/printers/nosn
  state=$(TRV_CUPSD_URI=$TRV_CUPSD_URI wait_state "$nosn" "$job_ended")
  [ "$state" != completed ] || fail "a job to the printer without serial number completed"
  echo "the job to the printer without serial number: $state; $(job_errors "$nosn" | head -1)"
else
  fail "lp to the queue of the printer without serial number gave no job id"
fi
echo "the network printer's agent was asked: $(sed -n 's/.*snmp \([a-z]*\) \(.*\)/\1 \2/p' "$out/simulator-192.0.2.10.log" | sort | uniq -c | sort -rn | head -8 | tr '\n' ';')"

# --- removal --------------------------------------------------------------------
for queue in discnet discusb nosn gone viaipp; do in_root lpadmin -x "$queue"; done
stop_all
trap - EXIT
for tree in "$build" "$source"; do umount "$root$tree" 2>/dev/null; done
in_root dpkg --log=/tmp/dpkg.log -P platterline-applications platterline-driver >"$out/dpkg-remove.log" 2>&1 ||
  fail "dpkg -P: $(tail -5 "$out/dpkg-remove.log")"
# /opt holds others' folders too: dpkg's try to remove it meets "not empty".
grep -i "warning" "$out/dpkg-remove.log" | grep -v "directory '/opt' not empty so not removed" && fail "dpkg -P warned"
left=$(left_behind | head -10)
[ -z "$left" ] || fail "removing the packages left behind: $left"
[ "$failures" -eq 0 ] && echo "all passed"
exit "$failures"
