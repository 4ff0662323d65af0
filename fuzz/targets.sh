# The fuzz targets and how each is run; sourced by tools/ci-extra and tools/fuzz-long.
# Paths are relative to the repository's top.

# The art corpus: $FUZZ_CORPUS, else the tests' $VORN_CORPUS, else beside the checkout.
fuzz_corpus=${FUZZ_CORPUS:-${VORN_CORPUS:-../shared/corpus}}

fuzz_targets=(renderer_fuzz terminal_fuzz script_fuzz ansi_sys_fuzz cp437_fuzz
  dos_dir_fuzz line_editor_fuzz formrun_menu_fuzz viewer_keys_fuzz sauce_fuzz
  command_line_fuzz output_file_fuzz pack_fuzz)

# fuzz_options TARGET: the libFuzzer options the target needs besides time and runs.
fuzz_options() {
  local common=(-timeout=10 -rss_limit_mb=2048)
  case $1 in
    renderer_fuzz | ansi_sys_fuzz) echo -max_len=65536 "${common[@]}" ;;
    cp437_fuzz) echo -max_len=256 "${common[@]}" ;;
    dos_dir_fuzz | viewer_keys_fuzz | output_file_fuzz) echo -max_len=1024 "${common[@]}" ;;
    command_line_fuzz) echo -max_len=512 "${common[@]}" ;;
    line_editor_fuzz) echo -max_len=1100 "${common[@]}" ;;
    # A record with 255 comment lines and a little art before it.
    sauce_fuzz) echo -max_len=17000 "${common[@]}" ;;
    # Small packs: a few entries, enough to reach every format's header parser.
    pack_fuzz) echo -max_len=65536 "${common[@]}" ;;
    *) echo -max_len=4096 "${common[@]}" ;;
  esac
}

# fuzz_seeds TARGET DIR: fills DIR with seeds made from the demo files and the art corpus
# (the committed ones under fuzz/seeds/TARGET are read from there).
fuzz_seeds() {
  local t=$1 dir=$2 f i=0
  mkdir -p "$dir"
  case $t in
    renderer_fuzz | ansi_sys_fuzz)
      # Renderer: mode 0, no key; ANSI driver: cursor home, 80x25, one write. Then the file.
      [ -d "$fuzz_corpus" ] || return 0
      while IFS= read -r -d '' f; do
        { printf '\0\0\0'; cat "$f"; } >"$dir/$i"
        i=$((i + 1))
      done < <(find "$fuzz_corpus" -type f \( -iname '*.ans' -o -iname '*.asc' \) -print0)
      ;;
    sauce_fuzz)
      # The ends of the art files, where their records are.
      [ -d "$fuzz_corpus" ] || return 0
      while IFS= read -r -d '' f; do
        tail -c 2048 "$f" >"$dir/$i"
        i=$((i + 1))
      done < <(find "$fuzz_corpus" -type f \( -iname '*.ans' -o -iname '*.asc' \) -print0)
      ;;
    pack_fuzz)
      # The shared packs that are small enough, and a tar and a zip of the demo files.
      [ -d "$fuzz_corpus/packs" ] &&
        find "$fuzz_corpus/packs" -type f -size -64k \( -iname '*.zip' -o -iname '*.rar' -o -iname '*.lzh' \
          -o -iname '*.7z' -o -iname '*.tar' \) -exec cp {} "$dir/" \;
      tar -cf "$dir/demo.tar" demo/*.VOR 2>/dev/null || true
      ;;
    script_fuzz)
      # The demo scripts with keys "ab", Enter, "cd", Enter in front.
      for f in demo/*.VRN; do
        { printf '\6AB\0CD\0'; cat "$f"; } >"$dir/$(basename "$f")"
      done
      ;;
  esac
}

# fuzz_run BUILD TARGET WORK ARGS...: runs the target with its seeds; new inputs go to
# WORK/corpus, findings to WORK/. ARGS are more libFuzzer options. The targets' private
# directories go to a tmpfs where there is one (file making is half their time), else
# WORK/tmp, and are removed when the run ends.
fuzz_run() {
  local build=$1 t=$2 work=$3 tmp rc=0
  shift 3
  local dirs=("$work/corpus" "$work/seeds")
  # Absolute: some targets change their directory.
  [ -d "fuzz/seeds/$t" ] && dirs+=("$PWD/fuzz/seeds/$t")
  mkdir -p "$work/corpus"
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    tmp=$(mktemp -d "/dev/shm/fuzz-$t-XXXXXX")
  else
    tmp=$work/tmp
    mkdir -p "$tmp"
  fi
  fuzz_seeds "$t" "$work/seeds"
  # shellcheck disable=SC2046
  TMPDIR="$tmp" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/$t" $(fuzz_options "$t") -artifact_prefix="$work/" "$@" "${dirs[@]}" || rc=$?
  rm -rf "$tmp"
  return $rc
}
