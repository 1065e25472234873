# Sourced by the scripts: installs the Debian packages the build needs when any is missing.
# Why each is there: see docs/dependencies.md.
psgtune_packages=(
  build-essential cmake ninja-build pkg-config  # the build
  clang-format                                  # scripts/test: the code's layout (.clang-format)
  googletest libgtest-dev libgmock-dev          # tests
  libbenchmark-dev                              # bench/
  libsdl2-dev                                   # audio output
  libsoxr-dev                                   # bench/: the resampling prototype it is measured by
  libedit-dev                                   # line editing and history at the prompts
  libgme-dev                                    # tests, bench/: an independent VGM player
  libsndfile1                                   # tests only: an independent reader of the WAV
                                                # files and their loop (the smpl chunk)
  clang libclang-rt-14-dev                      # the fuzz targets (libFuzzer)
  tmux                                          # tests only: the editor in a real terminal
  groff-base man-db                             # tests only: the manual page read as man reads it
  python3                                       # tests only: the guide's examples typed into the editor
  python3-mido midicsv                          # tests only: independent readers of MIDI files
  abcmidi lilypond                              # tests only: independent writers of MIDI files
  librsvg2-bin                                  # tests only: rsvg-convert draws the piano roll's SVG to PNG
  z80asm pasmo binutils-z80 sdcc                # tests only: the Z80 assemblers and C compiler that
                                                # build the player, the C array and the asm data
  mame                                          # tests only: the cartridge images played headless
  strace e2fsprogs                              # tests only: failed renames and writes injected,
                                                # chattr +i
  time                                          # bench/: a render's peak memory (/usr/bin/time -v)
)

psgtune_install_deps() {
  local missing=()
  for package in "${psgtune_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "psgtune: installing missing build dependencies with apt-get: ${missing[*]}" >&2
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  # apt's and dpkg's progress goes to a log, shown only when the install fails.
  local log
  log=$(mktemp)
  if $sudo apt-get update -q >"$log" 2>&1 &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends \
      "${missing[@]}" >>"$log" 2>&1; then
    rm -f "$log"
    return 0
  fi
  echo "psgtune: installing the build dependencies failed; apt-get said:" >&2
  cat "$log" >&2
  rm -f "$log"
  return 1
}
