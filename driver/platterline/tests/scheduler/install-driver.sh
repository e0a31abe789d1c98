# Sourced by the scheduler tests that run inside private-cupsd.sh: installs
# the driver as the install rule puts it (staged under the scheduler's
# folder), and links the staged program into the private ServerBin as the
# driver interface program and the filter. The caller sets `build` (the
# build tree) and `root` (TRV_CUPSD_ROOT). Sets `stage`, `serverbin`,
# `program` (the staged program) and `uri` (the model's driver URI).
stage=$root/stage
serverbin=$(cmake -L -N "$build" 2>/dev/null | sed -n 's/^TRV_CUPS_SERVERBIN:PATH=//p')
DESTDIR=$stage cmake --install "$build" --component platterline-driver >/dev/null || { echo "FAIL: install"; exit 1; }
link=$stage$serverbin/driver/QVPlatterline
program=$stage$(readlink "$link")
[ -x "$program" ] || { echo "FAIL: the driver link does not name the installed program"; exit 1; }
# The scheduler's own ServerBin gets the links, to a copy of the staged
# bundle whose folder names the vendor as the installed one does (the
# program takes the vendor folder of the PPD's paths from its own path:
# /opt/Printers/<vendor>/cups/Platterline.driver).
bundle=${program%/Contents/MacOS/*}
vendor=$(basename "$(dirname "$(dirname "$bundle")")")
mkdir -p "$root/$vendor/cups"
cp -a "$bundle" "$root/$vendor/cups/"
installed_program=$root/$vendor/cups/$(basename "$bundle")/Contents/MacOS/$(basename "$program")
install -d -o root -g root -m 0755 "$root/lib/driver"
ln -s "$installed_program" "$root/lib/driver/QVPlatterline"
ln -sf "$(dirname "$installed_program")/Platterline" "$root/lib/filter/Platterline"
# The scheduler asks its driver daemon for the models and PPDs.
ln -sf "$(cups-config --serverbin)/daemon/cups-driverd" "$root/lib/daemon/cups-driverd"
uri=QVPlatterline://Varnholt_Quenby
