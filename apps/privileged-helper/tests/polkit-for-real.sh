#!/usr/bin/env bash
# The helper through the real pkexec and polkitd, on a system bus of its own,
# in a mount namespace of its own (run it under `unshare -m --propagation
# private`): the helper and its policy, staged from the build's applications
# component, are mounted where they install, with a rules file that allows
# one test user and denies another.
#   - the allowed user's write record makes the file, root-owned, with its
#     missing parents 0775;
#   - the allowed user's copy of a file it cannot read (root's 0600 file
#     named directly, root's 0640 file through a symbolic link of its own)
#     into its own set-group-ID folder, where the copy would take its group,
#     is refused and makes nothing; a file it can read is copied;
#   - a user for whom polkit asks an administrator sees, in pkexec's own
#     prompt on its terminal, the files the run names;
#   - the denied user gets 255 and nothing changes;
#   - root's record is performed with no one asked.
# Usage: polkit-for-real.sh BUILD-DIR HELPER-INSTALL-PATH
# Exit 77 (skipped) when not root, without pkexec or polkitd, or when the
# helper's folder lies where the test cannot mount over.
set -euo pipefail
build=$1
helper=$2
# shellcheck source=testsupport/namespace/test-namespace.sh
. "${0%/*}/../../../testsupport/namespace/test-namespace.sh"

skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "needs root"
[ -u /usr/bin/pkexec ] || skip "no set-user-ID pkexec"
[ -x /usr/lib/polkit-1/polkitd ] || skip "no polkitd"
# The helper's top folder (/opt) is mounted over.
top=/$(echo "$helper" | cut -d/ -f2)
case $top in /opt) ;; *) skip "helper installed under $top";; esac
[ -d "$top" ] || skip "no folder $top to mount over"
# Only inside a private mount namespace: everything below is mounted over.
if [ "$(readlink /proc/self/ns/mnt)" = "$(readlink /proc/1/ns/mnt)" ]; then
    echo "run me under unshare -m --propagation private" >&2
    exit 1
fi

work=$(mktemp -d /tmp/helper-polkit-XXXXXX)
polkitd=
cleanup() {
    # shellcheck disable=SC2086 # the ids, one a word
    for pid in $polkitd $namespace_pids; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Test users, in a password and group file of this namespace only: one
# allowed, one denied, one for whom an administrator (the fourth) is asked.
allowed_uid=61001
denied_uid=61002
asked_uid=61003
cp /etc/passwd /etc/group "$work/"
cat >>"$work/passwd" <<USERS
helper-allowed:x:$allowed_uid:$allowed_uid::/nonexistent:/bin/sh
helper-denied:x:$denied_uid:$denied_uid::/nonexistent:/bin/sh
helper-asked:x:$asked_uid:$asked_uid::/nonexistent:/bin/sh
helper-admin:x:61004:61004::/nonexistent:/bin/sh
USERS
cat >>"$work/group" <<GROUPS
helper-allowed:x:$allowed_uid:
helper-denied:x:$denied_uid:
helper-asked:x:$asked_uid:
helper-admin:x:61004:
GROUPS
mount --bind "$work/passwd" /etc/passwd
mount --bind "$work/group" /etc/group

# The component, staged, and its helper put where it installs.
DESTDIR=$work/stage cmake --install "$build" --component applications >/dev/null
[ -x "$work/stage$helper" ] || { echo "the component did not install $helper" >&2; exit 1; }
mount -t tmpfs -o mode=0755 tmpfs "$top"
mkdir -p "$(dirname "$helper")"
cp -p "$work/stage$helper" "$helper"
# polkitd reads actions from /usr/share and rules from /etc: ours beside
# (or in place of) the system's, in this namespace.
mkdir -p "$work/actions" "$work/rules"
cp /usr/share/polkit-1/actions/* "$work/actions/" 2>/dev/null || true
cp "$work/stage/usr/share/polkit-1/actions/com.qv.printerutility.policy" "$work/actions/"
cat >"$work/rules/10-helper-test.rules" <<'RULES'
polkit.addRule(function(action, subject) {
    if (action.id == "com.qv.printerutility.copyfile" || action.id == "com.qv.printerutility.writedata") {
        if (subject.user == "helper-asked") {
            return polkit.Result.AUTH_ADMIN;
        }
        return subject.user == "helper-allowed" ? polkit.Result.YES : polkit.Result.NO;
    }
});
polkit.addAdminRule(function(action, subject) {
    return ["unix-user:helper-admin"];
});
RULES
chmod -R a+rX "$work"
mount --bind "$work/actions" /usr/share/polkit-1/actions
mount --bind "$work/rules" /etc/polkit-1/rules.d

# A system bus of this namespace, and polkitd on it.
start_system_bus "$work"
/usr/lib/polkit-1/polkitd --no-debug >"$work/polkitd.log" 2>&1 &
polkitd=$!
for _ in $(seq 100); do
    dbus-send --system --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.freedesktop.PolicyKit1 2>/dev/null | grep -q true && break
    sleep 0.1
done

# Records, as a caller writes them: the 32-byte form, then the record.
write_input() {  # destination data
    python3 - "$1" "$2" <<'PY'
import struct, sys
destination, data = sys.argv[1].encode(), sys.argv[2].encode()
record = struct.pack("=QQ", 1048 + len(data), 1) + destination.ljust(1024, b"\0") + struct.pack("=Q", len(data)) + data
sys.stdout.buffer.write(b"\0" * 32 + record)
PY
}
copy_input() {  # source destination
    python3 - "$1" "$2" <<'PY'
import struct, sys
source, destination = (a.encode() for a in sys.argv[1:3])
record = struct.pack("=QQ", 2064, 0) + source.ljust(1024, b"\0") + destination.ljust(1024, b"\0")
sys.stdout.buffer.write(b"\0" * 32 + record)
PY
}
as_user() {  # uid command...
    local uid=$1
    shift
    setpriv --reuid="$uid" --regid="$uid" --clear-groups -- "$@"
}
run_as() {  # uid destination data
    local status=0
    write_input "$2" "$3" | as_user "$1" "$helper" || status=$?
    echo "$status"
}
copy_as() {  # uid source destination
    local status=0
    copy_input "$2" "$3" | as_user "$1" "$helper" || status=$?
    echo "$status"
}
failures=0
check() {  # what, then a command that must succeed
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

target=$work/out/missing/parents/settings
mkdir -p "$work/out"
chmod 0755 "$work/out"
umask 022
status=$(run_as $allowed_uid "$target" "allowed")
check "allowed user's run ends 0 (was $status)" test "$status" = 0
check "allowed user's file holds the data" test "$(cat "$target" 2>/dev/null)" = allowed
check "allowed user's file is root's" test "$(stat -c %u:%g "$target" 2>/dev/null)" = 0:0
check "missing parents made 0775" test "$(stat -c %a "$work/out/missing" "$work/out/missing/parents" 2>/dev/null | tr '\n' ' ')" = "775 775 "

echo "what the allowed user's run wrote:"
ls -lR "$work/out"

# Copies into the allowed user's own set-group-ID folder: a file it cannot
# read would come out in its group.
home=$work/home
mkdir -p "$home/shared"
chown -R $allowed_uid:$allowed_uid "$home"
chmod 0755 "$home"
chmod 2775 "$home/shared"
printf 'root only\n' >"$work/secret"
chmod 0600 "$work/secret"
printf "root's group only\n" >"$work/group-secret"
chmod 0640 "$work/group-secret"
printf 'anyone may read\n' >"$work/readable"
chmod 0644 "$work/readable"
as_user $allowed_uid ln -s "$work/group-secret" "$home/link"
before=$(ls -lR --time-style=full-iso "$home")
status=$(copy_as $allowed_uid "$work/secret" "$home/shared/secret")
check "copy of root's 0600 file ends 255 (was $status)" test "$status" = 255
status=$(copy_as $allowed_uid "$home/link" "$home/shared/linked")
check "copy of root's 0640 file through the user's link ends 255 (was $status)" test "$status" = 255
check "the refused copies made nothing" test "$before" = "$(ls -lR --time-style=full-iso "$home")"
status=$(copy_as $allowed_uid "$work/readable" "$home/shared/readable")
check "copy of a file the user can read ends 0 (was $status)" test "$status" = 0
check "the copy holds the file" test "$(cat "$home/shared/readable" 2>/dev/null)" = "anyone may read"
check "the copy is root's, in the folder's group, 0644" \
    test "$(stat -c %u:%g:%a "$home/shared/readable" 2>/dev/null)" = "0:$allowed_uid:644"
echo "what the allowed user's copies left:"
ls -lR "$home"

# Asked for an administrator, pkexec shows its own prompt on the caller's
# terminal (script gives the run one); the answer is wrong, so nothing is
# done. The prompt names the destination and the source.
prompt() {  # input file: what the run's terminal showed
    local input=$1
    chmod 0644 "$input"
    printf 'wrong\n' | timeout 60 script -q -e -c \
        "setpriv --reuid=$asked_uid --regid=$asked_uid --clear-groups -- $helper <$input; echo status=\$?" \
        /dev/null 2>&1 | tr -d '\r' | sed 's/\x1b\[[0-9;]*m//g' || true
}
write_input "$work/out/asked" "asked" >"$work/asked-write"
copy_input "$work/readable" "$work/out/asked-copy" >"$work/asked-copy"
shown=$(prompt "$work/asked-write")
echo "the write's prompt:"
echo "$shown"
check "the write's prompt names its destination" grep -q "^Authentication is required.*$work/out/asked\$" <<<"$shown"
check "the asked user's refused write ends 255" grep -q "^status=255\$" <<<"$shown"
shown=$(prompt "$work/asked-copy")
echo "the copy's prompt:"
echo "$shown"
check "the copy's prompt names source and destination" \
    grep -q "^Authentication is required.*$work/readable $work/out/asked-copy\$" <<<"$shown"
check "the asked user's runs made nothing" test ! -e "$work/out/asked" -a ! -e "$work/out/asked-copy"
before=$(ls -lR --time-style=full-iso "$work/out"; cat "$target")
status=$(run_as $denied_uid "$target" "denied")
check "denied user's run ends 255 (was $status)" test "$status" = 255
status=$(run_as $denied_uid "$work/out/other/file" "denied")
check "denied user's second run ends 255 (was $status)" test "$status" = 255
check "denied user changed nothing" test "$before" = "$(ls -lR --time-style=full-iso "$work/out"; cat "$target")"

echo "after the denied user's runs:"
ls -lR "$work/out"

# Root: performed at once, with polkitd stopped so that no one can be asked.
kill "$polkitd"
wait "$polkitd" 2>/dev/null || true
status=0
write_input "$work/out/root/file" "root" | "$helper" || status=$?
check "root's run ends 0 (was $status)" test "$status" = 0
check "root's file holds the data" test "$(cat "$work/out/root/file" 2>/dev/null)" = root
echo "after root's run:"
ls -lR "$work/out"

if [ "$failures" -ne 0 ]; then
    echo "polkitd's log:" >&2
    cat "$work/polkitd.log" >&2
    exit 1
fi
