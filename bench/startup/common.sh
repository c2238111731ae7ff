# Shared by bench/startup/run and bench/soak/run: dependencies, the X probe,
# and per-process-tree CPU time and memory read from /proc.
# shellcheck shell=bash

bench_minibrowser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser

# Installs what the benches need and is missing, through sudo when not root.
bench_need_packages() {
  local -A wanted=(
    [xvfb-run]=xvfb [xauth]=xauth [dbus-run-session]=dbus [cc]=gcc [pkg-config]=pkg-config
    [python3]=python3 [faketime]=faketime [xwininfo]=x11-utils [xdotool]=xdotool
  )
  local missing=() cmd
  for cmd in "${!wanted[@]}"; do
    command -v "$cmd" >/dev/null || missing+=("${wanted[$cmd]}")
  done
  [[ -x $bench_minibrowser ]] || missing+=(libwebkit2gtk-4.1-0)
  pkg-config --exists x11 xdamage 2>/dev/null || missing+=(libx11-dev libxdamage-dev)
  ((${#missing[@]})) || return 0
  local sudo=""
  [[ $(id -u) -eq 0 ]] || sudo=sudo
  echo "bench: installing ${missing[*]}" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Builds the X probe into $1 (a folder in the build directory) when stale.
bench_build_probe() {
  local out=$1/xprobe src
  src=$(dirname "${BASH_SOURCE[0]}")/xprobe.c
  mkdir -p "$1"
  if [[ ! -x $out || $src -nt $out ]]; then
    # shellcheck disable=SC2046
    cc -O2 -Wall -Wextra -Werror -o "$out" "$src" $(pkg-config --cflags --libs x11 xdamage)
  fi
  echo "$out"
}

# The pid given and all its live descendants, one a line. The command name
# in /proc/PID/stat may hold spaces, so fields are counted after its ')'.
bench_tree() {
  cat /proc/[0-9]*/stat 2>/dev/null | awk -v root="$1" '
    { pid = $1; rest = $0; sub(/.*\) /, "", rest); split(rest, f, " ")
      if (f[1] != "Z") parent[pid] = f[2] }
    END {
      if (!(root in parent)) exit
      keep[root] = 1
      do { grew = 0
        for (p in parent) if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; grew = 1 }
      } while (grew)
      for (p in keep) print p
    }'
}

# Clock ticks of user and system time used so far by the tree under $1.
bench_ticks() {
  local pid total=0
  for pid in $(bench_tree "$1"); do
    local stat rest
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    rest=${stat##*) }
    # shellcheck disable=SC2086
    set -- $rest
    total=$((total + ${12} + ${13}))
  done
  echo "$total"
}

# Memory of the tree under $1 in KiB: PSS, then its anonymous part (heap and
# the like: what a leak grows, and what other programs mapping the same
# libraries leave alone), then "name=PSS/anonymous" per process.
bench_mem() {
  local pid pss=0 anon=0 parts=()
  for pid in $(bench_tree "$1"); do
    local p a name
    read -r p a < <(awk '/^Pss:/ { p = $2 } /^Pss_Anon:/ { a = $2 }
      END { if (p != "") print p, a + 0 }' "/proc/$pid/smaps_rollup" 2>/dev/null) || continue
    [[ -n $p ]] || continue
    name=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
    pss=$((pss + p))
    anon=$((anon + a))
    parts+=("$name=$p/$a")
  done
  echo "$pss $anon ${parts[*]}"
}

# Ends the tree under $1: SIGTERM to its root, then SIGKILL, by pid, to
# whatever of it is left after five seconds.
bench_stop() {
  local pids pid
  mapfile -t pids < <(bench_tree "$1")
  ((${#pids[@]})) || return 0
  kill -TERM "$1" 2>/dev/null || true
  for _ in $(seq 50); do
    local alive=0
    for pid in "${pids[@]}"; do
      [[ $(bench_state "$pid") == live ]] && alive=1
    done
    ((alive)) || return 0
    sleep 0.1
  done
  for pid in "${pids[@]}"; do
    [[ $(bench_state "$pid") == live ]] && { kill -KILL "$pid" 2>/dev/null || true; }
  done
  return 0
}

# Starts `xprobe launch ARGS` in the background and waits for its report;
# sets pid, window, map_ms and paint_ms of the program, and probe to the
# probe's pid (its parent: wait for it after bench_stop).
bench_launch() {
  local out=$BENCH_SCRATCH/probe.out
  : >"$out"
  "$BENCH_PROBE" launch "$@" >"$out" &
  probe=$!
  until grep -q paint_ms "$out"; do
    if [[ $(bench_state "$probe") != live ]]; then
      wait "$probe" || true
      echo "bench: the program did not start: $*" >&2
      return 1
    fi
    sleep 0.05
  done
  # "pid=P window=W map_ms=M paint_ms=T colours=N", read for the caller
  # shellcheck disable=SC2034
  read -r pid window map_ms paint_ms _ < <(grep paint_ms "$out" | sed 's/[a-z_]*=//g')
}

bench_state() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || { echo gone; return; }
  stat=${stat##*) }
  [[ ${stat:0:1} == Z ]] && echo gone || echo live
}

bench_now() { date +%s.%N; }

bench_median() { sort -g | awk '{ v[NR] = $1 } END { if (NR) print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
