#!/usr/bin/env bash
# Times CI as a new two-core machine runs it: a fresh clone of a commit (default HEAD), an empty
# compiler cache, every build and test pinned to two cores. Prints the wall and CPU time of each
# workflow and of the whole run; the logs stay in the work folder.
#
#   scripts/time-cold-ci.sh [commit] [work folder] [cores]   (defaults: HEAD, a new temporary
#                                                             folder, 0,1)
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:-HEAD}
work=${2:-$(mktemp -d)}
cores=${3:-0,1}
commit=$(git -C "$repo" rev-parse "$commit") || exit 2

mkdir -p "$work"
rm -rf "$work/clone" "$work/ccache" "$work/times.txt"
git clone -q "$repo" "$work/clone" && git -C "$work/clone" checkout -q "$commit" || exit 2
export CCACHE_DIR="$work/ccache"
mkdir -p "$CCACHE_DIR"
cd "$work/clone" || exit 2
scripts/install-deps.sh || exit 2

status=0
for workflow in release test tsan fuzz; do
  /usr/bin/time -f "$workflow: wall %e s, user %U s, sys %S s" -a -o "$work/times.txt" \
    taskset -c "$cores" cmake --workflow --preset "$workflow" >"$work/$workflow.log" 2>&1 ||
    { status=1; echo "$workflow: failed, see $work/$workflow.log" >>"$work/times.txt"; }
done
awk -F'[ ,]+' '/wall/ { wall += $3; user += $6; sys += $9 }
  END { printf "all: wall %.0f s (%.1f min), user %.0f s, sys %.0f s\n", wall, wall / 60, user, sys }' \
  "$work/times.txt" >>"$work/times.txt"
echo "commit $commit, cores $cores, logs in $work"
cat "$work/times.txt"
exit $status
