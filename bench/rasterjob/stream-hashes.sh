#!/usr/bin/env bash
# The job's streams of a table of jobs, as hashes: the sample
# label at both qualities and with the options the scheduler tests ask for
# (disc sizes, copies, page ranges, grey, profiles, ring diameters), the
# option tests' documents, a document of 20 copies of the label, a disc
# with a band of white inside its ring and the photo-like label of
# make-photo-label.py (noise in every row: the encoder's literal paths).
# Each
# job runs as print-job.sh runs it (the PDF on standard input, the filter
# environment, the queue's PPD read from the scheduler), so that a change of
# the page work or the start-up is checked to leave every stream byte for
# byte as it was. The clock the stream carries (the job's name and time
# stamp, to the second; the born-on date as hex seconds and as minutes) is
# blanked before hashing. Runs inside
# testsupport/cupsd/private-cupsd.sh, as print-job.sh:
#   private-cupsd.sh --port 8706 --filter JOB --ppd tools/trv-ppd/varnholt-quenby.ppd \
#     -- bench/rasterjob/stream-hashes.sh JOB data/samples/disc-label.pdf [HASHES]
# Prints "NAME SHA256" a job; with HASHES (a file of such lines, such as
# bench/rasterjob/stream-hashes.txt) it compares them and fails when a job's
# stream differs or has no line. TRV_HASH_CASES (a regular expression)
# picks jobs by name; TRV_HASH_WORK keeps the streams in that folder.
# The table takes about two minutes of one core.
set -euo pipefail
job=$1
pdf=$2
expected=${3:-}
here=$(cd "$(dirname "$0")" && pwd)
work=${TRV_HASH_WORK:-$TRV_CUPSD_ROOT/out/hashes}
mkdir -p "$work/tmp"
scenario=$work/idle.plist
cp "$here/../../driver/platterline/tests/scheduler/idle-printer.plist" "$scenario"
python3 "$here/../../driver/platterline/tests/scheduler/make-test-pdf.py" "$work"
cp "$pdf" "$work/label.pdf"
# A disc of colour with a band of white across it, inside the ring: white
# that the ring's mask does not make.
python3 - "$here/../../driver/platterline/tests/scheduler/make-test-pdf.py" "$work/band.pdf" <<'PDF'
import importlib.util, sys
spec = importlib.util.spec_from_file_location("make_test_pdf", sys.argv[1])
make = importlib.util.module_from_spec(spec)
spec.loader.exec_module(make)
d = make.DISC
open(sys.argv[2], "wb").write(make.pdf([(d, d, f"0.2 0.6 0.4 rg 0 0 {d} {d} re f 1 1 1 rg 0 150 {d} 40 re f")]))
PDF
python3 "$here/make-photo-label.py" "$work/photo.pdf"
copies=()
for _ in $(seq 20); do copies+=("$pdf"); done
pdfunite "${copies[@]}" "$work/pages20.pdf"
# The profiles the queue's PPD names, from the driver bundle the program
# belongs to.
bundle=$(cd "$(dirname "$job")/.." && pwd)
ppd=$work/queue.ppd
sed "s|\"/opt/Printers/[^\"]*/ICCProfiles/|\"$bundle/Resources/ICCProfiles/|" \
  "$TRV_CUPSD_ROOT/etc/ppd/$TRV_CUPSD_QUEUE.ppd" > "$ppd"

export PATH=/usr/bin:/bin CHARSET=utf-8 LANG=en.UTF-8 SOFTWARE=CUPS/2.4.2 CONTENT_TYPE=application/pdf
export PRINTER=$TRV_CUPSD_QUEUE IPP_PORT=${CUPS_SERVER##*:} DEVICE_URI=usb://Varnholt/Quenby CUPS_SERVERBIN=/usr/lib/cups
export CUPS_SERVERROOT=/etc/cups CUPS_DATADIR=/usr/share/cups CUPS_FONTPATH=/usr/share/cups/fonts CUPS_STATEDIR=/run/cups
export CUPS_REQUESTROOT=/var/spool/cups CUPS_DOCROOT=/usr/share/cups/doc-root FINAL_CONTENT_TYPE=application/vnd.cups-raster
export TMPDIR=$work/tmp TRV_DMF_SCENARIO=$scenario PPD=$ppd TZ=UTC

# name | copies | options (argv[5]) | document
cases=(
  "label-normal|1||label.pdf"
  "label-best|1|OutputMode=best|label.pdf"
  "pages20-normal|1||pages20.pdf"
  "pagesize-80|1|PageSize=Disc80mm|pages.pdf"
  "media-80|1|media=Disc80mm|label.pdf"
  "media-custom-80|1|media=Custom.80x80mm|label.pdf"
  "pagesize-custom-120|1|PageSize=Custom.340.17x340.17|label.pdf"
  "copies-collated|2|collate=true|pages.pdf"
  "copies-uncollated|2|collate=false|pages.pdf"
  "page-ranges|1|page-ranges=2-3|pages.pdf"
  "fit-to-page|1|fit-to-page|a4.pdf"
  "gray-normal|1|TRVColorMode=grayscale|label.pdf"
  "gray-best|1|TRVColorMode=grayscale OutputMode=best|label.pdf"
  "gray-system|1|print-color-mode=monochrome|label.pdf"
  "gray-system-best|1|print-color-mode=monochrome OutputMode=best|label.pdf"
  "custom-inner-only|1|TRVClippingDiameters=Custom.400|label.pdf"
  "custom-collection|1|TRVClippingDiameters={inner=150 outer=600}|label.pdf"
  "custom-swapped|1|TRVClippingDiameters={inner=1000 outer=400}|label.pdf"
  "custom-above|1|TRVClippingDiameters=Custom.2000|label.pdf"
  "custom-equal|1|TRVClippingDiameters={inner=600 outer=600}|label.pdf"
  "profile-matte-normal|1|MediaType=disc-matte|label.pdf"
  "profile-chosen-normal|1|TRVICCProfileId2=c|label.pdf"
  "profile-glossy-best|1|MediaType=disc-glossy OutputMode=best|label.pdf"
  "patch-matte-best|1|MediaType=disc-matte OutputMode=best|patch.pdf"
  "glossy-normal|1|MediaType=disc-glossy|label.pdf"
  "white-band-normal|1||band.pdf"
  "white-band-best|1|OutputMode=best|band.pdf"
  "photo-normal|1||photo.pdf"
  "photo-best|1|OutputMode=best|photo.pdf"
)
if [ -n "${TRV_HASH_CASES:-}" ]; then
  selected=()
  for c in "${cases[@]}"; do
    [[ ${c%%|*} =~ $TRV_HASH_CASES ]] && selected+=("$c")
  done
  cases=("${selected[@]}")
fi

# The stream with the clock blanked: every second and minute (and hex
# second) from the job's start to its end.
blanked_hash() {  # stream, first second, last second
  python3 - "$@" <<'EOF'
import hashlib, sys, time
data = open(sys.argv[1], "rb").read()
# Whole seconds first: a minute's text is the start of a second's.
for form in ("%Y%m%d%H%M%S", "%Y%m%d%H%M"):
    for t in range(int(sys.argv[2]), int(sys.argv[3]) + 1):
        text = time.strftime(form, time.gmtime(t)).encode()
        data = data.replace(text, b"#" * len(text))
for t in range(int(sys.argv[2]), int(sys.argv[3]) + 1):
    text = b"%08x" % t
    data = data.replace(text, b"#" * len(text))
print(hashlib.sha256(data).hexdigest())
EOF
}

failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r name n options doc <<<"$c"
  started=$(date +%s)
  if ! "$job" 1 hashes "$name" "$n" "$options" < "$work/$doc" > "$work/$name.prn" 2> "$work/$name.log"; then
    echo "stream-hashes: $name: the job failed:" >&2
    grep -a '^ERROR' "$work/$name.log" | tail -n 5 >&2
    exit 1
  fi
  line="$name $(blanked_hash "$work/$name.prn" "$started" "$(date +%s)")"
  echo "$line"
  if [ -n "$expected" ]; then
    want=$(grep -m1 "^$name " "$expected" || true)
    if [ "$want" != "$line" ]; then
      echo "stream-hashes: $name: the stream differs (want \"${want:-no line}\")" >&2
      failed=1
    fi
  fi
done
exit "$failed"
