# Sourced by the bench scripts (process_bench.py runs busy_tune through bash): the busy tune they
# time psgtune on, and the median of timed runs.

# The busy tune at tempo TEMPO on standard output: 200 measures, 3 voices, 16 slots a measure,
# shortest note a sixteenth, a new note in every voice in every slot (9,600 notes). Soprano over
# note indexes 36-72, alto 24-60, bass 2-38; slot codes are 48 + note index.
busy_tune() {  # TEMPO
  awk -v tempo="$1" 'BEGIN {
    printf " 1  16  200  3  %s \n", tempo;
    split("36 24 2", lowest, " ");
    for (m = 0; m < 200; ++m) {
      for (v = 0; v < 3; ++v) {
        for (j = 0; j < 16; ++j) {
          slot = m * 16 + j;
          printf "%c", 48 + lowest[v + 1] + (slot * (5 + 2 * v) + 7 * v) % 37;
        }
      }
      printf "\n";
    }
  }'
}

# The median elapsed time of RUNS runs of the command (its standard output thrown away), in
# nanoseconds.
median_ns() {  # RUNS COMMAND...
  local runs=$1
  shift
  local times=() start end
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    times+=("$((end - start))")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}
