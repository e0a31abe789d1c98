# shellcheck shell=bash
# The filter environment the scheduler gives the queue's filter, for the
# measurements that run the job's program by hand (print-job.sh,
# pipe-holds.sh): sourced inside testsupport/cupsd/private-cupsd.sh with
# `work` naming the run's folder. The device's status comes from an idle
# printer's scenario; temporary files go to $work/tmp.
mkdir -p "${work:?}/tmp"
scenario=$work/idle.plist
cat > "$scenario" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>device-id</key><string>MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;</string>
<key>status</key><dict>
<key>device-serial-number</key><string>Drell0001</string>
<key>printer-state</key><string>kIdleState</string>
<key>printer-ready-for-begin-job</key><true/>
<key>should-continue-report-status</key><false/>
</dict></dict></plist>
PLIST
export PATH=/usr/bin:/bin CHARSET=utf-8 LANG=en.UTF-8 SOFTWARE=CUPS/2.4.2 CONTENT_TYPE=application/pdf
export PRINTER=$TRV_CUPSD_QUEUE IPP_PORT=${CUPS_SERVER##*:} DEVICE_URI=usb://Varnholt/Quenby CUPS_SERVERBIN=/usr/lib/cups
export CUPS_SERVERROOT=/etc/cups CUPS_DATADIR=/usr/share/cups CUPS_FONTPATH=/usr/share/cups/fonts CUPS_STATEDIR=/run/cups
export CUPS_REQUESTROOT=/var/spool/cups CUPS_DOCROOT=/usr/share/cups/doc-root FINAL_CONTENT_TYPE=application/vnd.cups-raster
export TMPDIR=$work/tmp TRV_DMF_SCENARIO=$scenario PPD=$TRV_CUPSD_ROOT/etc/ppd/$TRV_CUPSD_QUEUE.ppd
