# Sourced by the scripts: the same engine folders the program uses, so that isql, the program and
# the tests can share a database file. FIREBIRD is the build's configuration folder beside the
# executable (QB_FIREBIRD_CONFIG names another, e.g. an installed one); FIREBIRD_LOCK lies in the
# user's runtime folder, which only the user may own and enter (see platform/runtimefolder.h).
qb_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# qb_private_folder PATH: creates PATH (mode 0700) when missing; fails unless it is a real
# folder of this user with mode 0700.
qb_private_folder() {
    mkdir -m 700 "$1" 2>/dev/null
    if [ -L "$1" ] || [ ! -d "$1" ] || [ "$(stat -c '%u %a' "$1")" != "$(id -u) 700" ]; then
        echo "The folder $1 for the program's run-time files cannot be used: it must be a folder" \
             "(not a link) of user $(id -u) with mode 0700." >&2
        return 1
    fi
}

if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
    qb_runtime=$(realpath -ms "$XDG_RUNTIME_DIR/quillbrook")
else
    qb_runtime=$(realpath -ms "${TMPDIR:-/tmp}/quillbrook-$(id -u)")
fi
qb_private_folder "$qb_runtime" || exit 1
qb_private_folder "$qb_runtime/firebird-lock" || exit 1

qb_config=${QB_FIREBIRD_CONFIG:-$qb_root/build/bin/firebird}
if [ ! -f "$qb_config/firebird.conf" ]; then
    echo "No engine configuration in $qb_config: build the program first" \
         "(cmake --build build), or set QB_FIREBIRD_CONFIG." >&2
    exit 1
fi
export FIREBIRD="$qb_config"
export FIREBIRD_LOCK="$qb_runtime/firebird-lock"

# qb_claim_database FILE: the claim the program takes before it opens a database file (see
# data/firebirdenv.h): a shared lock on FILE.engine, which records the engine lock folder of
# the processes using FILE. Fails, saying why, when a live holder uses another lock folder. The
# lock stays with this shell's descriptor, and with the program it execs.
qb_claim_database() {
    local db claim fd recorded
    db=$(realpath -e "$1") || return 0
    claim="$db.engine"
    if [ -L "$claim" ]; then
        echo "The database file $1 cannot be opened: $claim is a link." >&2
        return 1
    fi
    local mask
    mask=$(umask)
    umask 077
    exec {fd}<>"$claim" || return 1
    umask "$mask"
    if [ -L "$claim" ] || [ ! -f "/proc/self/fd/$fd" ] || [ ! -O "/proc/self/fd/$fd" ] ||
       [ "$(stat -c %i "$claim")" != "$(stat -L -c %i "/proc/self/fd/$fd")" ]; then
        echo "The database file $1 cannot be opened: $claim is not a file of this user." >&2
        return 1
    fi
    if flock -x -n "$fd"; then
        printf '%s' "$FIREBIRD_LOCK" >"/proc/self/fd/$fd"
    fi
    if ! flock -s -w 2 "$fd"; then
        echo "The database file $1 cannot be opened: $claim stays locked." >&2
        return 1
    fi
    recorded=$(cat "/proc/self/fd/$fd")
    if [ "$recorded" != "$FIREBIRD_LOCK" ]; then
        echo "The database file $1 is open in another database engine (its lock folder is" \
             "$recorded, ours is $FIREBIRD_LOCK). Two engines on one file damage it; close the" \
             "other program first." >&2
        return 1
    fi
}
