# shellcheck shell=bash
# The suite installed into a private root, as on a user's machine: sourced
# (bash) by the test installed_suite (installed-suite.sh) and by the
# selector's demonstration, in a mount namespace of their own.
#
# private_root WORK: an overlay of the machine's own root at WORK/root,
# whose changes lie in WORK/layers/upper (a tmpfs), with the machine's /dev
# and /sys, a /proc, and a /tmp and /run of its own; sets root, and share
# (/tmp/share there, the folder for what the root's programs are given).
private_root() {
  mkdir -p "$1/layers"
  mount -t tmpfs -o mode=0755 tmpfs "$1/layers"
  mkdir -p "$1/layers/upper" "$1/layers/work" "$1/root"
  root=$1/root
  mount -t overlay overlay -o "lowerdir=/,upperdir=$1/layers/upper,workdir=$1/layers/work" "$root" ||
    { echo "FAIL: no overlay of / (overlayfs)"; exit 1; }
  mount --rbind /dev "$root/dev"
  mount -t proc proc "$root/proc"
  mount --rbind /sys "$root/sys"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  mount -t tmpfs -o mode=0755 tmpfs "$root/run"
  mkdir -p "$root/tmp/home" "$root/tmp/runtime" "$root/tmp/share"
  chmod 0700 "$root/tmp/runtime"
  share=/tmp/share
}

# exec_in_root COMMAND...: becomes COMMAND in the private root, in the
# environment of a user's session there: DISPLAY (display), the simulated
# USB bus's scenario ($share/usb.plist), and CUPS_SERVER only when
# CUPS_SERVER_OF_ROOT names one. in_root COMMAND...: runs it there.
exec_in_root() {
  exec chroot "$root" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/tmp/home \
    XDG_RUNTIME_DIR=/tmp/runtime LANG=C.UTF-8 DISPLAY="${display:-}" TRV_USB_SCENARIO="$share/usb.plist" \
    ${CUPS_SERVER_OF_ROOT:+CUPS_SERVER=$CUPS_SERVER_OF_ROOT} "$@"
}
in_root() { (exec_in_root "$@"); }

# install_packages PACKAGES LOG: the driver's and the applications'
# packages of the folder PACKAGES (as cpack names them) installed in the
# root with dpkg, its output added to LOG; fails as dpkg does.
install_packages() {
  cp "$1/platterline-driver_1.0.0_amd64.deb" "$1/platterline-applications_1.0.0_amd64.deb" "$root$share/"
  in_root dpkg --log=/tmp/dpkg.log -i "$share/platterline-driver_1.0.0_amd64.deb" \
    "$share/platterline-applications_1.0.0_amd64.deb" >>"$2" 2>&1
}

# hide_trees FOLDER...: each folder, as the root's programs see it, an empty
# one (the build tree, the checkout).
hide_trees() {
  local tree
  for tree in "$@"; do
    [ -d "$root$tree" ] && mount -t tmpfs -o size=1m,mode=0755 tmpfs "$root$tree"
  done
  return 0
}

# desktop_command NAME: the command of the installed desktop entry NAME.
desktop_command() { sed -n 's/^Exec=//p' "$root/usr/share/applications/$1.desktop"; }

# usb_printer FILE DEVICE-ID: the scenario of the simulated USB bus with the
# disc printer of that device ID (its serial number USB1), which answers
# the disc task's questions in the order it asks them.
usb_printer() {
  {
    echo '<?xml version="1.0" encoding="UTF-8"?>'
    echo '<plist version="1.0"><dict><key>Devices</key><array><dict>'
    echo '<key>VendorID</key><integer>4660</integer><key>ProductID</key><integer>22136</integer>'
    echo '<key>Manufacturer</key><string>Varnholt</string><key>Product</key><string>Quenby</string>'
    echo "<key>SerialNumber</key><string>USB1</string><key>DeviceID</key><string>$2</string>"
    echo "<key>DeviceIDs</key><array><string>$2</string></array>"
    echo '<key>Interfaces</key><array><dict><key>Number</key><integer>0</integer>'
    echo '<key>Class</key><integer>7</integer><key>Subclass</key><integer>1</integer><key>Protocol</key><integer>2</integer>'
    echo '<key>Endpoints</key><array><dict><key>Address</key><integer>129</integer><key>MaxPacketSize</key><integer>512</integer></dict>'
    echo '<dict><key>Address</key><integer>1</integer><key>MaxPacketSize</key><integer>512</integer></dict></array></dict></array>'
    echo '<key>Reads</key><array>'
    for answer in $'@PJL INQUIRE DISCOFFSETS\r\nTOP=47\r\nLEFT=-28\r\n\f' \
      $'@PJL INQUIRE DISCDIAMETERS\r\nINNER=230\r\nOUTER=1170\r\n\f' \
      $'@PJL INQUIRE DISCFACTORYOFFSETS\r\nTOP=0\r\nLEFT=0\r\n\f'; do
      echo "<dict><key>Data</key><data>$(printf '%s' "$answer" | base64 -w0)</data></dict>"
      echo '<dict><key>Timeout</key><true/></dict>'
    done
    echo '</array></dict></array></dict></plist>'
  } >"$1"
}
