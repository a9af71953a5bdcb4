# Sourced by the Wine smoke scripts: runs orbuno-host.exe and checks what it
# printed. Needs `host` (the program), the array `host_args` and `failures`.

# Runs one host command; prints its output on failure. Sets `output`.
run_host() {
  local status=0 started=$SECONDS
  output=$(run_wine "$host" "${host_args[@]}" "$@") || status=$?
  if ((status == 0)); then
    echo "ok: orbuno-host $* ($((SECONDS - started)) s)"
    return 0
  fi
  ((status == 124 || status == 137)) && echo "(timed out after ${wine_timeout}s: a message box may be waiting)"
  echo "FAIL: orbuno-host $* exited with $status; its output:"
  sed 's/^/  | /' <<<"$output"
  failures=$((failures + 1))
  return 1
}

# A line of `output` (or of the text in $2) matching the whole pattern (a basic
# regular expression).
expect_line() {
  local text=${2-$output}
  if grep -qx -- "$1" <<<"$text"; then
    echo "ok: $1"
  else
    echo "FAIL: no line '$1' in:"
    sed 's/^/  | /' <<<"$text"
    failures=$((failures + 1))
  fi
}

# A line of the text in $2 equal to $1.
expect_exact_line() {
  if grep -qxF -- "$1" <<<"$2"; then
    echo "ok: $1"
  else
    echo "FAIL: no line '$1' in:"
    sed 's/^/  | /' <<<"$2"
    failures=$((failures + 1))
  fi
}

# A picture that is not of one colour: one colour has no spread of grey levels.
expect_picture() {
  local spread
  spread=$(identify -format '%[fx:standard_deviation]' "$1" 2>/dev/null || echo 0)
  if awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }'; then
    echo "ok: the picture is not blank ($1)"
  else
    echo "FAIL: the picture $1 is missing or blank (spread $spread)"
    failures=$((failures + 1))
  fi
}
