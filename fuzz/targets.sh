# The fuzz targets and how each is run; sourced by tools/ci-extra and tools/fuzz-long.
# Paths are relative to the repository's top.

# The art corpus: $FUZZ_CORPUS, else the tests' $VORN_CORPUS, else beside the checkout.
fuzz_corpus=${FUZZ_CORPUS:-${VORN_CORPUS:-../shared/corpus}}

# The targets: those fuzz/CMakeLists.txt builds, in its order (the one list of them).
mapfile -t fuzz_targets < <(sed -n 's/^vorn_fuzz_target(\([a-z0-9_]*\) .*/\1/p' "$(dirname "${BASH_SOURCE[0]}")/CMakeLists.txt")

# fuzz_options TARGET: the libFuzzer options the target needs besides time and runs.
fuzz_options() {
  local common=(-timeout=10 -rss_limit_mb=2048)
  case $1 in
    renderer_fuzz | ansi_sys_fuzz | ansi_canvas_fuzz) echo -max_len=65536 "${common[@]}" ;;
    cp437_fuzz) echo -max_len=256 "${common[@]}" ;;
    dos_dir_fuzz | viewer_keys_fuzz | output_file_fuzz) echo -max_len=1024 "${common[@]}" ;;
    command_line_fuzz) echo -max_len=512 "${common[@]}" ;;
    line_editor_fuzz) echo -max_len=1100 "${common[@]}" ;;
    # A record with 255 comment lines and a little art before it.
    sauce_fuzz) echo -max_len=17000 "${common[@]}" ;;
    # An ArtWorx or iCE Draw header and font, and a little art.
    art_formats_fuzz) echo -max_len=65536 "${common[@]}" ;;
    # Small packs: a few entries, enough to reach every format's header parser.
    pack_fuzz) echo -max_len=65536 "${common[@]}" ;;
    *) echo -max_len=4096 "${common[@]}" ;;
  esac
}

# corpus_seeds DIR "EXT..." CMD...: DIR/0, DIR/1, ... each what CMD FILE writes, for
# every file of the art corpus with one of those extensions.
corpus_seeds() {
  local dir=$1 exts=$2 f i=0 e names=()
  shift 2
  [ -d "$fuzz_corpus" ] || return 0
  for e in $exts; do names+=(-o -iname "*.$e"); done
  while IFS= read -r -d '' f; do
    "$@" "$f" >"$dir/$i"
    i=$((i + 1))
  done < <(find "$fuzz_corpus" -type f \( "${names[@]:1}" \) -print0)
}

# Renderer: mode 0, no key; ANSI driver: cursor home, 80x25, one write. Then the file.
seed_drawing() {
  printf '\0\0\0'
  cat "$1"
}

# The canvas: 80 columns (4Fh 00h: one less), then the file.
seed_canvas() {
  printf 'O\0'
  cat "$1"
}

# fuzz_seeds TARGET DIR: fills DIR with seeds made from the demo files and the art corpus
# (the committed ones under fuzz/seeds/TARGET are read from there).
fuzz_seeds() {
  local t=$1 dir=$2 f
  mkdir -p "$dir"
  case $t in
    renderer_fuzz | ansi_sys_fuzz) corpus_seeds "$dir" "ans asc" seed_drawing ;;
    ansi_canvas_fuzz) corpus_seeds "$dir" "ans asc" seed_canvas ;;
    # The ends of the art files, where their records are.
    sauce_fuzz) corpus_seeds "$dir" "ans asc" tail -c 2048 ;;
    # The packs' BinaryText and XBIN files (the committed seeds hold the other formats).
    art_formats_fuzz) corpus_seeds "$dir" "bin xb" head -c 65536 ;;
    pack_fuzz)
      # The shared packs that are small enough, and a tar of the demo files.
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
