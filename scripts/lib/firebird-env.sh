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
