#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: the sample label printed
# with every print quality and every media type the disc printer's queue
# offers, and with a custom inner diameter of the disc. Each case has a
# queue of its own, recording into a file of its own; at most two jobs run at
# once. Each job must complete without an error line in the scheduler's log; its stream, decoded
# by trv-pcl, must show the label inside the ring (probe-label.py) and carry
# the quality, resolution and media type asked for.
#   print-matrix-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST
set -uo pipefail
here=$(dirname "$0")
# shellcheck source=disc-queue.sh
source "$here/disc-queue.sh"

add_disc_queue disc "$out/disc.prn"
ppd=$root/etc/ppd/disc.ppd
icc=/opt/Printers/Varnholt/cups/Platterline.driver/Contents/Resources/ICCProfiles

mapfile -t qualities < <(ppd_choices OutputMode | tr ' ' '\n' | grep .)
mapfile -t media < <(ppd_choices MediaType | tr ' ' '\n' | grep .)
[ ${#qualities[@]} -ge 2 ] || fail "the queue offers ${#qualities[@]} print qualities"
[ ${#media[@]} -ge 2 ] || fail "the queue offers ${#media[@]} media types"
# Quality and media type pairs the PPD forbids ("*UIConstraints: *OutputMode
# Q *MediaType M"): the driver must still print, with a pair it allows.
constrained() {
  grep -qx "\*UIConstraints: \*OutputMode $1 \*MediaType $2" "$ppd" ||
    grep -qx "\*UIConstraints: \*MediaType $2 \*OutputMode $1" "$ppd"
}

# A case: name, the ring's diameters in mm for the probes, how it is sent.
cases=()
ring=()
how=()
for q in "${qualities[@]}"; do
  for m in "${media[@]}"; do
    cases+=("$q-$m")
    ring+=("24 118")
    how+=("lp -o OutputMode=$q -o MediaType=$m")
  done
done
# A custom inner diameter (40 mm; the outer one stays the printer's 118 mm).
# The PPD offers it as the custom choice of TRVClippingDiameters with two
# parameters, inner and outer. lp's form for it,
# -o 'TRVClippingDiameters={inner=400 outer=1180}', is sent as a collection,
# and cupsd 2.4 does not hand collection values to filters: the option is
# lost on the way. The same value as text, as lp sends any other option,
# reaches the filter and the page header.
cases+=(custom-inner)
ring+=("40 118")
how+=("ipp {inner=400 outer=1180}")
# lp's one-value custom form (the inner diameter alone) and the other ring
# corrections are cases of options-test.sh.

for name in "${cases[@]}"; do
  add_disc_queue "$name" "$out/$name.prn" "$ppd"
done

submit() {  # case index: prints the job id
  local name=${cases[$1]} h=${how[$1]}
  if [[ $h == ipp\ * ]]; then
    ipptool -c -d file="$out/label.pdf" -d diameters="${h#ipp }" \
      "ipp://127.0.0.1:${CUPS_SERVER##*:}/printers/$name" "$here/print-diameters.test" 2>/dev/null | tail -n 1
  else
    # shellcheck disable=SC2086  # the options are words
    lp -d "$name" ${h#lp } "$out/label.pdf" | job_id
  fi
}

# stream_command LISTING PATTERN: the number of the stream's first such command
# (trv-pcl lists each with its offset: "  294  ESC&l20M").
stream_command() {
  sed -n "s/^ *[0-9]*  $2\$/\1/p" "$1" | head -n 1
}

probe() {  # case index
  local name=${cases[$1]} rec=$out/${cases[$1]}.prn flags=()
  "$trv_pcl" --png "$out/$name" "$rec" >"$out/$name.txt" 2>&1 || { echo "FAIL: $name: trv-pcl: $(tail -3 "$out/$name.txt")"; return 1; }
  [ -e "$out/$name-page2-plane0.png" ] && { echo "FAIL: $name: more than one page"; return 1; }
  # At best quality the black of the label is printed with black ink: the
  # job asks pdftoraster for RGB and adds the W channel of the PPD's "RGBW"
  # colour model itself.
  [[ $name == best-* ]] && flags+=(--black-ink)
  # shellcheck disable=SC2086  # two numbers
  python3 "$here/probe-label.py" --ring ${ring[$1]} ${flags[@]+"${flags[@]}"} "$out/$name"-page1-plane*.png |
    sed "s/^FAIL: /FAIL: $name: /"
  return "${PIPESTATUS[0]}"
}

# At most two jobs at once; each gets 240 s (a best-quality page under the
# sanitizers on a loaded machine takes about a minute). A finished job's
# stream is decoded and probed while the next ones print. The first job the
# scheduler stops, or that logs an error, ends the run.
declare -A job state
probes=()
running=()
next=0
while [ "$next" -lt ${#cases[@]} ] || [ ${#running[@]} -gt 0 ]; do
  while [ ${#running[@]} -lt 2 ] && [ "$next" -lt ${#cases[@]} ]; do
    id=$(submit "$next")
    name=${cases[$next]}
    if [ -z "$id" ]; then
      fail "$name: no job id"
    else
      job[$name]=$id
      running+=("$next:$id:$SECONDS")
    fi
    next=$((next + 1))
  done
  still=()
  for r in "${running[@]}"; do
    IFS=: read -r i id started <<<"$r"
    s=$(job_state "$id")
    end_run_if_job_failed "${cases[$i]}" "$id" "$s"
    if [[ $s =~ $job_ended ]]; then
      state[${cases[$i]}]=$s
      if [ "$s" = completed ] && [ -s "$out/${cases[$i]}.prn" ]; then
        { probe "$i"; echo "probe ended $?"; } >"$out/probe-$i.txt" 2>&1 &
        probes+=("$!")
      fi
    elif [ $((SECONDS - started)) -gt 240 ]; then
      state[${cases[$i]}]="not ended ($s)"
      cancel "$id" 2>/dev/null
    else
      still+=("$r")
    fi
  done
  running=(${still[@]+"${still[@]}"})
  wait_job_event 2
done
wait ${probes[@]+"${probes[@]}"}

declare -A quality resolution medium
for i in "${!cases[@]}"; do
  name=${cases[$i]}
  id=${job[$name]:-}
  [ -n "$id" ] || continue
  if [ "${state[$name]}" != completed ]; then
    fail "$name: job $id ended ${state[$name]}: $(job_stop_reason "$id")"
    grep "\[Job $id\]" "$log" | grep -v "^D .*\(envp\|argv\)\[" | tail -20
    continue
  fi
  if job_errors "$id" >/dev/null; then
    fail "$name: errors in the log of job $id: $(job_errors "$id" | head -5)"
  fi
  # The rasterizer is asked for the colour profile the PPD names for the
  # media type, at every quality (a pair the PPD forbids may print as
  # another medium).
  profile=QuenbyDiscMatte.icc
  [[ $name == *-disc-glossy ]] && profile=QuenbyDiscGlossy.icc
  q=${name%%-*} m=${name#*-}
  if ! constrained "$q" "$m"; then
    lines=$(grep -a "\[Job $id\]" "$log")
    grep -qF "ICC Profile: $icc/$profile" <<<"$lines" ||
      fail "$name: the log of job $id does not say \"ICC Profile: $icc/$profile\": $(grep -a "ICC Profile" <<<"$lines" | head -1)"
  fi
  [ -s "$out/$name.prn" ] || { fail "$name: nothing recorded"; continue; }
done

for i in "${!cases[@]}"; do
  [ -e "$out/probe-$i.txt" ] || continue
  name=${cases[$i]}
  if ! grep -qx "probe ended 0" "$out/probe-$i.txt"; then
    grep -v "^probe ended" "$out/probe-$i.txt"
    fail "$name: the printed label differs from the label"
  fi
  listing=$out/$name.txt
  quality[$name]=$(stream_command "$listing" 'ESC\*o\(-*[0-9]*\)M')
  resolution[$name]=$(stream_command "$listing" 'ESC\*t\([0-9]*\)R')
  medium[$name]=$(stream_command "$listing" 'ESC&l\([0-9]*\)M')
done

# The quality, resolution and media type reach the stream: each quality has
# its own print-quality command and resolution whatever the media type, each
# media type its own media command whatever the quality.
declare -A quality_of medium_of
for q in "${qualities[@]}"; do
  for m in "${media[@]}"; do
    name=$q-$m
    [ -n "${quality[$name]:-}" ] || continue
    constrained "$q" "$m" && continue
    key="${quality[$name]} ${resolution[$name]}"
    [ -n "${quality_of[$q]:-}" ] || quality_of[$q]=$key
    [ "${quality_of[$q]}" = "$key" ] || fail "$name: quality and resolution $key, not ${quality_of[$q]} as for the other media types"
    [ -n "${medium_of[$m]:-}" ] || medium_of[$m]=${medium[$name]}
    [ "${medium_of[$m]}" = "${medium[$name]}" ] || fail "$name: media command ${medium[$name]}, not ${medium_of[$m]} as at the other qualities"
  done
done
[ "$(printf '%s\n' "${quality_of[@]}" | sort -u | wc -l)" -eq ${#quality_of[@]} ] ||
  fail "two qualities print alike: $(declare -p quality_of)"
[ "$(printf '%s\n' "${medium_of[@]}" | sort -u | wc -l)" -eq ${#medium_of[@]} ] ||
  fail "two media types print alike: $(declare -p medium_of)"
# A forbidden pair prints as a pair the PPD allows.
for q in "${qualities[@]}"; do
  for m in "${media[@]}"; do
    name=$q-$m
    if ! constrained "$q" "$m" || [ -z "${quality[$name]:-}" ]; then
      continue
    fi
    if [ "${quality[$name]} ${resolution[$name]}" = "${quality_of[$q]:-}" ] && [ "${medium[$name]}" = "${medium_of[$m]:-}" ]; then
      fail "$name: the stream holds the pair the PPD forbids"
    fi
    allowed=""
    for q2 in "${!quality_of[@]}"; do
      for m2 in "${!medium_of[@]}"; do
        constrained "$q2" "$m2" && continue
        [ "${quality[$name]} ${resolution[$name]}" = "${quality_of[$q2]}" ] && [ "${medium[$name]}" = "${medium_of[$m2]}" ] && allowed=yes
      done
    done
    [ -n "$allowed" ] || fail "$name: printed with quality ${quality[$name]} and media ${medium[$name]}, no pair the PPD allows"
  done
done

if [ "$failures" -eq 0 ]; then
  echo "all passed: ${cases[*]}"
fi
exit "$failures"
