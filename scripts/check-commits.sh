#!/usr/bin/env bash
# The commit subjects of CONTRIBUTING.md ("Commits"): each under 72
# characters. Checks the commits after BASE up to HEAD (99da700, the last one
# before the rule was checked, unless named) in the repository of DIR (this
# project unless named), and names every commit whose subject is too long.
#   scripts/check-commits.sh [--repo DIR] [BASE]
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
if [ "${1:-}" = --repo ]; then
  repo=$2
  shift 2
fi
base=${1:-99da700}
limit=72
if ! git -C "$repo" rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
  echo "check-commits: $base is not a commit of $repo" >&2
  exit 2
fi
# Characters, not bytes: a subject may hold letters outside ASCII.
export LC_ALL=C.UTF-8
long=0
while IFS= read -r line; do
  hash=${line%% *}
  subject=${line#* }
  if [ "${#subject}" -ge "$limit" ]; then
    echo "check-commits: $hash: the subject has ${#subject} characters, $((limit - 1)) at most:" \
      "$subject" >&2
    long=$((long + 1))
  fi
done < <(git -C "$repo" log --format='%h %s' "$base..HEAD")
if [ "$long" -gt 0 ]; then exit 1; fi
echo "check-commits: every subject after $base is under $limit characters"
