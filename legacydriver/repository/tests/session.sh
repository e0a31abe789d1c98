#!/bin/sh
# One scripted run of the repository server over the fixture repository: the
# command lines that refuse to start, a session on the joined channel, the
# same session without status lines, and the files its commands wrote. The
# transcript (the work folder written as @WORK@) must equal the golden one.
# usage: session.sh PROGRAM JOBSETTINGS-TOOL DATA-FOLDER WORK-FOLDER GOLDEN
set -u
program=$1 jobsettings=$2 data=$3 work=$4 golden=$5
repository=$data/repository

rm -rf "$work" && mkdir -p "$work/out dir" "$work/icc root" && cd "$work" || exit 2

status() { echo "status $1"; }

session() {
  "$program" server "$@" -manufacturer Fixture -icc-root "$work/icc root" \
    -localization-root "$data/localization" "$repository" <<'EOF' 2>&1
LIST models
LIST models -m
LIST models -n
LIST regions
LIST languages
list models
LIST
LIST regions -m
LIST models -m -n
GETDPN Alpha_One -icon
GETDPN "Beta_Two" -icon
GETDPN Alpha_One -icc
GETDPN Beta_Two -icc
GETDPN Alpha_One -icon -icc
GETDPN Alpha_One
GETDPN No_Such -icon
LIST models -o "out dir/models list.txt"
LIST regions
LIST models -o "no such dir/list.txt"
LIST languages
GETJS Alpha_One -o js.plist
GETJS Alpha_One -f plist -o js-f.plist
GETJS Alpha_One -c gz -o js.gz
GETJS Alpha_One -f PPD
GETJS Alpha_One -r Nowhere
GETJS Alpha_One -x
GETJS Beta_Two -f ppd -r Canada-French -v 8.0
DEBUG with words
RESTART

   
GETDPN "Alpha_One -icon
LIST models -o
LIST regions
  EXIT with words
LIST models
EOF
  status $?
}

{
  echo "== refused command lines"
  for arguments in "" "-manufacturer $repository" "$repository -nostatus" "-v $repository" \
                   "-nostatus -v $repository" "-localization-root $data/no-such-root $repository" \
                   "-localization-root $data/localization-bad $repository"; do
    echo "-- server $arguments"
    # shellcheck disable=SC2086
    "$program" server $arguments </dev/null 2>&1
    status $?
  done

  echo "== server -v"
  "$program" server -v </dev/null 2>&1
  status $?

  echo "== session"
  session

  echo "== the same session with -nostatus"
  session -nostatus

  echo "== out dir/models list.txt"
  cat "out dir/models list.txt"

  echo "== GETJS files"
  cmp js.plist js-f.plist && echo "no -f and -f plist: the same bytes"
  gzip -t js.gz && echo "gzip -t accepts js.gz"
  zcat js.gz | cmp - js.plist && echo "zcat js.gz gives js.plist"
  mkdir -p xmldata/Settings && cp -r "$repository"/* xmldata/ && cp js.plist xmldata/Settings/Alpha_One.jtz
  "$jobsettings" xmldata Alpha_One >built.txt 2>&1
  "$jobsettings" xmldata/Settings/Alpha_One.jtz Alpha_One >cached.txt 2>&1
  cmp built.txt cached.txt && echo "trv-jobsettings reads js.plist as the settings built from the description"

  echo "== the end of input without EXIT"
  printf 'DEBUG\nRESTART' | "$program" server "$repository" 2>&1
  status $?
  echo "== no command at all"
  "$program" server "$repository" </dev/null 2>&1
  status $?
} >transcript.raw
sed "s|$work|@WORK@|g; s|$data|@DATA@|g" transcript.raw >transcript.txt
if ! cmp -s transcript.txt "$golden"; then
  diff -u "$golden" transcript.txt | head -80
  echo "transcript differs from $golden (new one: $work/transcript.txt)"
  exit 1
fi
echo "transcript matches"
