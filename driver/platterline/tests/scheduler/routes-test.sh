#!/usr/bin/env bash
# Runs inside private-cupsd.sh under unshare -m: every route a user prints
# by, on queues made as a user makes them: the installed driver's queue
# (lpadmin -m) and the older build's (its program's own GETPPD, lpadmin -P).
# What reached the printer is decoded by trv-pcl and probed (probe-disc.py:
# the disc's page, the ring's centre within a device pixel and its
# diameters, nothing in the hole or beyond the disc); the page and
# resolution commands are read from the listing; the job's state and
# message are cupsd's (job-message.test).
#   routes-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST GROUP
# GROUP: sizes (every media name the queues advertise and every page size
# they offer, at both qualities, on both builds), queue (queue defaults,
# custom sizes, messages, the driver as a desktop sees it, command files),
# cancel (cancels spread over three pages on a slow printer, both builds).
set -uo pipefail
# (Under pipefail, "A | grep -q" fails when grep has found its line and A
# writes on into the closed pipe: the scheduler's log is searched with one
# grep, its pattern naming the job.)
here=$(dirname "$0")
group=${6:?usage: routes-test.sh BUILD_TREE BACKEND TRV_PCL LABEL_PDF JOB_STATE_TEST GROUP}
# shellcheck source=disc-queue.sh
source "$here/disc-queue.sh"
port=${CUPS_SERVER##*:}
python3 "$here/make-test-pdf.py" "$out" && chmod 0644 "$out"/*.pdf || { echo "FAIL: cannot write the test PDFs"; exit 1; }
bundle=${installed_program%/Contents/MacOS/*}

# The older build's queue "classic": its program, run by the scheduler
# through the ServerBin link, and the PPD its own GETPPD writes, with no
# option but the filter line (the profiles' folder is the program's own).
add_classic_queue() {  # RECORD
  local classic ppd=$out/classic.ppd
  classic=$(dirname "$installed_program")/platterline-classic
  ln -sf "$classic" "$root/lib/filter/platterline-classic"
  printf 'GETPPD Varnholt_Quenby -filter "application/vnd.cups-pdf 0 platterline-classic" -o %s\nEXIT\n' "$ppd" |
    ASAN_OPTIONS=detect_leaks=0 "$classic" server -nostatus -manufacturer Varnholt \
      "$bundle/Contents/Resources/XMLData" >/dev/null || { echo "FAIL: GETPPD"; exit 1; }
  lpadmin -p classic -E -v "trvtest:$1" -P "$ppd" 2>/dev/null || { echo "FAIL: lpadmin -P $ppd"; exit 1; }
}

uri_of() { echo "ipp://127.0.0.1:$port/printers/$1"; }

# The job's state and message as cupsd holds them: "state,message".
state_and_message() {  # queue, job id
  ipptool -c -d job="$2" "$(uri_of "$1")" "$here/job-message.test" 2>/dev/null | tail -n 1 | tr -d '\\'
}

# print NAME QUEUE FILE [lp options...]: one job, waited for; its stream
# kept as $out/NAME.prn and decoded into $out/NAME.txt and its pages'
# PNGs. Sets `id`, `state` and `said` (cupsd's state and message).
print() {
  local name=$1 queue=$2 file=$3 record
  shift 3
  record=$out/$queue.prn
  rm -f "$record" "$out/$name".prn "$out/$name"-page*.png
  id=$(lp -d "$queue" "$@" "$out/$file" | job_id)
  [ -n "$id" ] || { fail "$name: lp gave no job id"; state=none said=; return 1; }
  state=$(wait_state "$id" "$job_ended") || fail "$name: job $id did not end: $state"
  said=$(state_and_message "$queue" "$id")
  # A queue named as its job records straight into the job's file.
  [ "$record" != "$out/$name.prn" ] && [ -e "$record" ] && mv "$record" "$out/$name.prn"
  if [ -s "$out/$name.prn" ]; then
    "$trv_pcl" --png "$out/$name" "$out/$name.prn" >"$out/$name.txt" 2>&1 || fail "$name: trv-pcl: $(tail -2 "$out/$name.txt")"
  else
    : >"$out/$name.txt"
  fi
  return 0
}

page_command() {  # name: the stream's first page-size command
  sed -n 's/^ *[0-9]*  \(ESC&l[-+0-9]*A\)$/\1/p' "$out/$1.txt" | head -n 1
}
resolution() {  # name: the stream's resolution
  sed -n 's/^ *[0-9]*  ESC\*t\([0-9]*\)R$/\1/p' "$out/$1.txt" | head -n 1
}

# probe NAME DISC [probe-disc.py arguments]: every page of the job's
# stream is the disc's, its ring centred and whole.
probe() {
  local name=$1 disc=$2 page=1 dpi
  shift 2
  dpi=$(resolution "$name")
  [ -n "$dpi" ] || { fail "$name: no resolution command in the stream"; return 1; }
  [ -e "$out/$name-page1-plane1.png" ] || { fail "$name: no page reached the printer"; return 1; }
  while [ -e "$out/$name-page$page-plane1.png" ]; do
    python3 "$here/probe-disc.py" --disc "$disc" --dpi "$dpi" "$@" "$out/$name-page$page"-plane*.png \
      >"$out/$name-probe$page.txt" 2>&1 ||
      fail "$name page $page: $(grep FAIL "$out/$name-probe$page.txt" | head -3 | tr '\n' ' ')"
    page=$((page + 1))
  done
}

# The disc (mm) a page size of a queue's PPD is: its PaperDimension.
disc_of_choice() {  # queue, choice
  sed -n "s|^\*PaperDimension $2[/:][^\"]*\"\([0-9.]*\) .*|\1|p" "$root/etc/ppd/$1.ppd" |
    awk '{ printf "%d\n", $1 / 72 * 25.4 + 0.5 }' | head -n 1
}
# The disc (mm) a self-describing media name is: its width.
disc_of_media() {  # name
  sed -n 's/.*_\([0-9.]*\)x[0-9.]*\(mm\|in\)$/\1 \2/p' <<<"$1" |
    awk '{ v = $1; if ($2 == "in") v *= 25.4; printf "%d\n", v + 0.5 }'
}

# ---- sizes: every media name a queue advertises and every page size it
# offers print that disc, at both qualities, on both builds: the page
# command is the disc's (one command a disc, another for each other disc),
# the raster the disc's page, the ring centred on it.
if [ "$group" = sizes ]; then
  add_disc_queue disc "$out/disc.prn"
  add_classic_queue "$out/classic.prn"
  declare -A command_of  # "queue disc" -> the page command seen first
  for queue in disc classic; do
    media=$(ipptool -tv "$(uri_of "$queue")" get-printer-attributes.test 2>/dev/null |
      sed -n 's/^ *media-supported (1setOf keyword) = //p' | tr ',' ' ')
    [ -n "$media" ] || fail "$queue: no media-supported"
    sizes=$(lpoptions -p "$queue" -l | sed -n 's/^PageSize\/[^:]*: //p' | tr -d '*')
    [ -n "$sizes" ] || fail "$queue: no PageSize choices"
    routes=()
    for m in $media; do routes+=("media=$m $(disc_of_media "$m")"); done
    for c in $sizes; do routes+=("PageSize=$c $(disc_of_choice "$queue" "$c")"); done
    for route in "${routes[@]}"; do
      read -r option disc <<<"$route"
      for quality in normal best; do
        name="$queue-${option//[=.]/-}-$quality"
        [ -n "$disc" ] || { fail "$name: no disc size for $option"; continue; }
        print "$name" "$queue" label.pdf -o "$option" -o OutputMode=$quality
        [ "$state" = completed ] || { fail "$name: job $id ended $said"; continue; }
        want=600
        [ $quality = best ] && want=1200
        [ "$queue" = classic ] && [ $quality = normal ] && want=$(resolution "$name")
        [ "$(resolution "$name")" = "$want" ] || fail "$name: resolution $(resolution "$name"), not $want"
        cmd=$(page_command "$name")
        key="$queue $disc"
        [ -n "${command_of[$key]:-}" ] || command_of[$key]=$cmd
        [ "$cmd" = "${command_of[$key]}" ] ||
          fail "$name: page command $cmd, where another job of the $disc mm disc had ${command_of[$key]}"
        probe "$name" "$disc" --centred
      done
    done
    for d1 in 80 120; do
      [ "${command_of[$queue 80]:-x}" != "${command_of[$queue 120]:-x}" ] ||
        fail "$queue: the 80 and 120 mm discs have the same page command ${command_of[$queue 80]:-}"
    done
  done
fi

# ---- queue: queue defaults, custom sizes, what a job says, the driver as
# a desktop sees it, command files.
if [ "$group" = queue ]; then
  add_disc_queue disc "$out/disc.prn"
  add_classic_queue "$out/classic.prn"

  # The custom size a user types: printed as the disc of that size, the
  # raster centred on it and the ring clipping every page (the page
  # arranger knows no custom size of this queue and hands on a page of the
  # queue's default size); a size no disc has is refused, on both builds.
  print disc-80 disc label.pdf -o PageSize=Disc80mm
  print custom-80 disc label.pdf -o PageSize=Custom.80x80mm
  [ "$state" = completed ] || fail "custom-80: job $id ended $said"
  [ "$(page_command custom-80)" = "$(page_command disc-80)" ] ||
    fail "custom-80: page command $(page_command custom-80), not Disc80mm's $(page_command disc-80)"
  probe custom-80 80 --centred
  print custom-80-best disc label.pdf -o PageSize=Custom.80x80mm -o OutputMode=best
  probe custom-80-best 80 --centred
  print classic-custom-80 classic label.pdf -o media=Custom.80.2x80.2mm
  [ "$state" = completed ] || fail "classic-custom-80: job $id ended $said"
  probe classic-custom-80 80 --centred
  for q in disc classic; do
    print "$q-media-100" "$q" label.pdf -o media=custom_100x100mm_100x100mm
    [ "$state" != completed ] && [[ $said == *'is no disc this printer prints'* ]] ||
      fail "$q-media-100: job $id: $said"
    [ -s "$out/$q-media-100.prn" ] && grep -q 'ESC\*r1A' "$out/$q-media-100.txt" &&
      fail "$q-media-100: a refused size printed a page"
    cupsenable "$q"
  done

  # Queue defaults of the driver's own options reach the job: the same as
  # the options on the job.
  lpadmin -p disc -o OutputMode=best || fail "lpadmin -o OutputMode=best"
  print default-best disc label.pdf
  [ "$(resolution default-best)" = 1200 ] || fail "default-best: resolution $(resolution default-best), not 1200"
  probe default-best 120 --centred
  lpadmin -p disc -o MediaType=disc-glossy || fail "lpadmin -o MediaType=disc-glossy"
  print default-glossy-best disc label.pdf
  # The glossy disc's media command (ESC&l21M) and its profile.
  grep -q '^ *[0-9]*  ESC&l21M$' "$out/default-glossy-best.txt" ||
    fail "default-glossy-best: not glossy: $(grep -E 'ESC&l[0-9]+M$' "$out/default-glossy-best.txt" | head -1)"
  grep -qa "\[Job $id\] .*ICC Profile: .*/QuenbyDiscGlossy.icc" "$log" ||
    fail "default-glossy-best: not through the glossy profile"
  lpadmin -p disc -o MediaType=disc-matte -o OutputMode=normal -o TRVColorMode=grayscale ||
    fail "lpadmin -o TRVColorMode=grayscale"
  print default-grey disc label.pdf
  probe default-grey 120 --gray
  lpadmin -p disc -o TRVColorMode=tintevar || fail "lpadmin -o TRVColorMode=tintevar"
  # The older build's queue default of the small disc, and its grey switch.
  lpadmin -p classic -o PageSize=cd-dvd-80 || fail "lpadmin -p classic -o PageSize=cd-dvd-80"
  print classic-default-80 classic label.pdf
  probe classic-default-80 80 --centred
  lpadmin -p classic -o PageSize=cd-dvd-120 || fail "lpadmin -p classic -o PageSize=cd-dvd-120"
  print classic-grey classic label.pdf -o print-color-mode=monochrome
  probe classic-grey 120 --gray
  # Its PPD names the profiles the installed bundle holds.
  profiles=$(sed -n 's/^\*cupsICCProfile [^:]*: "\(.*\)"$/\1/p' "$root/etc/ppd/classic.ppd")
  [ -n "$profiles" ] || fail "classic: its PPD names no colour profile"
  for p in $profiles; do
    [ -f "$p" ] || fail "classic: its PPD names the profile $p, which does not exist"
  done
  print classic-profile classic patch.pdf
  grep -qai "\[Job $id\] .*\(profile.*cannot\|without its colour profile\)" "$log" &&
    fail "classic-profile: $(grep -a "\[Job $id\]" "$log" | grep -i "profile" | head -2)"

  # What a job prints other than asked is said in its message, last: a
  # text file's lines mostly off the ring, on both builds; a diameter held
  # to its range; the rim an outer diameter past the range keeps on either
  # disc.
  printf 'A text file of three lines\nprinted on a disc\nas it comes\n' >"$out/text.txt"
  chmod 0644 "$out/text.txt"
  for q in disc classic; do
    print "$q-text" "$q" text.txt
    [[ $said == completed,*'lies off the disc'* ]] || fail "$q-text: job $id: $said"
  done
  print inner-above disc label.pdf -o TRVClippingDiameters=Custom.2000
  [[ $said == *'(200.0 mm) is above the most the printer offers (60.0 mm): 60.0 mm is used'* ]] ||
    fail "inner-above: job $id: $said"
  probe inner-above 120 --ring 60 118
  print inner-400 disc label.pdf -o TRVClippingDiameters=Custom.400
  [ "$said" = "completed," ] || fail "inner-400: job $id: $said"
  for d in 120 80; do
    print "outer-past-$d" disc label.pdf -o "PageSize=Disc${d}mm" -o 'TRVClippingDiameters={inner=400 outer=1300}'
    probe "outer-past-$d" "$d" --ring 40 $((d - 2)) --centred
  done

  # A printer whose serial number names no generation the driver knows: the
  # job fails, and its message says what to do.
  lpadmin -p noserial -E -v "trvtest:$out/noserial.prn?serial=Unknown0001" -m "$uri" 2>/dev/null ||
    fail "lpadmin noserial"
  print noserial noserial label.pdf
  [ "$state" != completed ] || fail "noserial: job $id completed"
  [[ $said == *'did not report a serial number'*'print the job again'* ]] || fail "noserial: job $id: $said"

  # The driver as a desktop sees it: each entry carries the printer's
  # device ID, as the queue's PPD does; the start program starts the
  # rasterizer once the scheduler has written the driver's own lines into
  # the queue's PPD.
  listed=$(lpinfo -l -m 2>/dev/null | awk '/^Model: *name = QVPlatterline/ { on = 1; next } /^Model:/ { on = 0 }
                                           on && /device-id = / { sub(/.*device-id = /, ""); print }')
  [ -n "$listed" ] || fail "lpinfo -l -m lists no entry of the driver"
  while IFS= read -r entry; do
    [ "$entry" = 'MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;' ] || fail "lpinfo -l -m: device ID \"$entry\""
  done <<<"$listed"
  grep -qx '\*1284DeviceID: "MFG:Varnholt;MDL:Quenby;CMD:PCL,PJL;"' "$root/etc/ppd/disc.ppd" ||
    fail "the queue's PPD carries no *1284DeviceID"
  grep -q '^\*APPrinterIconPath: /' "$root/etc/ppd/disc.ppd" || fail "the scheduler wrote no icon line of the driver's"
  print started disc label.pdf
  lines=$(grep -a "\[Job $id\]" "$log")
  grep -q "The start program leaves the job to the driver" <<<"$lines" &&
    fail "started: $(grep "leaves the job" <<<"$lines" | head -1)"
  grep -q "The driver took over the rasterizer the start program started" <<<"$lines" ||
    fail "started: the start program did not start the rasterizer"

  # A command file through the queue made with lpadmin -m: the command
  # filter the PPD names runs it. With no executor installed every command
  # is refused by name; with one (a test executor placed where an
  # installed one goes) the commands run.
  install -o root -g root -m 0755 "$backend" "$root/lib/backend/riousbprint"
  lpadmin -p disc -v "riousbprint://$out/commands.prn?cmd=PJL" || fail "lpadmin -v riousbprint:"
  printf '#CUPS-COMMAND\nClean all\n' >"$out/command-file.cmd"
  chmod 0644 "$out/command-file.cmd"
  print commands disc command-file.cmd -o document-format=application/vnd.cups-command
  grep -qa "\[Job $id\] Started filter.*/trvcommandfilter" "$log" ||
    fail "commands: the command filter did not run: $said"
  [[ $said == *'Invalid printer command'*'Clean all'* ]] || fail "commands: job $id: $said"
  cupsenable disc
  executors=$build/CommandFilter.bundle/Contents/PlugIns
  filter=$(sed -n 's|^\*cupsFilter: "application/vnd.cups-command [0-9]* \(/.*\)"$|\1|p' "$root/etc/ppd/disc.ppd")
  [ -x "$filter" ] || fail "the queue's PPD names no installed command filter: \"$filter\""
  filter_bundle=${filter%/Contents/MacOS/*}
  if [ -d "$executors/CleanExecutor.bundle" ]; then
    cp -a "$executors/CleanExecutor.bundle" "$filter_bundle/Contents/PlugIns/"
    print commands-run disc command-file.cmd -o document-format=application/vnd.cups-command
    [ "$state" = completed ] || fail "commands-run: job $id: $said"
    grep -qF "[Job $id] Clean all done" "$log" || fail "commands-run: no line of Clean all"
    rm -rf "$filter_bundle/Contents/PlugIns/CleanExecutor.bundle"
  else
    fail "no test executor in $executors"
  fi
fi

# ---- cancel: twenty cancels at points spread over a three-page job on a
# slow printer, on both builds: every job ends "canceled", and every stream
# is whole as its bytes read (stream-whole.py): each raster start with its
# raster end and form feed, the job's end last.
if [ "$group" = cancel ]; then
  add_disc_queue disc "$out/disc.prn"
  add_classic_queue "$out/classic.prn"
  # The printer takes the last page's bytes, which come at once when it is
  # rendered, in about a second: time for the last cancels to land on a
  # loaded machine.
  rate=${TRV_ROUTES_CANCEL_RATE:-98304}
  for queue in disc classic; do
    # The whole job's stream, to spread the cancels over.
    print "$queue-whole" "$queue" pages.pdf
    [ "$state" = completed ] || { fail "$queue-whole: job $id: $said"; continue; }
    verdict=$(python3 "$here/stream-whole.py" "$out/$queue-whole.prn")
    [ "$verdict" = "whole: 3 pages" ] || { fail "$queue-whole: $verdict"; continue; }
    size=$(stat -c %s "$out/$queue-whole.prn")
    lpadmin -p "$queue" -v "trvtest:$out/$queue.prn?rate=$rate" || fail "lpadmin -v ...?rate=$rate"
    declare -A landed=()
    late=0
    for k in $(seq 1 20); do
      # Spread over the first five sixths: the last cancels still land well
      # before the slow printer has taken the whole job.
      at=$((size * k / 24))
      name=$queue-cancel-$k
      record=$out/$queue.prn
      # A cancel that reaches the scheduler only after the printer has taken
      # the whole job (the machine slowed by other work) cancels nothing:
      # that job completes whole and the point is tried again, twice at
      # most. Any other ending fails.
      for attempt in 1 2 3; do
        rm -f "$record"
        id=$(lp -d "$queue" "$out/pages.pdf" | job_id)
        [ -n "$id" ] || { fail "$name: lp gave no job id"; continue 2; }
        # The bytes are looked at every tenth of a second (some 10 KB of
        # the slow printer's), the job's state (an IPP request) every half
        # second: a job that ends before its printer has taken `at` bytes
        # has failed, and still shows so half a second later. (Each look
        # starts programs: looking more often took a good share of the
        # test's CPU time from the jobs.)
        for round in $(seq $((300 * wait_factor))); do
          [ "$(stat -c %s "$record" 2>/dev/null || echo 0)" -ge "$at" ] && break
          if [ $((round % 5)) -eq 0 ] && [[ $(job_state "$id") =~ $job_ended ]]; then
            break
          fi
          sleep 0.1
        done
        cancel "$id" 2>/dev/null
        state=$(wait_state "$id" "$job_ended") || fail "$name: job $id did not end: $state"
        wait_no_job_processes || fail "$name: processes of job $id remain: $(job_processes | tr '\n' ' ')"
        mv "$record" "$out/$name.prn" 2>/dev/null || : >"$out/$name.prn"
        taken=$(grep -a "\[Job $id\] trv-io-test-backend cancelled after" "$log" | sed -n 's/.*after \([0-9]*\) bytes.*/\1/p' | head -1)
        if [ "$state" = completed ] && [ -z "$taken" ] && [ "$attempt" -lt 3 ] &&
          [ "$(stat -c %s "$out/$name.prn")" -eq "$size" ]; then
          late=$((late + 1))
          continue
        fi
        break
      done
      [ "$state" = canceled ] || fail "$name: job $id ended $state, not canceled"
      verdict=$(python3 "$here/stream-whole.py" --where "${taken:-0}" "$out/$name.prn")
      where=$(sed -n 's/^where: //p' <<<"$verdict")
      landed[$where]=$((${landed[$where]:-0} + 1))
      grep -q '^whole: ' <<<"$verdict" ||
        fail "$name: cancelled at $taken bytes ($where, aimed at $at of $size): $(grep FAIL <<<"$verdict")"
    done
    summary=$(for w in "${!landed[@]}"; do echo "$w: ${landed[$w]}"; done | sort | tr '\n' ',')
    echo "$queue: 20 cancels landed at ${summary%,}; $late came after the whole job and were tried again"
    # Spread over the three pages: some inside each.
    for p in 1 2 3; do
      [ "${landed[page $p]:-0}" -gt 0 ] || fail "$queue: no cancel landed inside page $p (${summary%,})"
    done
    unset landed
  done
fi

[ "$failures" -eq 0 ] && echo "all passed: the group $group"
exit "$failures"
