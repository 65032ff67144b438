# Shared by the scripts: where things are, and how Windows programs get a display
# and a Wine prefix of the project's own. Source it; it defines functions only.

QUILL_TOP=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUILL_BUILD=${QUILL_BUILD:-$QUILL_TOP/build}
QUILL_WINE64=/usr/lib/wine/wine64
# The 32-bit loader (Debian's wine32:i386), for the i686 programs: it runs in
# the same prefix, served by the same wineserver.
QUILL_WINE32=/usr/lib/wine/wine
QUILL_WINESERVER=/usr/lib/wine/wineserver64
[ -x "$QUILL_WINESERVER" ] || QUILL_WINESERVER=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX=${QUILL_WINEPREFIX:-$QUILL_TOP/.wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

QUILL_XVFB_PID=
QUILL_SERVER_STARTED=

# Starts an Xvfb of our own on a free display unless one is already set.
quill_display() {
    if [ -n "${DISPLAY:-}" ] && [ -z "${QUILL_OWN_DISPLAY:-}" ]; then
        return 0
    fi
    local n pid
    for n in $(seq 90 400); do
        if [ -e "/tmp/.X$n-lock" ]; then
            # A lock whose server has gone (a run that was killed) frees its display.
            pid=$(tr -dc '0-9' <"/tmp/.X$n-lock" 2>/dev/null)
            if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
                continue
            fi
            rm -f "/tmp/.X$n-lock" "/tmp/.X11-unix/X$n" 2>/dev/null
            [ -e "/tmp/.X$n-lock" ] && continue
        fi
        [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
        QUILL_XVFB_PID=$!
        local i
        for i in $(seq 1 50); do
            [ -e "/tmp/.X11-unix/X$n" ] && break
            sleep 0.1
        done
        # Two runs that start together may both find the display free: the
        # one whose server holds the lock has it, the other tries the next.
        if kill -0 "$QUILL_XVFB_PID" 2>/dev/null &&
            [ "$(tr -dc '0-9' <"/tmp/.X$n-lock" 2>/dev/null)" = "$QUILL_XVFB_PID" ]; then
            export DISPLAY=":$n"
            return 0
        fi
        kill "$QUILL_XVFB_PID" 2>/dev/null || true
        wait "$QUILL_XVFB_PID" 2>/dev/null || true
        QUILL_XVFB_PID=
    done
    echo "no free display for Xvfb" >&2
    return 1
}

# Whether this machine's kernel runs 32-bit programs: a tiny one made with the
# binutils' 32-bit assembler must exit with its own code. Says nothing; the
# answer is the exit status.
quill_runs_32bit() {
    command -v as >/dev/null 2>&1 && command -v ld >/dev/null 2>&1 || return 1
    local dir rc=0
    dir=$(mktemp -d) || return 1
    printf '.globl _start\n_start:\n movl $1, %%eax\n movl $42, %%ebx\n int $0x80\n' >"$dir/exit42.s"
    if as --32 -o "$dir/exit42.o" "$dir/exit42.s" 2>/dev/null &&
        ld -m elf_i386 -o "$dir/exit42" "$dir/exit42.o" 2>/dev/null; then
        "$dir/exit42" 2>/dev/null || rc=$?
    fi
    rm -rf "$dir"
    [ "$rc" -eq 42 ]
}

# Makes the Wine prefix on first use and keeps its wineserver up while we work.
quill_wine() {
    # A 64-bit prefix made while the 32-bit loader was missing has no 32-bit
    # side (its syswow64 is empty) and an update does not add one: it is made
    # anew. It holds nothing of ours but what this function puts there.
    if [ -x "$QUILL_WINE32" ] && grep -qx '#arch=win64' "$WINEPREFIX/system.reg" 2>/dev/null &&
        [ ! -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ]; then
        echo "The Wine prefix $WINEPREFIX has no 32-bit side: making it anew"
        "$QUILL_WINESERVER" -k >/dev/null 2>&1 || true
        rm -rf "$WINEPREFIX"
    fi
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        mkdir -p "$WINEPREFIX"
        "$QUILL_WINE64" wineboot -i >/dev/null 2>&1 || true
        "$QUILL_WINESERVER" -w >/dev/null 2>&1 || true
    fi
    # Without a window manager on the display, Wine's own window management makes
    # every activated top-level window wait; unmanaged windows show at once.
    if [ ! -f "$WINEPREFIX/.quill-unmanaged" ]; then
        "$QUILL_WINE64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1 &&
            "$QUILL_WINESERVER" -w >/dev/null 2>&1 && touch "$WINEPREFIX/.quill-unmanaged"
    fi
    # The server detaches by itself once it listens. Started in the background
    # instead, it raced the first program below, which then brought up a server
    # of its own that ends a few seconds after its last client; a test process
    # starting just then found no server and ended at once, with no output.
    "$QUILL_WINESERVER" -p >/dev/null 2>&1 || true
    QUILL_SERVER_STARTED=1
    # Wine's own services (explorer, winedevice, ...) start with the first program
    # and live as long as the server. Start them here with no output attached, or
    # they would inherit a test runner's pipe and keep it open.
    "$QUILL_WINE64" cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}

# Ends what quill_display and quill_wine started.
quill_cleanup() {
    if [ -n "$QUILL_SERVER_STARTED" ]; then
        "$QUILL_WINESERVER" -k >/dev/null 2>&1 || true
    fi
    if [ -n "$QUILL_XVFB_PID" ]; then
        kill "$QUILL_XVFB_PID" 2>/dev/null || true
        wait "$QUILL_XVFB_PID" 2>/dev/null || true
        # A later run in this shell must not find the display that went, which
        # another run may have taken by then.
        unset DISPLAY
        QUILL_XVFB_PID=
    fi
    QUILL_SERVER_STARTED=
}

# Configures a build tree once: quill_configure DIR BUILD_TYPE ARCH [cmake options...].
# A compiler cache, where there is one, is shared by every work tree of the
# project (paths below the tree's top are hashed relative to it).
quill_configure() {
    local dir=$1 type=$2 arch=$3
    shift 3
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        export CCACHE_BASEDIR=$QUILL_TOP CCACHE_NOHASHDIR=1
    fi
    if [ -f "$dir/build.ninja" ]; then
        # A tree configured before with other options (an older i686 tree
        # without its tests) is configured again with these.
        local opt same=1
        for opt in "$@"; do
            case "$opt" in
            -D*=*)
                opt=${opt#-D}
                grep -q "^${opt%%=*}:[A-Z]*=${opt#*=}\$" "$dir/CMakeCache.txt" 2>/dev/null || same=0
                ;;
            esac
        done
        [ "$same" = 1 ] && return 0
    fi
    cmake -S "$QUILL_TOP" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" \
        -DCMAKE_TOOLCHAIN_FILE="$QUILL_TOP/cmake/toolchain-$arch.cmake" \
        "${launcher[@]}" "$@" >/dev/null
}

# Configures (once) and builds one target, x86_64 or i686, with its tests and
# with library assertions and undefined-behaviour traps (what the tests are
# run with on both targets; scripts/bench builds the unchecked tree).
quill_build() {
    local arch=$1
    shift
    local dir=$QUILL_BUILD/$arch
    quill_configure "$dir" RelWithDebInfo "$arch" -DQUILL_TESTS=ON -DQUILL_CHECKED=ON || return 1
    cmake --build "$dir" "$@"
}

# Configures (once) and builds the optimised x86_64 tree that the benchmarks
# measure, built as users get the modules: no library assertions, no
# undefined-behaviour traps, no tests, and code for any x86_64 processor (the
# architecture's baseline, not the build machine's). It lies beside the
# checked tree, which the tests use.
quill_build_release() {
    local dir=$QUILL_BUILD/x86_64-release
    quill_configure "$dir" Release x86_64 -DQUILL_TESTS=OFF -DQUILL_CHECKED=OFF -DQUILL_MARCH=x86-64 || return 1
    cmake --build "$dir" "$@"
}
