#!/bin/sh
# GETPPD through the repository server: the disc printer's PPDs (English and
# French, with and without -full), the fixture's full PPD and keyword file,
# each equal to its golden file and passed by cupstestppd; then the edge
# cases, whose reply lines and PPD lines must equal the golden transcript.
# Every choice of the disc printer's and the fixture's options, as a job's
# option text, goes through the job ticket into the job settings: the golden
# lists say which setting each one changes.
# usage: getppd.sh PROGRAM TICKET-TOOL DATA-FOLDER XMLDATA-FOLDER STRINGS-FOLDER WORK-FOLDER GOLDEN-FOLDER
set -u
program=$1 ticket=$2 data=$3 xmldata=$4 strings=$5 work=$6 golden=$7
fixture=$data/ppd

rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
failed=0
# The bundle's colour profiles, in a folder whose name has a blank; the
# fixture's profile file beside them.
icc="$work/ICC Profiles"
mkdir "$icc" && cp "$(dirname "$program")"/../Resources/ICCProfiles/*.icc "$icc"/ &&
  cp "$icc/QuenbyDiscMatte.icc" "$icc/FixturePlain.icc" || exit 2

# settings_of TEXT...: the ticket tool's report on several option texts,
# each text's settings (up to its job-state line) under "TEXT:".
settings_of() {
  awk -v texts="$*" 'BEGIN { n = split(texts, text, " ") }
    /^settings that differ/ { print text[++i] ":"; on = 1; next }
    on && !/QVApplicationSettingsLocked/ || /^trv-classic-ticket: |Sanitizer/ { print }
    /^job-state:/ { on = 0 }
    END { if (i != n) print "reports for " i " of " n " option texts" }'
}

server() {
  "$program" server -manufacturer "$1" -localization-root "$strings" -icc-root "$icc" "$2" 2>&1
}

# The disc printer: four PPDs in one session, the keyword file of all four.
server Varnholt "$xmldata" <<'EOF' >quenby.replies
GETPPD Varnholt_Quenby -filter "application/vnd.cups-raster 50 rastertotrv-classic" -icon-root /opt/icons/ -v 8.0 -js-cache "/opt/settings/Varnholt Quenby.jtz" -k-plist quenby-keywords.plist -o quenby-en.ppd
GETPPD Varnholt_Quenby -filter "application/vnd.cups-raster 50 rastertotrv-classic" -icon-root /opt/icons/ -v 8.0 -js-cache "/opt/settings/Varnholt Quenby.jtz" -k-plist quenby-keywords.plist -full -o quenby-en-full.ppd
GETPPD Varnholt_Quenby -filter "application/vnd.cups-raster 50 rastertotrv-classic" -icon-root /opt/icons/ -v 8.0 -js-cache "/opt/settings/Varnholt Quenby.jtz" -k-plist quenby-keywords.plist -l French -o quenby-fr.ppd
GETPPD Varnholt_Quenby -filter "application/vnd.cups-raster 50 rastertotrv-classic" -icon-root /opt/icons/ -v 8.0 -js-cache "/opt/settings/Varnholt Quenby.jtz" -k-plist quenby-keywords.plist -full -l French -o quenby-fr-full.ppd
EXIT
EOF
# The fixture without strings tables: every text is its own key.
printf 'GETPPD PPD_Fixture -full -k fixture-keywords.txt -icon-root /icons/ -o fixture-full.ppd\nGETPPD PPD_Fixture -o fixture.ppd\nEXIT\n' |
  "$program" server -manufacturer Fixture -icc-root "$icc" "$fixture" >fixture.replies 2>&1

for file in quenby-en.ppd quenby-en-full.ppd quenby-fr.ppd quenby-fr-full.ppd quenby-keywords.plist \
            fixture-full.ppd fixture.ppd fixture-keywords.txt quenby.replies fixture.replies; do
  if ! sed "s|$work|@WORK@|g" "$file" | cmp -s - "$golden/$file"; then
    sed "s|$work|@WORK@|g" "$file" | diff -u "$golden/$file" - | head -40
    echo "$file differs from $golden/$file"
    failed=1
  fi
done
for ppd in *.ppd; do
  if ! cupstestppd -I filters "$ppd" >"$ppd.verdict" 2>&1; then
    cat "$ppd.verdict"
    echo "cupstestppd refuses $ppd"
    failed=1
  fi
done

# Each choice through the ticket path, all in one run of the ticket tool (the
# model loaded once; each option text read as a job of its own); the settings
# each changes, the lock flag every ticket sets left out.
# check_choices PPD REPOSITORY MODEL GOLDEN-FILE
check_choices() {
  choices=$(for keyword in $(sed -n 's/^\*OpenUI \*\([^/:]*\).*/\1/p' "$1"); do
              sed -n "s/^\*$keyword \([^/:]*\)[/:].*/$keyword=\1/p" "$1"
            done)
  # shellcheck disable=SC2086 # one word per choice
  ASAN_OPTIONS=detect_leaks=0 "$ticket" --model "$2" "$3" $choices 2>&1 |
    settings_of $choices >"$4"
  if ! cmp -s "$4" "$golden/$4"; then
    diff -u "$golden/$4" "$4" | head -40
    echo "$4 differs from $golden/$4"
    failed=1
  fi
}
check_choices quenby-en.ppd "$xmldata" Varnholt_Quenby choices.txt
check_choices fixture-full.ppd "$fixture" PPD_Fixture fixture-choices.txt

# The edge cases: what each command answers and the PPD lines that show it.
edge() {
  echo "-- $1"
  shift
  printf '%s\nEXIT\n' "$*" | "$program" server -manufacturer Fixture "$fixture" 2>&1 | grep -v '^\*' | sort | uniq -c
  [ -f edge.ppd ] && grep -c . edge.ppd | sed 's/^/PPD lines: /'
  rm -f edge.ppd
}
{
  edge "no -v" GETPPD PPD_Fixture -o edge.ppd
  grep '^\*FileVersion' edge.ppd 2>/dev/null
  printf 'GETPPD PPD_Fixture -v "" -o edge.ppd\nEXIT\n' | "$program" server "$fixture" >/dev/null 2>&1
  echo "-- an empty -v"; grep '^\*FileVersion' edge.ppd
  printf 'GETPPD PPD_Fixture -l Klingon -o edge.ppd\nEXIT\n' | "$program" server "$fixture" >/dev/null 2>&1
  echo "-- a language the tables lack"; grep '^\*LanguageVersion' edge.ppd
  echo "-- a keyword of 41 characters: an error, written all the same"
  printf 'GETPPD PPD_Long_Name -o edge.ppd\nEXIT\n' | "$program" server "$fixture" 2>&1 | grep -v '^WAR Localization'
  grep -c 'matte-paper-with-a-code-name-41-chars-xyz/' edge.ppd
  echo "-- the same with -ppd_err2war"
  printf 'GETPPD PPD_Long_Name -ppd_err2war -o edge.ppd\nEXIT\n' | "$program" server "$fixture" 2>&1 |
    grep -v '^WAR Localization'
  rm -f edge.ppd
  edge "an unknown option" GETPPD PPD_Fixture -o edge.ppd -nonsense
  edge "two -utility" GETPPD PPD_Fixture -utility a -utility b
  edge "an empty -utility, then one" GETPPD PPD_Fixture -utility '""' -utility /opt/utility -o edge.ppd
  edge "a separator as the default media type" GETPPD PPD_Separator_Default -o edge.ppd
  edge "an output file that does not open" GETPPD PPD_Fixture -o no-such-folder/edge.ppd
  echo "-- a failure after the header: one ERR, no FIN, the keyword file untouched"
  printf 'Old\n' >kept.txt && touch -d 2001-01-01 kept.txt
  printf 'GETPPD PPD_Bad_Model_Name -k kept.txt -o edge.ppd\nEXIT\n' | "$program" server "$fixture" 2>&1 |
    grep -v '^WAR Localization'
  grep -c . edge.ppd | sed 's/^/PPD lines: /'
  cat kept.txt; date -r kept.txt +%Y
  echo "-- a keyword file that cannot be saved: ERR naming it, no FIN"
  printf 'GETPPD PPD_Fixture -k no-such-folder/keywords.txt -o edge.ppd\nEXIT\n' | "$program" server "$fixture" 2>&1 |
    grep -v '^WAR Localization'
  echo "-- one medium: no media constraints but the grayscale ones; no borderless group when its entry is false"
  printf 'GETPPD PPD_One_Medium -full -o edge.ppd\nEXIT\n' | "$program" server -icc-root "$icc" "$fixture" 2>&1 |
    grep -v '^WAR Localization'
  grep -c '^\*OpenUI \*MediaType' edge.ppd
  grep 'Constraints:.*\*MediaType\|TRVBorderless' edge.ppd
  echo "-- a colour mode True-Black: no true-black constraints; without -full the borderless entry is not read"
  printf 'GETPPD PPD_Bad_Borderless -o edge.ppd\nEXIT\n' | "$program" server -icc-root "$icc" "$fixture" 2>&1 |
    grep -v '^WAR Localization'
  grep -c 'Constraints: \*TRVColorMode True-Black \*MediaType' edge.ppd
  sed -n '/OpenGroup: TRVDigitalPhoto/,/CloseGroup: TRVDigitalPhoto/p' edge.ppd | grep '^\*OpenGroup\|^\*OpenUI'
  echo "-- a borderless entry that is text, with -full"
  printf 'GETPPD PPD_Bad_Borderless -full -o edge.ppd\nEXIT\n' | "$program" server -icc-root "$icc" "$fixture" 2>&1 |
    grep -v '^WAR Localization'
  tail -n 1 edge.ppd
  rm -f edge.ppd
} >edges.raw 2>&1
sed "s|$work|@WORK@|g; s|$data|@DATA@|g" edges.raw >edges.txt
if ! cmp -s edges.txt "$golden/edges.txt"; then
  diff -u "$golden/edges.txt" edges.txt | head -60
  echo "edges.txt differs from $golden/edges.txt"
  failed=1
fi
[ $failed = 0 ] && echo "GETPPD output matches"
exit $failed
