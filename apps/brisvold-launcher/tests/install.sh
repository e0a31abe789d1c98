#!/bin/sh
# The applications component staged under a temporary DESTDIR: the
# launcher's and the supplies tool's bundles in the applications folder (the
# supplies tool's with its plug-in),
# their commands links to the bundles' programs, which run from there with
# the folder's libraries (usage: 255 and 206); the privileged helper beside
# them, 0755 and not set-user-ID, the one program its polkit policy lets
# pkexec start and the one it hands to pkexec; nothing installed writable by
# others than its owner, and everything root's when root installs; every
# desktop entry valid where desktop-file-validate is installed; the utility's
# bundle with its controllers schema, model configurations, strings table,
# command and desktop entry, the "TRVPU Plugins" beside it with the disc task's bundle,
# and the core's USB plug-in with the installed frameworks; the
# single-device utility's bundle with the disc printer's model configuration
# it looks up by model name, as the tree ships it; the print dialog's
# bundle and command, whose program runs from there; the disc printer's
# device description and the device-access library's resources where the
# installed library reads them, with which a program on the installed core
# opens the printer's print channel on the simulated USB bus (and without
# which it cannot), and the core's network plug-in with which it resolves
# the simulated printer on the network (its device ID from its SNMP agent)
# and sends to its print port.
#   install.sh BUILD-DIR
set -eu
build=$1
stage=$(mktemp -d /tmp/trv-apps-install.XXXXXX)
trap 'rm -rf "$stage"' EXIT
DESTDIR=$stage cmake --install "$build" --component applications >/dev/null
apps=/opt/Printers/Varnholt/Applications
program=$apps/BrisvoldLauncher.app/Contents/MacOS/BrisvoldLauncher
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$stage$program" ] || fail "no $program"
grep -q '<string>com.qv.BrisvoldLauncher</string>' "$stage$apps/BrisvoldLauncher.app/Contents/Info.plist" ||
  fail "Info.plist without the bundle identifier"
[ "$(readlink "$stage/usr/bin/brisvold-launcher")" = "$program" ] || fail "/usr/bin/brisvold-launcher is no link to $program"
classic="$apps/QV Utility Classic.app/Contents/MacOS/qv-utility-classic"
[ -x "$stage$classic" ] || fail "no $classic"
[ "$(readlink "$stage/usr/bin/qv-utility-classic")" = "$classic" ] || fail "/usr/bin/qv-utility-classic is no link to $classic"
grep -q '^Exec=qv-utility-classic$' "$stage/usr/share/applications/qv-utility-classic.desktop" ||
  fail "no desktop entry starting qv-utility-classic"
model="$apps/QV Utility Classic.app/Contents/Resources/Quenby.plist"
cmp -s "$stage$model" "$(dirname "$0")/../../../data/UtilityClassic/Quenby.plist" ||
  fail "$model is not the shipped model configuration"
status=0
usage=$("$stage$program" 2>&1) || status=$?
[ "$status" -eq 255 ] || fail "the installed launcher ended with $status"
case "$usage" in "Usage: launcher -uri"*) ;; *) fail "no usage from the installed launcher: $usage" ;; esac
utility=$apps/"QV Utility.app"
[ -x "$stage$utility/Contents/MacOS/qv-utility" ] || fail "no qv-utility in its bundle"
[ "$(readlink "$stage/usr/bin/qv-utility")" = "$utility/Contents/MacOS/qv-utility" ] || fail "/usr/bin/qv-utility is no link"
grep -q '<string>KLDCore-1</string>' "$stage$utility/Contents/Info.plist" ||
  fail "the utility's Info.plist without the CoreCompatibility its task bundles carry"
[ -f "$stage$utility/Contents/Resources/ControllersSchema.plist" ] || fail "the utility's bundle without its controllers schema"
[ -f "$stage/usr/share/applications/qv-utility.desktop" ] || fail "no desktop entry for qv-utility"
[ -f "$stage$utility/Contents/Resources/ModelConfigurations.plist" ] || fail "the utility's bundle without its model configurations"
# The utility's strings table, its own texts and its editor's as the build
# puts them together.
cmp -s "$stage$utility/Contents/Resources/en.lproj/Localizable.strings" \
  "$build/apps/qv-utility/Resources/en.lproj/Localizable.strings" || fail "the utility's bundle without its strings table"
for package in DMF.transport DMF.discovery; do
  [ -f "$stage$apps/TRVPU Plugins/$package/Contents/Info.plist" ] || fail "no $package in TRVPU Plugins beside the utility"
done
# The disc printer's task bundle, where the utility's task loader looks.
task="$apps/TRVPU Plugins/DiscPrintingSettingsTask.plugin/Contents"
[ -f "$stage$task/MacOS/DiscPrintingSettingsTask" ] && [ -f "$stage$task/Info.plist" ] ||
  fail "no DiscPrintingSettingsTask.plugin in TRVPU Plugins beside the utility"
# QV Utility Classic finds it in its own plug-in folder.
[ -f "$stage$apps/QV Utility Classic.app/Contents/PlugIns/DiscPrintingSettingsTask.plugin/Contents/MacOS/DiscPrintingSettingsTask" ] ||
  fail "no DiscPrintingSettingsTask.plugin in QV Utility Classic's plug-in folder"
grep -q '^"TaskName" = ' "$stage$task/Resources/en.lproj/Localizable.strings" &&
  [ -f "$stage$task/Resources/DiscPrintingSettingsTask.png" ] || fail "the disc task's bundle without its texts and icon"
# The core's connection-type plug-in with the installed frameworks, and the
# device-access framework it loads.
usb=$apps/Frameworks/Core.framework/Contents/Resources/PlugIns/USBDevice.plugin/Contents
[ -f "$stage$usb/MacOS/USBDevice" ] && [ -f "$stage$usb/Info.plist" ] || fail "no USBDevice.plugin in the installed core"
[ -f "$stage$apps/Frameworks/TRVServicesInterface.framework/Contents/MacOS/TRVServicesInterface" ] ||
  fail "no device-access framework beside the core"

# The print dialog of a queue, a command a user runs from its bundle.
dialog="$apps/QV Print Dialog.app/Contents/MacOS/trv-print-dialog"
[ -x "$stage$dialog" ] || fail "no $dialog"
[ "$(readlink "$stage/usr/bin/trv-print-dialog")" = "$dialog" ] || fail "/usr/bin/trv-print-dialog is no link to $dialog"
status=0
usage=$(QT_QPA_PLATFORM=offscreen "$stage$dialog" 2>&1) || status=$?
[ "$status" -eq 2 ] || fail "the installed print dialog ended with $status: $usage"
case "$usage" in *"usage: trv-print-dialog QUEUE [FILE]"*) ;; *) fail "no usage from the print dialog: $usage" ;; esac

# The device-access library reads below "/" (no TRV_SERVICES_ROOT set);
# nothing is installed in a /Library tree, which Linux has not.
[ ! -e "$stage/Library" ] || fail "the install writes /Library: $(cd "$stage" && find Library | head -3)"
descriptions="/usr/share/trv/cia/Device Descriptions"
cmp -s "$stage$descriptions/Varnholt_Quenby.plist" "$(dirname "$0")/../../../data/DeviceDescriptions/Varnholt_Quenby.plist" ||
  fail "the disc printer's device description is not in $descriptions"
[ -f "$stage/usr/share/trv/services/qvio_lib.xml" ] ||
  fail "no device-access resources where the installed library reads them"
# With the stage standing for "/": the build's device-model tool on the
# installed core, whose USB plug-in loads the installed library, sends a
# file through the print channel of the simulated printer.
dm=$build/tools/trv-dm
[ -x "$dm" ] || fail "no $dm in the build"
if true; then
  bus=$(mktemp -d /tmp/trv-apps-usb.XXXXXX)
  trap 'rm -rf "$stage" "$bus"' EXIT
  cat > "$bus/scenario.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Devices</key><array><dict>
<key>VendorID</key><integer>4660</integer><key>ProductID</key><integer>22136</integer>
<key>Manufacturer</key><string>Varnholt</string><key>Product</key><string>Quenby</string>
<key>SerialNumber</key><string>U1</string>
<key>DeviceID</key><string>MFG:Varnholt;MDL:Quenby;SN:U1;</string>
<key>Interfaces</key><array><dict><key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer>
<key>Protocol</key><integer>2</integer><key>Endpoints</key><array>
<dict><key>Address</key><integer>129</integer><key>MaxPacketSize</key><integer>512</integer></dict>
<dict><key>Address</key><integer>1</integer><key>MaxPacketSize</key><integer>512</integer></dict>
</array></dict></array>
<key>Reads</key><array><dict><key>Data</key><data>cmVhZHk=</data></dict></array>
<key>WriteRecord</key><string>$bus/written</string></dict></array></dict></plist>
PLIST
  printf 'disc label\n' > "$bus/job"
  send() {
    LD_LIBRARY_PATH="$stage$apps/Frameworks/Core.framework/Contents/MacOS" TRV_SERVICES_ROOT="$1" \
      TRV_USB_SCENARIO="$bus/scenario.plist" "$dm" send 'usb://Varnholt/Quenby?serial=U1' "$bus/job"
  }
  send "$stage" >/dev/null 2>"$bus/log" || fail "the installed core cannot send to the USB printer: $(cat "$bus/log")"
  cmp -s "$bus/written" "$bus/job" || fail "the USB printer did not get the file"
  mkdir "$bus/bare"
  if send "$bus/bare" >/dev/null 2>&1; then fail "the print channel opened without the device description"; fi
fi

# The core's network plug-in, in a network namespace of this test (root):
# a socket:// service of the simulated printer, whose SNMP agent gives the
# device ID, resolves and its print channel's bytes reach the printer (a
# printer that answers nothing: installed_suite).
simulator=$build/testsupport/trv-disc-printer-sim
if [ "$(id -u)" -eq 0 ] && [ -x "$simulator" ] && unshare -n true 2>/dev/null; then
  export stage apps dm simulator bus
  unshare -n sh -c '
    set -eu
    fail() { echo "FAIL: $*" >&2; exit 1; }
    ip link set lo up
    cat > "$bus/network.plist" <<PLIST
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>device-id</key><string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;SN:N1;</string>
<key>data-channel</key><dict><key>record</key><string>$bus/network-written</string></dict></dict></plist>
PLIST
    "$simulator" --snmp "$bus/network.plist" > "$bus/network-uri" 2> "$bus/network-sim.log" &
    sim=$!
    trap "kill $sim" EXIT
    for _ in $(seq 50); do [ -s "$bus/network-uri" ] && break; sleep 0.1; done
    uri=$(head -1 "$bus/network-uri")
    dm() { LD_LIBRARY_PATH="$stage$apps/Frameworks/Core.framework/Contents/MacOS" "$dm" "$@"; }
    dm resolve "$uri" > "$bus/resolved" 2>&1 || fail "the installed core does not resolve $uri: $(cat "$bus/resolved")"
    grep -q "state 1 vendor Varnholt model Quenby" "$bus/resolved" ||
      fail "the installed core did not resolve $uri to the printer of its device ID: $(cat "$bus/resolved")"
    dm send "$uri" "$bus/job" > "$bus/sent" 2>&1 || fail "the installed core cannot send to $uri: $(cat "$bus/sent")"
    for _ in $(seq 50); do cmp -s "$bus/network-written" "$bus/job" && break; sleep 0.1; done
    cmp -s "$bus/network-written" "$bus/job" || fail "the network printer did not get the file"
  ' || fail "the network plug-in of the installed core"
fi

supplies=$apps/qvSuppliesTool.app/Contents/MacOS/qvSuppliesTool
[ -x "$stage$supplies" ] || fail "no $supplies"
grep -q '<string>com.qv.qvSuppliesTool</string>' "$stage$apps/qvSuppliesTool.app/Contents/Info.plist" ||
  fail "the supplies tool's Info.plist without the bundle identifier"
[ "$(readlink "$stage/usr/bin/qvSuppliesTool")" = "$supplies" ] || fail "/usr/bin/qvSuppliesTool is no link to $supplies"
status=0
usage=$("$stage$supplies" 2>&1) || status=$?
[ "$status" -eq 206 ] || fail "the installed supplies tool ended with $status: $usage"
case "$usage" in *"Incorrect number of arguments. USAGE: qvSuppliesTool"*) ;; *) fail "no usage from the supplies tool: $usage" ;; esac

helper=$apps/KLDPrivilegedHelper
policy=/usr/share/polkit-1/actions/com.qv.printerutility.policy
[ "$(stat -c %a "$stage$helper" 2>/dev/null)" = 755 ] || fail "$helper is not 0755: $(stat -c %a "$stage$helper" 2>&1)"
[ "$(stat -c %a "$stage$policy" 2>/dev/null)" = 644 ] || fail "$policy is not 0644: $(stat -c %a "$stage$policy" 2>&1)"
paths=$(sed -n 's|.*<annotate key="org.freedesktop.policykit.exec.path">\(.*\)</annotate>.*|\1|p' "$stage$policy" | sort | uniq -c |
  sed 's/^ *//')
[ "$paths" = "2 $helper" ] || fail "the policy's two actions do not both name $helper: $paths"
grep -qaF "$helper" "$stage$helper" || fail "the helper does not hand $helper to pkexec"

plugin=$apps/qvSuppliesTool.app/Contents/PlugIns/SuppliesTool.plugin/Contents
[ -f "$stage$plugin/MacOS/SuppliesTool" ] && [ -f "$stage$plugin/Info.plist" ] || fail "no $plugin"

# Every installed program and library finds the libraries it needs among
# the installed ones, and none searches the build tree.
find "$stage" -type f | while IFS= read -r file; do
  if runpath=$(readelf -d "$file" 2>/dev/null | grep -E 'R(UN)?PATH') && [ -n "$runpath" ]; then
    case "$runpath" in *"$(cd "$build" && pwd -P)"*|*"$build"*) fail "${file#"$stage"} searches the build tree: $runpath" ;; esac
  fi
  if readelf -h "$file" >/dev/null 2>&1; then
    missing=$(env -u LD_LIBRARY_PATH ldd "$file" 2>&1 | grep 'not found' || true)
    [ -z "$missing" ] || fail "${file#"$stage"} misses $missing"
  fi
done

writable=$(find "$stage" -perm /022 ! -type l ! -type d; find "$stage$apps" "$stage/usr/share/polkit-1" -type d -perm /022)
[ -z "$writable" ] || fail "writable by others: $writable"
if [ "$(id -u)" -eq 0 ]; then
  foreign=$(find "$stage" ! -uid 0 -o ! -gid 0)
  [ -z "$foreign" ] || fail "not root's: $foreign"
fi
if command -v desktop-file-validate >/dev/null && [ -d "$stage/usr/share/applications" ]; then
  for entry in "$stage"/usr/share/applications/*.desktop; do
    [ -e "$entry" ] || continue
    desktop-file-validate "$entry" || fail "$entry"
  done
fi
echo "applications installed: $(cd "$stage" && find . -type f -o -type l | sort | tr '\n' ' ')"
