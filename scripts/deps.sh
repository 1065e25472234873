# Sourced by the scripts: installs the Debian packages the build needs when any is missing.
# Why each is there: see "Dependencies" in README.md.
psgtune_packages=(
  build-essential cmake ninja-build pkg-config  # the build
  googletest libgtest-dev libgmock-dev          # tests
  libbenchmark-dev                              # bench/
  libsdl2-dev                                   # audio output
  libsoxr-dev                                   # bench/: the resampling prototype it is measured by
  libedit-dev                                   # line editing and history at the prompts
  libgme-dev                                    # tests, bench/: an independent VGM player
  clang libclang-rt-14-dev                      # the fuzz targets (libFuzzer)
  tmux                                          # tests only: the editor in a real terminal
  python3-mido midicsv                          # tests only: independent readers of MIDI files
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
  $sudo apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}
