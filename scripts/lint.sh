#!/usr/bin/env bash
# The house's habits in files (make lint): every C and C++ file in the style of .clang-format,
# and clang-tidy (.clang-tidy) on the files a change touches: those that differ from BASE (main
# unless given) and those not committed yet. A header is checked through a source that includes
# it (its own .cpp when it has one); only the touched files are reported.
#   scripts/lint.sh [BASE]
#   scripts/lint.sh --format      the style alone, of every file (what CI checks)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
cd "$ROOT"
JOBS=${JOBS:-$(nproc)}

mapfile -t sources < <(git ls-files '*.cpp' '*.h' '*.c')
if ! clang-format --dry-run -Werror "${sources[@]}" 2>/dev/null; then
  mapfile -t unformatted < <(for f in "${sources[@]}"; do
    clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || echo "$f"; done)
  echo "not in the style of .clang-format (clang-format -i FILE): ${unformatted[*]}" >&2
  exit 1
fi
echo "lint: ${#sources[@]} files in the style of .clang-format"
[ "${1:-}" = "--format" ] && exit 0

BASE=${1:-main}
git rev-parse -q --verify "$BASE^{commit}" >/dev/null || { echo "lint: no commit '$BASE' to compare with" >&2; exit 2; }
mapfile -t changed < <({
  git diff --name-only --diff-filter=d "$(git merge-base "$BASE" HEAD)"
  git diff --name-only --diff-filter=d HEAD
  git ls-files --others --exclude-standard
} | grep -E '\.(cpp|h|c)$' | grep -v '^tests/layers/' | sort -u || true)
if [ ${#changed[@]} -eq 0 ]; then
  echo "lint: no C or C++ file differs from $BASE"
  exit 0
fi

# The compile commands of a clang build; configuring it is enough.
DB=build/lint
cmake -S . -B "$DB" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DKELVARRO_BENCH=ON \
  >"$DB.log" 2>&1 || { tail -20 "$DB.log" >&2; exit 1; }
compiled() { grep -q "\"file\": \"$ROOT/$1\"" "$DB/compile_commands.json"; }

# Each file is reported once: a source for itself and for the changed headers given to it (as
# the layers' folders of links show them to the compiler), and nothing else it includes.
declare -A reports=()
unchecked=()
for f in "${changed[@]}"; do
  unit=$f
  if [[ $f == *.h ]]; then
    unit="${f%.h}.cpp"
    if ! compiled "$unit"; then
      unit=$(grep -rlF --include='*.cpp' "#include \"$f\"" app battle bench content core data \
        engine feedback platform scenes sdk services tests tools util 2>/dev/null |
        while read -r u; do compiled "$u" && { echo "$u"; break; }; done || true)
    fi
  fi
  if [ -n "$unit" ] && compiled "$unit"; then
    reports[$unit]+="{\"name\":\"/$f\"},"
  else
    unchecked+=("$f")
  fi
done
[ ${#unchecked[@]} -eq 0 ] || echo "lint: not compiled on this machine, not checked: ${unchecked[*]}"
[ ${#reports[@]} -gt 0 ] || exit 0
echo "lint: clang-tidy on ${#reports[@]} source(s) for ${#changed[@]} changed file(s)"
for unit in "${!reports[@]}"; do
  printf '%s\n%s\n' "$unit" "[${reports[$unit]%,}]"
done | xargs -d '\n' -n2 -P "$JOBS" sh -c \
  'clang-tidy -p "$0" --quiet --header-filter=/layers/ --line-filter="$2" "$1" 2>/dev/null' "$DB"
