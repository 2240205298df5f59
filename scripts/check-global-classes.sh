#!/usr/bin/env bash
# Fails when two libraries define members of a class (or namespace) of the
# same name in the global namespace. Give it the static libraries.
set -euo pipefail
tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT
for lib in "$@"; do
  name=$(basename "$lib")
  # Strong text and data symbols only: inline and template code is weak and
  # appears in every library that uses it.
  nm -C --defined-only "$lib" 2>/dev/null | awk -v lib="$name" '
    $2 ~ /^[TDBR]$/ {
      sub(/^[0-9a-f]+ [TDBR] /, "")
      sub(/^(vtable|typeinfo|typeinfo name|VTT|construction vtable) for /, "")
      if (match($0, /^[A-Za-z_][A-Za-z0-9_]*::/)) {
        print substr($0, 1, RLENGTH - 2) "\t" lib
      }
    }' | sort -u >> "$tmp"
done
dups=$(sort -u "$tmp" | awk -F'\t' '
  $1 !~ /^(std|__gnu_cxx|__cxxabiv1|Qt|QtPrivate|testing)$/ { libs[$1] = libs[$1] " " $2; n[$1]++ }
  END { for (k in n) if (n[k] > 1) print k ":" libs[k] }')
if [ -n "$dups" ]; then
  echo "Classes or namespaces defined in more than one library:"
  echo "$dups"
  exit 1
fi
echo "no global class is defined in two libraries ($# libraries)"
