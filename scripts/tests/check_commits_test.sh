#!/usr/bin/env bash
# check-commits.sh over a repository of its own: subjects of 71 characters
# pass, 72 fail and are named, and commits up to the base are not looked at.
set -euo pipefail
check=$(cd "$(dirname "$0")/.." && pwd)/check-commits.sh
# shellcheck source=scripts/tests/harness.sh
source "$(dirname "$0")/harness.sh"

# A subject of n characters: "x" repeated, or the letter given.
Subject() {
  local s='' i
  for ((i = 0; i < $1; i++)); do s+=${2:-x}; done
  printf '%s' "$s"
}
Commit() {
  git -C "$work" commit -q --allow-empty -m "$1"
  git -C "$work" rev-parse --short HEAD
}
Expect() {  # NAME WANTED-STATUS BASE [TEXT THE OUTPUT MUST HOLD]
  local name=$1 want=$2 base=$3 text=${4:-} status=0 out
  out=$(bash "$check" --repo "$work" "$base" 2>&1) || status=$?
  if [ "$status" -ne "$want" ]; then
    Fail "$name: status $status, wanted $want: $out"
  elif [ -n "$text" ] && [[ $out != *"$text"* ]]; then
    Fail "$name: the output does not hold \"$text\": $out"
  fi
}

git -C "$work" init -q
git -C "$work" config user.email check@example.invalid
git -C "$work" config user.name check
old=$(Commit "$(Subject 90)")  # before the base: not looked at
base=$(Commit "the base")
Commit "$(Subject 71)" >/dev/null
Expect "71 characters pass" 0 "$base"
# Letters outside ASCII count once each, not once per byte.
Commit "$(Subject 71 é)" >/dev/null
Expect "71 letters of two bytes pass" 0 "$base"
long=$(Commit "$(Subject 72)")
Commit "short again" >/dev/null
Expect "72 characters fail" 1 "$base" "$long: the subject has 72 characters"
out=$(bash "$check" --repo "$work" "$base" 2>&1 || true)
if [[ $out == *"$old"* ]]; then
  Fail "a commit before the base was looked at: $out"
fi
Expect "an unknown base" 2 "0000000" "is not a commit"

if ! Passed; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "check_commits_test: all cases passed"
