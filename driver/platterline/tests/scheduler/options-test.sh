#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: what a user asks for in lp
# or over IPP reaches the disc. One table of cases; each case is one job on
# one of two like queues (two jobs print at once), and a queue whose default
# page size is the small disc. Each finished job's stream is decoded by
# trv-pcl and probed (probe-disc.py): the disc's page, no ink outside its
# ring or in its hole, the pages, copies and colours asked for; its log must
# hold no error, and the messages the case expects.
#   options-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST PROFILE_PATCH GROUP
# PROFILE_PATCH is trv-test-profile-patch: what a profile makes of a colour.
# GROUP names the cases this run prints (the groups below): the table runs
# as a few tests, a group each, so that they share the machine's cores.
set -uo pipefail
here=$(dirname "$0")
usage="usage: options-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST PROFILE_PATCH GROUP"
profile_patch=${6:?$usage}
group=${7:?$usage}
# shellcheck source=disc-queue.sh
source "$here/disc-queue.sh"

python3 "$here/make-test-pdf.py" "$out" || { echo "FAIL: cannot write the test PDFs"; exit 1; }
chmod 0644 "$out"/*.pdf
lanes=(optA optB)
for q in "${lanes[@]}"; do
  add_disc_queue "$q" "$out/$q.prn"
done
port=${CUPS_SERVER##*:}
export TRV_CUPSD_URI=ipp://127.0.0.1:$port/printers/optA

# The table: name | queue (a lane when empty) | how it is sent ("lp
# OPTIONS", "lp1 OPTION" for one option whose value holds spaces, "ipp
# DIAMETERS" for the ring as a text value over IPP) | file |
# what each page must show (probe-disc.py arguments; one ";"-separated
# entry per page) | the texts the job's log must hold ("|"-separated).
# The profile a job's media or choice picks is checked on the test patch's
# jobs: a page the patch fills whole shows stray ink as well as the label
# does, and one job of those options serves both checks. The profile of
# each media type at each quality with the label, the options alone, is
# print-matrix-test.sh's.
# A page's colour is probed 30 mm right of the disc's centre, in the ring.
# A job's raster goes through its media's profile, or the one chosen by
# hand, at both qualities: the best quality's too, asked of the rasterizer
# as RGB and given its W channel by the driver.
R='--at 90 60 red' G='--at 90 60 green' B='--at 90 60 blue'
R80='--at 70 40 red' B80='--at 70 40 blue'
icc=/opt/Printers/Varnholt/cups/Platterline.driver/Contents/Resources/ICCProfiles
cases=(
  "pagesize-120||lp -o PageSize=Disc120mm|label.pdf|--disc 120|"
  "media-120||lp -o media=Disc120mm|label.pdf|--disc 120|"
  "pagesize-80||lp -o PageSize=Disc80mm|pages.pdf|--disc 80 $R80;--disc 80;--disc 80 $B80|"
  "media-80||lp -o media=Disc80mm|label.pdf|--disc 80|"
  "media-custom-80||lp -o media=Custom.80x80mm|label.pdf|--disc 80|is the disc Disc80mm"
  "pagesize-custom-120||lp -o PageSize=Custom.340.17x340.17|label.pdf|--disc 120|is the disc Disc120mm"
  "default-80|opt80|lp|label.pdf|--disc 80|"
  "copies-collated||lp -n 2 -o collate=true|pages.pdf|--disc 120 $R;--disc 120 $G;--disc 120 $B;--disc 120 $R;--disc 120 $G;--disc 120 $B|"
  "pens-both-best||lp -o OutputMode=best|black.pdf|--disc 120 --at 90 60 black --black-plane inked|"
  "pens-color-only-best|optcmy|lp -o OutputMode=best|black.pdf|--disc 120 --at 90 60 black --black-plane empty|"
  "pens-color-only-normal|optcmy|lp|black.pdf|--disc 120 --at 90 60 black --black-plane empty|"
  "copies-uncollated||lp -n 2 -o collate=false|pages.pdf|--disc 120 $R;--disc 120 $R;--disc 120 $G;--disc 120 $G;--disc 120 $B;--disc 120 $B|"
  "page-ranges||lp -o page-ranges=2-3|pages.pdf|--disc 120 $G;--disc 120 $B|"
  "fit-to-page||lp -o fit-to-page|a4.pdf|--disc 120 --at 12 60 white --at 90 60 blue|"
  "gray-normal||lp -o TRVColorMode=grayscale|label.pdf|--disc 120 --gray|"
  "gray-best||lp -o TRVColorMode=grayscale -o OutputMode=best|label.pdf|--disc 120 --gray|"
  "gray-system||lp -o print-color-mode=monochrome|label.pdf|--disc 120 --gray|"
  "gray-system-best||lp -o print-color-mode=monochrome -o OutputMode=best|label.pdf|--disc 120 --gray|"
  "gray-system-queue|optmono|lp|label.pdf|--disc 120 --gray|"
  "gray-system-queue-color|optmono|lp -o print-color-mode=color|label.pdf|--disc 120|"
  "custom-inner-only||lp -o TRVClippingDiameters=Custom.400|label.pdf|--disc 120 --ring 40 118|No outer diameter of the printable area"
  "custom-ipp||ipp {inner=300 outer=1000}|label.pdf|--disc 120 --ring 30 100|"
  "custom-lp-collection||lp1 TRVClippingDiameters={inner=150 outer=600}|label.pdf|--disc 120 --ring 15 60|TRVClippingDiameters at the scheduler: {inner=150 outer=600}"
  "custom-swapped||ipp {inner=1000 outer=400}|label.pdf|--disc 120 --ring 40 100|are swapped"
  "custom-past-the-disc||ipp {inner=400 outer=1300}|label.pdf|--disc 120 --ring 40 118|(130.0 mm) is above the most the printer offers (120.0 mm)|own 118.0 mm is used"
  "custom-above||lp -o TRVClippingDiameters=Custom.2000|label.pdf|--disc 120 --ring 60 118|(200.0 mm) is above the most the printer offers (60.0 mm): 60.0 mm is used"
  "custom-negative||lp -o TRVClippingDiameters=Custom.-10|label.pdf|--disc 120 --ring 15 118|(-1.0 mm) is below the least the printer offers (15.0 mm): 15.0 mm is used"
  "custom-ipp-overflow||ipp {inner=-5 outer=99999999999}|label.pdf|--disc 120 --ring 15 118|(9999999999.9 mm) is above the most the printer offers (120.0 mm)|own 118.0 mm is used"
  "custom-inner-below||ipp {inner=100 outer=1000}|label.pdf|--disc 120 --ring 15 100|is below the least the printer offers (15.0 mm)"
  "profile-unknown-normal||lp -o TRVICCProfileId2=zzz|label.pdf|--disc 120|ICC Profile: $icc/QuenbyDiscMatte.icc"
  "patch-matte||lp -o MediaType=disc-matte|patch.pdf|--disc 120|ICC Profile: $icc/QuenbyDiscMatte.icc"
  "patch-glossy||lp -o TRVICCProfileId2=c|patch.pdf|--disc 120|ICC Profile: $icc/QuenbyDiscGlossy.icc"
  "custom-equal||ipp {inner=600 outer=600}|label.pdf|--disc 120 --ring 24 118|are equal"
  "patch-gamma18-normal|optg18|lp -o TRVICCProfileId2=c|patch.pdf|--disc 120|Colours through the profile $out/gamma18.icc"
  "patch-matte-best||lp -o MediaType=disc-matte -o OutputMode=best|patch.pdf|--disc 120|ICC Profile: $icc/QuenbyDiscMatte.icc|Colours through the profile $icc/QuenbyDiscMatte.icc"
  "patch-gamma18-best|optg18|lp -o TRVICCProfileId2=c -o OutputMode=best|patch.pdf|--disc 120|Colours through the profile $out/gamma18.icc"
)

# The groups, by case name; "profiles" is every case no other group names,
# so that a new row always runs. The cartridges' cases share the short
# copies group.
declare -A groups=(
  [sizes]='^(pagesize-|media-|default-|gray-|page-ranges$|fit-to-page$)'
  [copies]='^(copies-|pens-)'
  [diameters]='^custom-'
)
in_group() {  # case name
  local g
  if [ "$group" = profiles ]; then
    for g in "${groups[@]}"; do
      [[ $1 =~ $g ]] && return 1
    done
    return 0
  fi
  [ -n "${groups[$group]:-}" ] && [[ $1 =~ ${groups[$group]} ]]
}
[ "$group" = profiles ] || [ -n "${groups[$group]:-}" ] || { echo "FAIL: no group \"$group\""; exit 1; }
selected=()
for i in "${!cases[@]}"; do
  in_group "${cases[$i]%%|*}" && selected+=("$i")
done
[ ${#selected[@]} -gt 0 ] || { echo "FAIL: no case in the group \"$group\""; exit 1; }

# The other queues, each made only when a case of this run prints to it
# (making a queue of the driver's PPD runs the driver).
add_case_queue() {  # name
  case $1 in
    opt80)  # prints the small disc unless a job asks for another
      add_disc_queue opt80 "$out/opt80.prn"
      lpadmin -p opt80 -o PageSize=Disc80mm || fail "lpadmin -o PageSize=Disc80mm" ;;
    optmono)  # prints grey unless a job asks for colour, by the system's switch
      add_disc_queue optmono "$out/optmono.prn"
      lpadmin -p optmono -o print-color-mode-default=monochrome ||
        fail "lpadmin -o print-color-mode-default=monochrome" ;;
    optcmy)  # its printer holds the tri-colour cartridge only
      add_disc_queue optcmy "$out/optcmy.prn"
      lpadmin -p optcmy -o QVPenConfig=color-only || fail "lpadmin -o QVPenConfig=color-only" ;;
    optg18)
      # Its glossy profile is a test profile of gamma 1.8: the shipped two
      # have the same colours, so the patch cases need one that differs.
      "$profile_patch" --gamma 1.8 "$out/gamma18.icc" && chmod 0644 "$out/gamma18.icc" || fail "cannot write a test profile"
      sed "s|\"[^\"]*/QuenbyDiscGlossy.icc\"|\"$out/gamma18.icc\"|" "$root/etc/ppd/optA.ppd" >"$out/optg18.ppd"
      grep -q "gamma18.icc" "$out/optg18.ppd" || fail "no glossy profile in the queue's PPD"
      add_disc_queue optg18 "$out/optg18.prn" "$out/optg18.ppd" ;;
    *) fail "no queue \"$1\" to make" ;;
  esac
}
declare -A made
for i in "${selected[@]}"; do
  IFS='|' read -r _ queue _ <<<"${cases[$i]}"
  [ -n "$queue" ] && [ -z "${made[$queue]:-}" ] || continue
  add_case_queue "$queue"
  made[$queue]=1
done

submit() {  # queue, how, file: prints the job id
  local queue=$1 how=$2 file=$out/$3
  if [[ $how == lp1\ * ]]; then
    # One option whose value holds spaces (a collection).
    lp -d "$queue" -o "${how#lp1 }" "$file" | job_id
  elif [[ $how == ipp\ * ]]; then
    ipptool -c -d file="$file" -d diameters="${how#ipp }" \
      "ipp://127.0.0.1:$port/printers/$queue" "$here/print-diameters.test" 2>/dev/null | tail -n 1
  else
    # shellcheck disable=SC2086  # the options are words
    lp -d "$queue" ${how#lp} "$file" | job_id
  fi
}

# dpi LISTING: the stream's resolution.
dpi() {
  sed -n 's/^ *[0-9]*  ESC\*t\([0-9]*\)R$/\1/p' "$1" | head -n 1
}

check() {  # case index, job id
  local name queue how file pages expect
  IFS='|' read -r name queue how file pages expect <<<"${cases[$1]}"
  local id=$2 rec=$out/$name.prn listing=$out/$name.txt
  local errors text texts
  errors=$(job_errors "$id")
  if [ -n "$errors" ]; then
    echo "FAIL: $name: errors in the log of job $id: $(head -3 <<<"$errors")"
    return 1
  fi
  # The job's lines are read whole first: grep -q on a pipe would end the
  # reader early, and pipefail would count its broken pipe as no match.
  local lines
  lines=$(grep -a "\[Job $id\]" "$log")
  IFS='|' read -ra texts <<<"$expect"
  for text in ${texts[@]+"${texts[@]}"}; do
    grep -qF -- "$text" <<<"$lines" && continue
    echo "FAIL: $name: the log of job $id does not say \"$text\""
    grep -i "icc\|color manager\|argv\[5\]\|PPD" <<<"$lines" | head -8
    return 1
  done
  "$trv_pcl" --png "$out/$name" "$rec" >"$listing" 2>&1 || { echo "FAIL: $name: trv-pcl: $(tail -3 "$listing")"; return 1; }
  local want d n=0 bad=0
  IFS=';' read -ra want <<<"$pages"
  d=$(dpi "$listing")
  while [ -e "$out/$name-page$((n + 1))-plane0.png" ]; do n=$((n + 1)); done
  [ "$n" -eq ${#want[@]} ] || { echo "FAIL: $name: $n pages, not ${#want[@]}"; return 1; }
  for p in $(seq 1 "$n"); do
    # shellcheck disable=SC2086  # the probe's arguments are words
    python3 "$here/probe-disc.py" --dpi "$d" ${want[$((p - 1))]} "$out/$name-page$p"-plane*.png |
      sed "s/^FAIL: /FAIL: $name page $p: /"
    [ "${PIPESTATUS[0]}" -eq 0 ] || bad=1
  done
  return "$bad"
}

# Runs the table: at most one job per queue at a time (a queue records
# into one file); each finished job's record is kept under the case's name
# and probed while the next jobs print. A job gets 240 s; the first job the
# scheduler stops, or that logs an error, ends the run.
declare -A busy  # queue -> "index:id:started"
probes=()
declare -A job
pending=("${selected[@]}")
while [ ${#pending[@]} -gt 0 ] || [ ${#busy[@]} -gt 0 ]; do
  rest=()
  for i in ${pending[@]+"${pending[@]}"}; do
    IFS='|' read -r name queue how file _ <<<"${cases[$i]}"
    if [ -z "$queue" ]; then
      for q in "${lanes[@]}"; do
        [ -z "${busy[$q]:-}" ] && { queue=$q; break; }
      done
    fi
    if [ -z "$queue" ] || [ -n "${busy[$queue]:-}" ]; then
      rest+=("$i")
      continue
    fi
    rm -f "$out/$queue.prn"
    id=$(submit "$queue" "$how" "$file")
    if [ -z "$id" ]; then
      fail "$name: no job id"
      continue
    fi
    job[$name]=$id
    busy[$queue]="$i:$id:$SECONDS"
  done
  pending=(${rest[@]+"${rest[@]}"})
  for queue in "${!busy[@]}"; do
    IFS=: read -r i id started <<<"${busy[$queue]}"
    name=${cases[$i]%%|*}
    s=$(job_state "$id")
    end_run_if_job_failed "$name" "$id" "$s"
    if [[ $s =~ $job_ended ]]; then
      unset "busy[$queue]"
      mv "$out/$queue.prn" "$out/$name.prn" 2>/dev/null || { fail "$name: nothing recorded"; continue; }
      { check "$i" "$id"; echo "probe ended $?"; } >"$out/probe-$i.txt" 2>&1 &
      probes+=("$!")
    elif [ $((SECONDS - started)) -gt 240 ]; then
      unset "busy[$queue]"
      fail "$name: job $id not ended ($s)"
      cancel "$id" 2>/dev/null
    fi
  done
  wait_job_event 2
done
wait ${probes[@]+"${probes[@]}"}

for i in "${selected[@]}"; do
  [ -e "$out/probe-$i.txt" ] || continue
  if ! grep -qx "probe ended 0" "$out/probe-$i.txt"; then
    grep -v "^probe ended" "$out/probe-$i.txt"
    failures=$((failures + 1))
  fi
done

# What a CUPS user sees of the jobs: each job's completed impressions are its
# pages.
for i in "${selected[@]}"; do
  IFS='|' read -r name _ _ _ pages _ <<<"${cases[$i]}"
  id=${job[$name]:-}
  [ -n "$id" ] || continue
  IFS=';' read -ra want <<<"$pages"
  done_pages=$(ipptool -c -d job="$id" "$TRV_CUPSD_URI" "$here/job-impressions.test" 2>/dev/null | tail -n 1)
  [ "$done_pages" = "${#want[@]}" ] || fail "$name: job $id reports $done_pages impressions, not ${#want[@]}"
done

# Grey says so in the stream: its colour-mode command differs from the
# colour job's at the same quality.
# ESC*o3W with 0x0B 0x01 then the mode: 0 colour, else a grey mode.
mode() {
  python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); i = d.find(b"\x1b*o3W\x0b\x01"); print(d[i + 7] if i >= 0 else "")' "$out/$1.prn"
}
for name in pagesize-120 gray-system-queue-color; do
  in_group "$name" || continue
  [ "$(mode "$name")" = 0 ] || fail "$name: colour mode \"$(mode "$name")\", not colour (0)"
done
for name in gray-normal gray-best gray-system gray-system-best gray-system-queue; do
  in_group "$name" || continue
  m=$(mode "$name")
  [ -n "$m" ] && [ "$m" != 0 ] || fail "$name: colour mode \"$m\", not grey"
done

# A custom size prints as the disc of that size: its page command.
page_command() {  # case name
  sed -n 's/^ *[0-9]*  \(ESC&l[-+0-9]*A\)$/\1/p' "$out/$1.txt" | head -n 1
}
for pair in media-custom-80:media-80 pagesize-custom-120:pagesize-120; do
  a=${pair%%:*} b=${pair#*:}
  in_group "$a" || continue
  [ -n "$(page_command "$b")" ] && [ "$(page_command "$a")" = "$(page_command "$b")" ] ||
    fail "$a: page command \"$(page_command "$a")\", not $b's \"$(page_command "$b")\""
done

# A size no disc has is refused: the job ends unprinted, and its message,
# as cupsd holds it, names the size; the queue stays enabled.
if in_group media-custom-refused; then
  id=$(lp -d optA -o media=Custom.100x100mm "$out/label.pdf" | job_id)
  state=$(wait_state "$id" "$job_ended") || fail "media-custom-refused: job $id did not end: $state"
  [ "$state" = completed ] && fail "media-custom-refused: job $id completed"
  message=$(ipptool -c -d job="$id" "$TRV_CUPSD_URI" "$here/job-message.test" 2>/dev/null | tail -n 1 | tr -d '\\')
  [[ $message == *'"Custom.100x100mm" (100.0 x 100.0 mm) is no disc this printer prints'* ]] ||
    fail "media-custom-refused: job $id's state and message: $message"
  lpstat -p optA | grep -q disabled && fail "media-custom-refused: the queue was disabled: $(lpstat -p optA)"
  cancel "$id" 2>/dev/null
fi

# What a job prints other than asked is said in its message, as cupsd holds
# it once the job is done: glossy media at normal quality (a pair the
# model's rules forbid), a plain-text file whose lines miss the disc's ring.
if in_group said-substitutions; then
  printf 'Hi\n' >"$out/text.txt"  # a word at the page's top left corner, off the ring
  chmod 0644 "$out/text.txt"
  said=("lp -o MediaType=disc-glossy|label.pdf|is not printed at the quality \"normal\" (the printer's rules forbid it): printed as \"disc-matte\""
        "lp|text.txt|Page 1 prints nothing: nothing of it lies on the disc's printable ring")
  for c in "${said[@]}"; do
    IFS='|' read -r how file want <<<"$c"
    # shellcheck disable=SC2086  # the options are words
    id=$(lp -d optA ${how#lp} "$out/$file" | job_id)
    state=$(wait_state "$id" "$job_ended") || fail "$how $file: job $id did not end: $state"
    message=$(ipptool -c -d job="$id" "$TRV_CUPSD_URI" "$here/job-message.test" 2>/dev/null | tail -n 1 | tr -d '\\')
    [[ $message == "completed,"*"$want"* ]] || fail "$how $file: job $id's state and message: $message"
  done
fi

# The test patch through two profiles: its decoded colours differ by what
# the two profiles make of the patch's colour (lcms2, on the profile files
# the jobs' logs name). Tolerance: 2 levels a component, each decoded
# colour being within the one level the colour compression may lose of the
# raster's and the prediction rounded to whole levels.
patch_rgb="51 153 102"  # make-test-pdf.py's patch, 0.2 0.6 0.4
profile_of() {  # case name: the profile file its job's log names
  grep -a "\[Job ${job[$1]:-none}\]" "$log" | sed -n 's/.*ICC Profile: \(.*\.icc\)$/\1/p' | head -n 1
}
decoded() {  # case name: the mean colour of a 10 mm square in the ring
  python3 - "$here" "$out/$1-page1-plane"*.png <<'EOF'
import importlib.util, os, sys
spec = importlib.util.spec_from_file_location("probe_label", os.path.join(sys.argv[1], "probe-label.py"))
probe = importlib.util.module_from_spec(spec)
spec.loader.exec_module(probe)
png = probe.load_libpng()
rgb = [p for p in (probe.Plane(png, path) for path in sys.argv[2:]) if not p.is_black][0]
sums, n = [0, 0, 0], 0
for y in range(550, 650, 5):
    for x in range(850, 950, 5):
        seen = rgb.at(x / 10, y / 10)
        if seen is None:
            sys.exit(f"no colour at {x / 10},{y / 10} mm")
        sums = [s + c for s, c in zip(sums, seen)]
        n += 1
print(" ".join(str(round(s / n)) for s in sums))
EOF
}
check_profiles() {  # two case names
  local p1 p2 want1 want2 got1 got2
  p1=$(profile_of "$1") && p2=$(profile_of "$2") && [ -n "$p1" ] && [ -n "$p2" ] ||
    { fail "$1, $2: no profile in their jobs' logs"; return; }
  # shellcheck disable=SC2086  # three numbers
  { want1=$("$profile_patch" $patch_rgb "$p1") && want2=$("$profile_patch" $patch_rgb "$p2"); } ||
    { fail "$1, $2: trv-test-profile-patch failed on $p1, $p2"; return; }
  { got1=$(decoded "$1") && got2=$(decoded "$2"); } || { fail "$1, $2: cannot read the decoded patch"; return; }
  local -a w1 w2 g1 g2
  read -ra w1 <<<"$want1"; read -ra w2 <<<"$want2"; read -ra g1 <<<"$got1"; read -ra g2 <<<"$got2"
  local c predicted seen off
  for c in 0 1 2; do
    predicted=$((w2[c] - w1[c])) seen=$((g2[c] - g1[c]))
    off=$((seen - predicted))
    if [ "${off#-}" -gt 2 ]; then
      fail "$1 -> $2: the patch's component $c changes by $seen ($got1 -> $got2), the profiles predict $predicted ($want1 -> $want2)"
    fi
  done
  echo "patch $patch_rgb: $1 ${p1##*/} decoded $got1 (predicted $want1); $2 ${p2##*/} decoded $got2 (predicted $want2)"
}
if in_group patch-matte; then
  check_profiles patch-matte patch-glossy
  check_profiles patch-matte patch-gamma18-normal
  check_profiles patch-matte-best patch-gamma18-best
fi

[ "$failures" -eq 0 ] && echo "all passed: ${#selected[@]} cases of the group $group"
exit "$failures"
