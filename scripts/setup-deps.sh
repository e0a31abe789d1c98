#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the tools need.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config python3
  clang libclang-rt-14-dev
  # The linker of the clang builds (scripts/test.sh).
  lld
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libcups2-dev libcupsimage2-dev
  # The private scheduler of the tests, the PPD checker and pdftoraster.
  cups-daemon cups-client cups-filters cups-ipp-utils
  # cups-driverd: the scheduler lists and installs the driver's PPDs.
  cups
  # cupstestppd over the staged driver where user namespaces are not allowed.
  fakeroot
  libplist-dev libxml2-dev libboost-dev zlib1g-dev libssl-dev
  # The USB layer of the device-access library (platform/usb).
  libusb-1.0-0-dev
  # umockdev-run: the libusb side enumerates a made-up printer.
  umockdev
  # The 1284.4 daemon's sleep and wake notices (logind on the system bus);
  # its tests run a private bus.
  libdbus-1-dev dbus-daemon
  # trv-pcl writes its pictures as PNG.
  libpng-dev
  # pdfunite: the whole-job benchmark's document of many pages
  # (bench/rasterjob/print-job.sh).
  poppler-utils
  # The driver converts a page's RGB rows through the job's colour profile
  # (driver/raster); the options test checks what two profiles predict.
  liblcms2-dev
  cppcheck
  # The format check of every C and C++ file (scripts/format-tree.sh).
  clang-format
  # The selection framework: SNMP queries of network printers, Bonjour
  # resolution; snmpd is the agent of its SNMP test.
  libsnmp-dev snmpd libavahi-client-dev avahi-daemon avahi-utils
  # The privileged helper's test through the real pkexec and polkitd.
  pkexec polkitd
  # The applications: Qt 6 Widgets (QTest comes with it, libqt6test6); the
  # image formats the bundles' TIFF and ICNS resources need; the check of
  # the desktop entries.
  qt6-base-dev qt6-image-formats-plugins desktop-file-utils
  # The applications' demonstrations: a virtual X server, typed input and
  # screenshots (xwd).
  xvfb xdotool x11-apps twm
  # The check that the demonstrations' session starts no message bus.
  strace
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The scheduler tests run a private cupsd (testsupport/cupsd); a system
# scheduler that the cups packages may have started is stopped and disabled.
# With TRV_SETUP_KEEP_SYSTEM_CUPSD set (the main job), only one that this run
# installed: a scheduler that was there before is left alone.
if [ -n "${TRV_SETUP_KEEP_SYSTEM_CUPSD:-}" ] && [[ " ${missing[*]-} " != *" cups-daemon "* ]]; then
  exit 0
fi
if command -v systemctl >/dev/null 2>&1 && systemctl is-enabled cups.service >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO systemctl disable --now cups.service cups.socket cups.path >/dev/null 2>&1 || true
fi
if [ -x /etc/init.d/cups ] && /etc/init.d/cups status >/dev/null 2>&1; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO /etc/init.d/cups stop >/dev/null 2>&1 || true
  $SUDO update-rc.d cups disable >/dev/null 2>&1 || true
fi
